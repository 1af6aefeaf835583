#include "convert.h"

#include <algorithm>

#include "alphatex_writer.h"
#include "instrument.h"
#include "json_writer.h"
#include "midi_file_reader.h"
#include "musicxml_writer.h"
#include "onset_order.h"
#include "parts.h"
#include "playability.h"
#include "text_tab_writer.h"

namespace fretwright::score {

namespace {

std::string part_label(std::size_t index, const Part& part) {
  std::string label = "part " + std::to_string(index + 1);
  if (!part.name.empty()) label += " (" + part.name + ")";
  return label;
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
  out.parts.reserve(parts.parts.size());
  for (std::size_t i = 0; i < parts.parts.size(); ++i) {
    FingeredPart fingered;
    fingered.instrument = instrument;
    FittedPart fitted = fit_part(parts.parts[i], instrument, fit, fingering);
    const std::string label = part_label(i, parts.parts[i]) + ": ";
    out.warnings.reserve(out.warnings.size() + fitted.reports.size());
    for (std::string& report : fitted.reports) out.warnings.push_back(label + report);
    fingered.shift = fitted.shift;
    fingered.notes = std::move(fitted.notes);
    finger_notes(fingered.notes, instrument, fingering);
    // Within a chord from the lowest string up, as a chord is read.
    // Within a chord from the lowest string up, as a chord is read.
    sort_by_onset_then(fingered.notes.begin(), fingered.notes.end(),
                       [](const FingeredNote& a, const FingeredNote& b) { return a.string > b.string; });
    fingered.playability = measure_playability(fingered.notes, instrument, fingering);
    fingered.part = std::move(parts.parts[i]);
    out.parts.push_back(std::move(fingered));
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

std::string write_document(const FingeredScore& score, Format format, const FormatOptions& layout) {
  (void)layout;
  switch (format) {
    case Format::json:
      return write_json(score);
    case Format::text:
      return write_text_tab(score, layout);
    case Format::musicxml:
      return write_musicxml(score, layout);
    case Format::alphatex:
      return write_alphatex(score, layout);
  }
  return {};
}

}  // namespace fretwright::score
