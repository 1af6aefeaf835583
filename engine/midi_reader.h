#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "engine/output_stream.h"
#include "engine/reporter.h"
#include "engine/settings.h"
#include "midi/byte_source.h"

namespace fretwright {

// The lowest layer of the input: the header chunk, the header of each track
// chunk, and the bytes of the current chunk one at a time, counted against
// the length its header announces, with one byte of push-back.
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
    if (track_bytes_left_ == 0) return 0;
    const int b = midi_file_.next();
    if (b < 0) {
      end_of_input_ = true;
      return 255;
    }
    --track_bytes_left_;
    return static_cast<std::uint8_t>(b);
  }
  // The byte where an event's status may stand: read_byte's value when it is
  // a status byte (above 127) or the chunk or file has ended; a data byte
  // stays to be read again (the push-back of running status), giving 0.
  std::uint8_t read_status_byte() {
    if (track_bytes_left_ == 0) return 0;
    const int b = midi_file_.next();
    if (b < 0) {
      end_of_input_ = true;
      return 255;
    }
    if (b < 128) {
      midi_file_.push_back(static_cast<std::uint8_t>(b));
      return 0;
    }
    --track_bytes_left_;
    return static_cast<std::uint8_t>(b);
  }
  std::uint32_t read_var_len() {
    std::uint32_t value = 0;
    while (!end_of_input_) {
      const std::uint8_t c = read_byte();
      if (end_of_input_) {
        if (settings_.debug) output_.write("Read Var: Invalid variable length value.\n");
        break;
      }
      value = (value << 7) + (c & 0x7F);
      if (c < 128) break;
    }
    return value;
  }
  // Reads and drops `count` bytes as read_byte would, in time bounded by the
  // bytes really there; returns the last value read_byte would have given.
  std::uint8_t skip_bytes(std::uint32_t count, std::uint8_t last);

  std::int32_t midi_format() const { return midi_format_; }
  std::int32_t track_count() const { return track_count_; }
  std::int32_t division() const { return division_; }
  std::int32_t track_bytes_left() const { return track_bytes_left_; }
  bool end_of_input() const { return end_of_input_; }
  // Bytes of the open file; 0 when unknown.
  std::size_t file_size() const { return midi_file_.size(); }

 private:
  [[nodiscard]] int read_header_chunk(const char* name);

  const ConversionSettings& settings_;
  OutputStream& output_;
  Reporter& reporter_;
  midi::ByteSource midi_file_;
  std::int32_t midi_format_ = 0;
  std::int32_t track_count_ = 0;
  std::int32_t division_ = 96;
  std::int32_t track_bytes_left_ = 0;
  bool end_of_input_ = false;
};

}  // namespace fretwright
