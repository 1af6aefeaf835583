// Header and track chunks, bytes of the current chunk, variable-length values.
#include <cstring>

#include "engine.h"

namespace fretwright {

namespace {

std::int32_t signed_16(const std::uint8_t* field) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(field[0] << 8 | field[1]));
}

}  // namespace

int Engine::open_midi_file() {
  const char* name = midi_file_name.c_str();
  if (!midi_file_.open(name)) {
    reportf("Can't open MIDI file '%s'.%s", name, "\r\n");
    return 0;
  }
  std::uint8_t header[14];
  if (midi_file_.read_block(header, sizeof header) != sizeof header) {
    midi_file_.close();
    reportf("Can't read MIDI file header from '%s'.", name);
    return 0;
  }
  if (std::memcmp(header, "MThd", 4) != 0 && !settings.override_errors) {
    midi_file_.close();
    reportf("Unknown header '%02x %02x %02x %02x'.  Not MIDI!", header[0], header[1], header[2], header[3]);
    return 0;
  }
  if ((header[8] != 0 || header[9] > 2) && !settings.override_errors) {
    midi_file_.close();
    reportf("Invalid MIDI type '%d'.%s", header[8] * 256 + header[9], "\r\n");
    return 0;
  }
  state_.midi_format = signed_16(header + 8);
  state_.track_count = signed_16(header + 10);
  state_.division = signed_16(header + 12);
  return 1;
}

int Engine::read_track_header() {
  std::uint8_t header[8];
  if (midi_file_.read_block(header, sizeof header) != sizeof header) {
    reportf("Can't read MIDI track header, status=%d.", 0);
    return 0;
  }
  if (std::memcmp(header, "MTrk", 4) != 0 && !settings.override_errors) {
    reportf("Unknown track header '%02x %02x %02x %02x'.  Not MIDI!", header[0], header[1], header[2], header[3]);
    return 0;
  }
  if (settings.debug)
    output.print_line("Track size '%02x %02x %02x %02x'.", header[4], header[5], header[6], header[7]);
  std::uint32_t length = ((static_cast<std::uint32_t>(header[4]) * 256 + header[5]) * 256 + header[6]) * 256 + header[7];
  state_.track_bytes_left = static_cast<std::int32_t>(length);
  return 1;
}

std::uint8_t Engine::read_byte() {
  last_byte_was_read_ = false;
  if (state_.track_bytes_left == 0) return 0;
  int b = midi_file_.next();
  if (b < 0) {
    state_.end_of_input = 1;
    return 255;
  }
  --state_.track_bytes_left;
  last_byte_was_read_ = true;
  last_byte_ = static_cast<std::uint8_t>(b);
  return last_byte_;
}

void Engine::push_back_last_byte() {
  if (!last_byte_was_read_) return;
  midi_file_.push_back(last_byte_);
  ++state_.track_bytes_left;
  last_byte_was_read_ = false;
}

std::uint8_t Engine::skip_bytes(std::uint32_t count, std::uint8_t last) {
  std::uint32_t remaining = count;
  while (remaining > 0) {
    // Past the chunk every read gives 0, past the file 255: no need to go on.
    if (state_.track_bytes_left == 0) return 0;
    if (state_.end_of_input) return 255;
    std::uint32_t available = remaining;
    if (state_.track_bytes_left > 0 && static_cast<std::uint32_t>(state_.track_bytes_left) < available)
      available = static_cast<std::uint32_t>(state_.track_bytes_left);
    std::uint8_t byte = last;
    std::size_t skipped = midi_file_.skip(available, &byte);
    state_.track_bytes_left -= static_cast<std::int32_t>(skipped);
    remaining -= static_cast<std::uint32_t>(skipped);
    if (skipped > 0) last = byte;
    if (skipped < available) {
      state_.end_of_input = 1;
      return 255;
    }
  }
  last_byte_was_read_ = false;
  return last;
}

std::uint32_t Engine::read_var_len() {
  std::uint32_t value = 0;
  while (!state_.end_of_input) {
    std::uint8_t c = read_byte();
    if (state_.end_of_input) {
      if (settings.debug) output.write("Read Var: Invalid variable length value.\n");
      break;
    }
    value = (value << 7) + (c & 0x7F);
    if (c < 128) break;
  }
  return value;
}

}  // namespace fretwright
