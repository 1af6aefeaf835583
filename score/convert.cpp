#include "convert.h"

#include <algorithm>
#include <cctype>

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

// "D2 A2 D3 G3 B3 E4": the open strings, lowest first.
std::string tuning_notes(const Instrument& instrument) {
  std::string notes;
  for (std::uint8_t pitch : instrument.open_pitches) {
    if (!notes.empty()) notes += ' ';
    notes += note_name(pitch);
  }
  return notes;
}

ConvertResult convert_score(Score&& score, const std::string& name, const ConvertOptions& options,
                            std::string* document) {
  ConvertResult result;
  FingeredScore& out = result.score;
  out.file = name;
  out.division = score.division;
  out.warnings = std::move(score.warnings);

  FingeringOptions fingering{options.fingering, options.span, score.division};
  const FitOptions fit{options.fit, options.transpose};
  Parts parts = build_parts(score, PartOptions{options.merge_voices, options.tracks});
  // The parts hold their own notes; the tracks' copies are not needed again.
  for (Track& track : score.tracks) std::vector<Note>().swap(track.notes);
  out.skipped = std::move(parts.skipped);

  Instrument instrument;
  std::string error;
  const bool automatic = options.tuning == auto_tuning;
  const std::string tuning = automatic ? choose_tuning(parts.parts, options.frets, options.capo, fit) : options.tuning;
  if (!make_instrument(tuning, options.frets, options.capo, instrument, error)) {
    result.message = name + ": " + error;
    return result;
  }
  const int shift = choose_shift(parts.parts, instrument, fit);
  if (automatic) {
    out.warnings.push_back("tuning " + tuning + " (" + tuning_notes(instrument) + ") chosen for the notes");
  } else if (const std::string low = tuning_for_low_notes(parts.parts, instrument, shift); !low.empty()) {
    Instrument suggested;
    make_instrument(low, options.frets, options.capo, suggested, error);
    out.warnings.push_back("notes below the lowest string (" + note_name(instrument.open_pitches.front()) +
                           ") are on the strings of " + low + " (" + tuning_notes(suggested) + "): --tuning " + low +
                           " or --tuning auto plays them where written");
  }

  out.parts.reserve(parts.parts.size());
  for (std::size_t i = 0; i < parts.parts.size(); ++i) {
    FingeredPart fingered;
    fingered.instrument = instrument;
    FittedPart fitted = fit_part(parts.parts[i], instrument, shift);
    const std::string label = part_label(i, parts.parts[i]) + ": ";
    out.warnings.reserve(out.warnings.size() + fitted.reports.size());
    for (std::string& report : fitted.reports) out.warnings.push_back(label + report);
    fingered.shift = fitted.shift;
    fingered.notes = std::move(fitted.notes);
    fingering.weights = weights_for_program(parts.parts[i].program);
    finger_notes(fingered.notes, instrument, fingering);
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

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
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

std::optional<Format> format_for_path(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
  const std::string suffix = lower(path.substr(dot));
  if (suffix == ".musicxml" || suffix == ".xml") return Format::musicxml;
  if (suffix == ".atex") return Format::alphatex;
  if (suffix == ".txt") return Format::text;
  if (suffix == ".json") return Format::json;
  return std::nullopt;
}

std::optional<Format> format_for_name(std::string_view name) {
  if (name == "musicxml") return Format::musicxml;
  if (name == "alphatex") return Format::alphatex;
  if (name == "text") return Format::text;
  if (name == "json") return Format::json;
  return std::nullopt;
}

std::string_view format_suffix(Format format) {
  switch (format) {
    case Format::musicxml: return ".musicxml";
    case Format::alphatex: return ".atex";
    case Format::text: return ".txt";
    case Format::json: return ".json";
  }
  return ".json";
}

}  // namespace fretwright::score
