#pragma once
// One file from MIDI to a finished document: read, build parts, fit, finger,
// write. What `fretwright convert`, `fretwright batch` and the windowed
// edition's Export all call.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fingering.h"
#include "fit.h"
#include "format.h"
#include "score.h"

namespace fretwright::score {

struct ConvertOptions {
  Format format = Format::musicxml;
  Strategy fingering = Strategy::optimal;
  std::string tuning = "standard";  // a preset name, or note names lowest string first
  int frets = 24;
  int capo = 0;
  int span = 4;
  Fit fit = Fit::automatic;
  int transpose = 0;  // semitones, with Fit::transpose
  bool merge_voices = true;
  std::vector<int> tracks;  // 1-based track numbers to take; empty for all
  FormatOptions layout;
};

struct ConvertResult {
  bool ok = false;
  std::string message;  // why it failed; empty on success
  FingeredScore score;  // what was written (parts, playability, warnings)
};

// Reads `midi_path`, fingers it and writes the document in `options.format`
// into `document`. Writes no file.
ConvertResult convert_file(const std::string& midi_path, const ConvertOptions& options, std::string& document);

// Reads and fingers `midi_path` without writing a document (for a writer that streams it).
ConvertResult finger_file(const std::string& midi_path, const ConvertOptions& options);

// The same from bytes already in memory; `name` stands for the file in messages.
ConvertResult convert_bytes(std::string_view bytes, const std::string& name, const ConvertOptions& options,
                            std::string& document);

// Writes an already fingered score in `format`.
std::string write_document(const FingeredScore& score, Format format, const FormatOptions& layout);

}  // namespace fretwright::score
