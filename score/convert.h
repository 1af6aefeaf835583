#pragma once
// One file from MIDI to a finished document: read, build parts, fit, finger,
// write. What `fretwright convert`, `fretwright batch` and the windowed
// edition's Export all call.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "score/document_bound.h"
#include "score/fingering.h"
#include "score/fit.h"
#include "score/formats/format.h"
#include "score/score.h"
#include "score/status.h"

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
  std::size_t max_file_bytes = std::size_t{16} << 20;  // a larger file is refused unread
  DocumentBound bound;  // of a document in measures (JSON, which has none, is bounded by its notes)
  // Bytes a conversion may take by its estimate of what it will hold; 0 for no limit.
  std::size_t memory_budget = 0;
  int threads = 1;  // parts fingered at once; the document is the same whatever the number
};

struct [[nodiscard]] ConvertResult {
  Status status;        // a failure's message names the file and says why
  FingeredScore score;  // what was written (parts, playability, warnings)
};

// Reads `midi_path` (a regular file of at most `options.max_file_bytes`),
// fingers it and writes the document in `options.format` into `document`.
// Writes no file. Running out of memory is a failure like any other.
ConvertResult convert_file(const std::string& midi_path, const ConvertOptions& options, std::string& document);

// Reads and fingers `midi_path` without writing a document (for a writer that streams it).
ConvertResult finger_file(const std::string& midi_path, const ConvertOptions& options);

// The same from bytes already in memory; `name` stands for the file in messages.
ConvertResult convert_bytes(std::string_view bytes, const std::string& name, const ConvertOptions& options,
                            std::string& document);

// Writes an already fingered score in `format`, handing the document to `sink`
// as it is made; false as soon as `sink` refuses a piece or the writer fails.
bool write_document(const FingeredScore& score, Format format, const FormatOptions& layout, const ByteSink& sink);
// The same document whole; empty when the writer fails.
std::string write_document(const FingeredScore& score, Format format, const FormatOptions& layout);

// What a conversion of `notes` notes in `part_measures` part-measures is
// expected to hold at its peak, in bytes, its document streamed.
std::size_t estimated_memory(Format format, std::size_t file_bytes, std::size_t notes, std::size_t part_measures);

}  // namespace fretwright::score
