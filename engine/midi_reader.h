#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/output_stream.h"
#include "engine/reporter.h"
#include "engine/settings.h"
#include "midi/byte_source.h"
#include "midi/smf_tokenizer.h"

namespace fretwright {

// The lowest layer of the input, over the shared tokenizer's fixed framing
// and track bytes: the header chunk, the header of each track chunk, and the
// bytes of the current chunk one at a time, counted against the length its
// header announces, with one byte of push-back. What the bytes mean and what
// is said about them stays here: the ids and the format are checked in the
// engine's words, a chunk's end reads as 0 and the file's end as 255.
class MidiReader {
 public:
  MidiReader(const ConversionSettings& settings, OutputStream& output, Reporter& reporter)
      : settings_(settings), output_(output), reporter_(reporter) {}

  // The values of a run's start.
  void reset();
  // 1 when the file opened and its header chunk was read; 0 after a report.
  [[nodiscard]] int open_midi_file(const std::string& name);
  // The same on bytes in memory, which must outlive the reading.
  [[nodiscard]] int open_midi_memory(const std::string& name, std::span<const std::uint8_t> bytes);
  void close() { midi_file_.close(); }
  [[nodiscard]] int read_track_header();
  // 0 past the chunk's end, 255 past the file's end (which sets end_of_input).
  std::uint8_t read_byte() {
    const int b = track_.next();
    if (b >= 0) return static_cast<std::uint8_t>(b);
    return past_end(b);
  }
  // The byte where an event's status may stand: read_byte's value when it is
  // a status byte (above 127) or the chunk or file has ended; a data byte
  // stays to be read again (the push-back of running status), giving 0.
  std::uint8_t read_status_byte() {
    const int b = track_.next();
    if (b < 0) return past_end(b);
    if (b < 128) {
      track_.push_back(b);
      return 0;
    }
    return static_cast<std::uint8_t>(b);
  }
  // Of any length: its bytes end it, or the chunk's end (a 0 byte), or the file's.
  std::uint32_t read_var_len() {
    if (end_of_input_) return 0;
    const midi::VarLen v = midi::read_var_len<midi::no_var_len_limit>([this] {
      const int b = track_.next();
      if (b == midi::TrackBytes::end_of_chunk) return 0;  // read_byte's 0, which ends the value
      if (b == midi::TrackBytes::end_of_file) end_of_input_ = true;
      return b;
    });
    if (v.end == midi::VarLen::End::cut && settings_.debug) output_.write("Read Var: Invalid variable length value.\n");
    return v.value;
  }
  // Reads and drops `count` bytes as read_byte would, in time bounded by the
  // bytes really there; returns the last value read_byte would have given.
  std::uint8_t skip_bytes(std::uint32_t count, std::uint8_t last);

  std::int32_t midi_format() const { return midi_format_; }
  std::int32_t track_count() const { return track_count_; }
  std::int32_t division() const { return division_; }
  std::int32_t track_bytes_left() const { return static_cast<std::int32_t>(track_.left()); }
  bool end_of_input() const { return end_of_input_; }
  // Bytes of the open file; 0 when unknown.
  std::size_t file_size() const { return midi_file_.size(); }

 private:
  // Every framing fault ends the reading; the engine reports it in its words.
  class FramingFaults : public midi::FaultReport {
   public:
    bool report(midi::Fault, std::uint64_t) override { return false; }
  };

  [[nodiscard]] int read_header_chunk(const char* name);
  std::uint8_t past_end(int end) {
    if (end == midi::TrackBytes::end_of_chunk) return 0;
    end_of_input_ = true;
    return 255;
  }

  const ConversionSettings& settings_;
  OutputStream& output_;
  Reporter& reporter_;
  midi::ByteSource midi_file_;
  FramingFaults framing_faults_;
  std::optional<midi::ChunkReader> chunks_;  // for the open file
  midi::TrackBytes track_{midi_file_};
  std::int32_t midi_format_ = 0;
  std::int32_t track_count_ = 0;
  std::int32_t division_ = 96;
  bool end_of_input_ = false;
};

}  // namespace fretwright
