#include "score/convert.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "score/fingering_style.h"
#include "score/formats/alphatex_writer.h"
#include "score/formats/gp5_writer.h"
#include "score/formats/html_writer.h"
#include "score/formats/json_writer.h"
#include "score/formats/musicxml_writer.h"
#include "score/formats/page/page_assets.h"
#include "score/formats/piece_out.h"
#include "score/formats/text_tab_writer.h"
#include "score/input_file.h"
#include "score/instrument.h"
#include "score/key_inference.h"
#include "score/midi_file_reader.h"
#include "score/names.h"
#include "score/onset_order.h"
#include "score/parts.h"
#include "score/playability.h"

namespace fretwright::score {

namespace {

ConvertResult failed(Status status) {
  ConvertResult result;
  result.status = std::move(status);
  return result;
}

ConvertResult failed(std::string message) { return failed(Status::failure(std::move(message))); }

std::string part_label(std::size_t index, const Part& part) {
  std::string label = "part " + std::to_string(index + 1);
  if (!part.name.empty()) label += " (" + part.name + ")";
  return label;
}

// "D2 A2 D3 G3 B3 E4": the open strings, lowest first.
std::string tuning_notes(const Instrument& instrument) {
  std::string notes;
  for (std::uint8_t pitch : instrument.open_pitches) {
    if (!notes.empty()) notes += ' ';
    notes += note_name(pitch);
  }
  return notes;
}

// Keys from the written notes of every part.
std::vector<KeyChange> inferred_keys(const FingeredScore& score) {
  KeyEvidence evidence(score.meter_map, score.division);
  for (const FingeredPart& part : score.parts)
    for (const FingeredNote& note : part.notes) evidence.add(note.onset, note.duration, note.pitch);
  return evidence.keys();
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
  const std::size_t wanted = std::min(
      {count, static_cast<std::size_t>(std::max(threads, 1)), std::max<std::size_t>(1, total / notes_a_thread)});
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
      finished.wait(guard,
                    [&] { return next >= count || under_way == 0 || under_way + parts[next].notes.size() <= budget; });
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

// The texts and the changes of tempo, meter and key from `at` on go with the notes cut there.
void drop_from(FingeredScore& score, Tick at) {
  const auto before = [at](const auto& items) {
    std::size_t kept = 1;
    while (kept < items.size() && items[kept].tick < at) ++kept;
    return kept;
  };
  score.tempo_map.resize(std::min(score.tempo_map.size(), before(score.tempo_map)));
  score.meter_map.resize(std::min(score.meter_map.size(), before(score.meter_map)));
  std::erase_if(score.key_map, [at](const KeyChange& key) { return key.tick >= at && key.tick > 0; });
  std::erase_if(score.texts, [at](const TextEvent& text) { return text.tick >= at; });
}

std::string format_label(Format format) { return std::string(format_info(format).name); }

// Track numbers asked for that the file does not have: a warning, or the
// failure when none of them is there.
Status check_tracks(const Score& score, const std::vector<int>& tracks, std::vector<std::string>& warnings) {
  int count = 0;
  for (const Track& track : score.tracks) count = std::max(count, track.index + 1);
  std::string missing;
  std::size_t found = 0;
  for (int track : tracks) {
    if (track <= count) {
      ++found;
    } else if (missing.size() < 200) {
      missing += (missing.empty() ? "" : ", ") + std::to_string(track);
    }
  }
  if (missing.empty()) return {};
  const std::string has = "the file has " + std::to_string(count) + (count == 1 ? " track" : " tracks");
  if (found == 0) {
    return Status::failure("none of the tracks asked for (" + missing + ") is in the file: " + has);
  }
  warnings.push_back("tracks asked for but not in the file (" + has + "): " + missing);
  return {};
}

// Cuts a document in measures where it would grow past its bound, and refuses a file whose
// conversion would need more memory than the budget.
Status bound_parts(Parts& parts, const Score& score, const ConvertOptions& options, std::size_t file_bytes,
                   FingeredScore& out, DocumentCut& cut) {
  std::size_t notes = 0;
  for (const Part& part : parts.parts) notes += part.notes.size();
  std::size_t part_measures = 0;
  if (options.format != Format::json) {
    cut = find_cut(parts.parts, score.meter_map, score.division, options.bound, part_measures);
    if (cut.cut) {
      cut_parts(parts.parts, cut.tick);
      out.warnings.push_back(cut_warning(cut));
    }
  }
  if (options.memory_budget > 0) {
    const std::size_t needed = estimated_memory(options.format, file_bytes, notes, part_measures);
    if (needed > options.memory_budget) {
      return Status::failure("would need about " + std::to_string(needed >> 20) + " MiB of memory, more than the " +
                             std::to_string(options.memory_budget >> 20) + " MiB allowed");
    }
  }
  return {};
}

// The instrument the parts are fingered on and the octave shift they take, with the warnings that
// name a tuning chosen or one that would hold the low notes.
Status choose_instrument(const Parts& parts, const ConvertOptions& options, const FitOptions& fit,
                         Instrument& instrument, int& shift, std::vector<std::string>& warnings) {
  const bool automatic = options.tuning == auto_tuning;
  const std::string tuning = automatic ? choose_tuning(parts.parts, options.frets, options.capo, fit) : options.tuning;
  if (const Status made = make_instrument(tuning, options.frets, options.capo, instrument); !made) return made;
  if (options.format == Format::gp5 && instrument.open_pitches.size() > gp5_max_strings)
    return Status::failure("Guitar Pro 5 holds at most " + std::to_string(gp5_max_strings) +
                           " strings, the tuning has " + std::to_string(instrument.open_pitches.size()));
  shift = choose_shift(parts.parts, instrument, fit);
  if (automatic) {
    warnings.push_back("tuning " + tuning + " (" + tuning_notes(instrument) + ") chosen for the notes");
  } else if (const std::string low = tuning_for_low_notes(parts.parts, instrument, shift); !low.empty()) {
    Instrument suggested;
    if (!make_instrument(low, options.frets, options.capo, suggested)) suggested = instrument;
    warnings.push_back("notes below the lowest string (" + note_name(instrument.open_pitches.front()) +
                       ") are on the strings of " + low + " (" + tuning_notes(suggested) + "): --tuning " + low +
                       " or --tuning auto plays them where written");
  }
  return {};
}

// Fits and fingers every part, on up to `threads` threads; the parts move into `out` in their order.
void finger_parts(Parts& parts, const Instrument& instrument, int shift, const FingeringOptions& fingering, int threads,
                  FingeredScore& out) {
  out.parts.resize(parts.parts.size());
  std::vector<std::vector<std::string>> reports(parts.parts.size());
  for_each_part(parts.parts, threads, [&](std::size_t i) {
    FingeredPart& fingered = out.parts[i];
    fingered.instrument = instrument;
    FittedPart fitted = fit_part(parts.parts[i], instrument, shift);
    reports[i] = std::move(fitted.reports);
    // The fitted notes stand for the part's own from here on.
    std::vector<Note>().swap(parts.parts[i].notes);
    std::vector<int>().swap(parts.parts[i].voices);
    fingered.shift = fitted.shift;
    fingered.notes = std::move(fitted.notes);
    FingeringOptions own = fingering;  // parts run on threads of their own
    own.weights = weights_for_part(parts.parts[i].program, fingered.notes);
    const double cost = finger_notes(fingered.notes, instrument, own);
    // Within a chord from the lowest string up, as a chord is read.
    sort_by_onset_then(fingered.notes.begin(), fingered.notes.end(),
                       [](const FingeredNote& a, const FingeredNote& b) { return a.string > b.string; });
    fingered.playability = measure_playability(fingered.notes, instrument, own, cost);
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
}

// The maps and texts of the file go with the score, the keys inferred where the file has none.
void take_maps_and_texts(Score& score, const DocumentCut& cut, FingeredScore& out) {
  out.tempo_map = std::move(score.tempo_map);
  out.meter_map = std::move(score.meter_map);
  out.key_map = std::move(score.key_map);
  if (out.key_map.empty()) out.key_map = inferred_keys(out);
  for (Track& track : score.tracks)
    for (TextEvent& text : track.texts) out.texts.push_back(std::move(text));
  std::stable_sort(out.texts.begin(), out.texts.end(),
                   [](const TextEvent& a, const TextEvent& b) { return a.tick < b.tick; });
  if (cut.cut) drop_from(out, cut.tick);
}

ConvertResult convert_score(Score&& score, const std::string& name, const ConvertOptions& options,
                            std::size_t file_bytes, std::string* document) {
  ConvertResult result;
  FingeredScore& out = result.score;
  out.file = name;
  out.title = title_of(score);
  out.composer = composer_of(score);
  out.division = score.division;
  out.warnings = std::move(score.warnings);

  const FingeringOptions fingering{options.fingering, options.span, score.division};
  const FitOptions fit{options.fit, options.transpose};
  if (const Status checked = check_tracks(score, options.tracks, out.warnings); !checked)
    return failed(name + ": " + checked.message());
  Parts parts = build_parts(score, PartOptions{options.merge_voices, options.tracks});
  // The parts hold their own notes; the tracks' copies are not needed again.
  for (Track& track : score.tracks) std::vector<Note>().swap(track.notes);
  DocumentCut cut;
  if (const Status bounded = bound_parts(parts, score, options, file_bytes, out, cut); !bounded)
    return failed(name + ": " + bounded.message());
  out.skipped = std::move(parts.skipped);

  Instrument instrument;
  int shift = 0;
  if (const Status chosen = choose_instrument(parts, options, fit, instrument, shift, out.warnings); !chosen)
    return failed(name + ": " + chosen.message());
  finger_parts(parts, instrument, shift, fingering, options.threads, out);
  take_maps_and_texts(score, cut, out);

  if (document != nullptr) {
    if (options.format == Format::html && page_assets() == nullptr)
      return failed(name + ": " + std::string(page_assets_missing()));
    *document = write_document(out, options.format, options.layout);
    // A writer gives nothing only when its memory ran out.
    if (document->empty())
      return failed(name + ": out of memory writing the " + format_label(options.format) + " document");
  }
  return result;
}

// What every front end gets when memory runs out anywhere in a conversion.
ConvertResult guarded(const std::string& name, const ConvertOptions& options, std::string* document,
                      const std::function<ConvertResult()>& conversion) {
  try {
    return conversion();
  } catch (const std::bad_alloc&) {
    if (document != nullptr) std::string().swap(*document);
    return failed(name + ": out of memory converting to " + format_label(options.format));
  }
}

}  // namespace

ConvertResult convert_file(const std::string& midi_path, const ConvertOptions& options, std::string& document) {
  document.clear();
  return guarded(midi_path, options, &document, [&] {
    std::vector<std::uint8_t> bytes;
    if (Status read = read_input_file(midi_path, options.max_file_bytes, bytes); !read) return failed(std::move(read));
    const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return convert_bytes(view, midi_path, options, document);
  });
}

ConvertResult finger_file(const std::string& midi_path, const ConvertOptions& options) {
  return guarded(midi_path, options, nullptr, [&] {
    std::vector<std::uint8_t> bytes;
    if (Status read = read_input_file(midi_path, options.max_file_bytes, bytes); !read) return failed(std::move(read));
    Score score;
    if (Status read = read_midi_bytes(bytes, midi_path, score); !read) return failed(std::move(read));
    const std::size_t file_bytes = bytes.size();
    std::vector<std::uint8_t>().swap(bytes);  // the score holds what it needs
    return convert_score(std::move(score), midi_path, options, file_bytes, nullptr);
  });
}

ConvertResult convert_bytes(std::string_view bytes, const std::string& name, const ConvertOptions& options,
                            std::string& document) {
  document.clear();
  return guarded(name, options, &document, [&] {
    Score score;
    const std::span<const std::uint8_t> span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (Status read = read_midi_bytes(span, name, score); !read) return failed(std::move(read));
    return convert_score(std::move(score), name, options, bytes.size(), &document);
  });
}

std::size_t estimated_memory(Format format, std::size_t file_bytes, std::size_t notes, std::size_t part_measures) {
  // Measured peaks (scripts/pathological_bench.sh) with room to spare: per note the track's and the
  // part's copies, the fingered note, the search and the sort; per part-measure the writer's layout.
  // The document itself goes out as it is made, but a page holds its alphaTex whole, and once more
  // escaped as a script's string.
  constexpr std::size_t per_note = 160;
  const std::size_t per_part_measure = format == Format::html ? 450 : 64;
  return file_bytes * 2 + notes * per_note + part_measures * per_part_measure;
}

bool write_document(const FingeredScore& score, Format format, const FormatOptions& layout, const ByteSink& sink) {
  switch (format) {
    case Format::json: return write_json(score, sink);
    case Format::text: return write_text_tab(score, layout, sink);
    case Format::musicxml: return write_musicxml(score, layout, sink);
    case Format::alphatex: return write_alphatex(score, layout, sink);
    case Format::gp5: return write_gp5(score, layout, sink);
    case Format::html: return write_html(score, layout, sink);
  }
  return false;
}

std::string write_document(const FingeredScore& score, Format format, const FormatOptions& layout) {
  return whole_document([&](const ByteSink& sink) { return write_document(score, format, layout, sink); });
}

}  // namespace fretwright::score
