#include "convert.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

#include "alphatex_writer.h"
#include "instrument.h"
#include "json_writer.h"
#include "midi_file_reader.h"
#include "musicxml_writer.h"
#include "onset_order.h"
#include "parts.h"
#include "piece_out.h"
#include "playability.h"
#include "text_tab_writer.h"

namespace fretwright::score {

namespace {

std::string part_label(std::size_t index, const Part& part) {
  std::string label = "part " + std::to_string(index + 1);
  if (!part.name.empty()) label += " (" + part.name + ")";
  return label;
}

// Calls `work` for every part, on up to `threads` threads (the caller's among
// them), fewer for a small file. A part's search holds memory in proportion to its notes, so the parts
// under way at once hold at most a quarter of the notes (or the largest part);
// the first exception thrown is thrown again here.
void for_each_part(const std::vector<Part>& parts, int threads, const std::function<void(std::size_t)>& work) {
  const std::size_t count = parts.size();
  std::size_t total = 0;
  for (const Part& part : parts) total += part.notes.size();
  // A thread costs about as much as fingering a few thousand notes.
  constexpr std::size_t notes_a_thread = 16384;
  const std::size_t wanted = std::min({count, static_cast<std::size_t>(std::max(threads, 1)),
                                       std::max<std::size_t>(1, total / notes_a_thread)});
  if (wanted <= 1) {
    for (std::size_t i = 0; i < count; ++i) work(i);
    return;
  }
  const std::size_t budget = std::max<std::size_t>(total / 4, 1);
  std::mutex lock;
  std::condition_variable finished;
  std::size_t next = 0;
  std::size_t under_way = 0;  // notes of the parts being fingered
  std::exception_ptr failure;
  const auto run = [&] {
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
      finished.wait(guard, [&] {
        return next >= count || under_way == 0 || under_way + parts[next].notes.size() <= budget;
      });
      if (next >= count) return;
      const std::size_t i = next++;
      const std::size_t notes = parts[i].notes.size();
      under_way += notes;
      guard.unlock();
      try {
        work(i);
      } catch (...) {
        guard.lock();
        if (!failure) failure = std::current_exception();
        next = count;
        guard.unlock();
      }
      guard.lock();
      under_way -= notes;
      finished.notify_all();
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(wanted - 1);
  for (std::size_t t = 1; t < wanted; ++t) {
    try {
      helpers.emplace_back(run);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones started share the parts
    }
  }
  run();
  for (std::thread& helper : helpers) helper.join();
  if (failure) std::rethrow_exception(failure);
}

ConvertResult convert_score(Score&& score, const std::string& name, const ConvertOptions& options,
                            std::string* document) {
  ConvertResult result;
  Instrument instrument;
  std::string error;
  if (!make_instrument(options.tuning, options.frets, options.capo, instrument, error)) {
    result.message = name + ": " + error;
    return result;
  }
  FingeredScore& out = result.score;
  out.file = name;
  out.division = score.division;
  out.warnings = std::move(score.warnings);

  const FingeringOptions fingering{options.fingering, options.span, score.division};
  const FitOptions fit{options.fit, options.transpose};
  Parts parts = build_parts(score, PartOptions{options.merge_voices, options.tracks});
  // The parts hold their own notes; the tracks' copies are not needed again.
  for (Track& track : score.tracks) std::vector<Note>().swap(track.notes);
  out.skipped = std::move(parts.skipped);
  out.parts.resize(parts.parts.size());
  std::vector<std::vector<std::string>> reports(parts.parts.size());
  for_each_part(parts.parts, options.threads, [&](std::size_t i) {
    FingeredPart& fingered = out.parts[i];
    fingered.instrument = instrument;
    FittedPart fitted = fit_part(parts.parts[i], instrument, fit, fingering);
    reports[i] = std::move(fitted.reports);
    // The fitted notes stand for the part's own from here on.
    std::vector<Note>().swap(parts.parts[i].notes);
    std::vector<int>().swap(parts.parts[i].voices);
    fingered.shift = fitted.shift;
    fingered.notes = std::move(fitted.notes);
    finger_notes(fingered.notes, instrument, fingering);
    // Within a chord from the lowest string up, as a chord is read.
    sort_by_onset_then(fingered.notes.begin(), fingered.notes.end(),
                       [](const FingeredNote& a, const FingeredNote& b) { return a.string > b.string; });
    fingered.playability = measure_playability(fingered.notes, instrument, fingering);
  });
  for (std::size_t i = 0; i < parts.parts.size(); ++i) {
    const std::string label = part_label(i, parts.parts[i]) + ": ";
    out.warnings.reserve(out.warnings.size() + reports[i].size());
    for (std::string& report : reports[i]) out.warnings.push_back(label + report);
    out.parts[i].part = std::move(parts.parts[i]);
  }

  std::vector<Playability> each;
  each.reserve(out.parts.size());
  for (const FingeredPart& part : out.parts) each.push_back(part.playability);
  out.playability = add_up(each);

  out.tempo_map = std::move(score.tempo_map);
  out.meter_map = std::move(score.meter_map);
  out.key_map = std::move(score.key_map);
  for (Track& track : score.tracks)
    for (TextEvent& text : track.texts) out.texts.push_back(std::move(text));
  std::stable_sort(out.texts.begin(), out.texts.end(),
                   [](const TextEvent& a, const TextEvent& b) { return a.tick < b.tick; });

  if (document != nullptr) *document = write_document(out, options.format, options.layout);
  result.ok = true;
  return result;
}

}  // namespace

ConvertResult convert_file(const std::string& midi_path, const ConvertOptions& options, std::string& document) {
  document.clear();
  Score score;
  ConvertResult result;
  if (!read_midi_file(midi_path, score, result.message)) return result;
  return convert_score(std::move(score), midi_path, options, &document);
}

ConvertResult finger_file(const std::string& midi_path, const ConvertOptions& options) {
  Score score;
  ConvertResult result;
  if (!read_midi_file(midi_path, score, result.message)) return result;
  return convert_score(std::move(score), midi_path, options, nullptr);
}

ConvertResult convert_bytes(std::string_view bytes, const std::string& name, const ConvertOptions& options,
                            std::string& document) {
  document.clear();
  Score score;
  ConvertResult result;
  const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
  if (!read_midi_bytes(span, name, score, result.message)) return result;
  return convert_score(std::move(score), name, options, &document);
}

bool write_document(const FingeredScore& score, Format format, const FormatOptions& layout, const ByteSink& sink) {
  switch (format) {
    case Format::json:
      return write_json(score, sink);
    case Format::text:
      return write_text_tab(score, layout, sink);
    case Format::musicxml:
      return write_musicxml(score, layout, sink);
    case Format::alphatex:
      return write_alphatex(score, layout, sink);
  }
  return false;
}

std::string write_document(const FingeredScore& score, Format format, const FormatOptions& layout) {
  return whole_document([&](const ByteSink& sink) { return write_document(score, format, layout, sink); });
}

}  // namespace fretwright::score
