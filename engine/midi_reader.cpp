// Header and track chunks, bytes of the current chunk, variable-length values.
#include "engine/midi_reader.h"

#include <cstring>

namespace fretwright {

namespace {

std::int32_t signed_16(const std::uint8_t* field) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(field[0] << 8 | field[1]));
}

}  // namespace

void MidiReader::reset() {
  midi_file_.close();
  midi_format_ = 0;
  track_count_ = 0;
  division_ = 96;
  track_bytes_left_ = 0;
  end_of_input_ = false;
}

int MidiReader::open_midi_file(const std::string& name) {
  if (!midi_file_.open(name.c_str())) {
    reporter_.reportf("Can't open MIDI file '%s'.%s", name.c_str(), "\r\n");
    return 0;
  }
  return read_header_chunk(name.c_str());
}

int MidiReader::open_midi_memory(const std::string& name, std::span<const std::uint8_t> bytes) {
  midi_file_.open_memory(bytes);
  return read_header_chunk(name.c_str());
}

int MidiReader::read_header_chunk(const char* name) {
  std::uint8_t header[14];
  if (midi_file_.read_block(header, sizeof header) != sizeof header) {
    midi_file_.close();
    reporter_.reportf("Can't read MIDI file header from '%s'.", name);
    return 0;
  }
  if (std::memcmp(header, "MThd", 4) != 0 && !settings_.override_errors) {
    midi_file_.close();
    reporter_.reportf("Unknown header '%02x %02x %02x %02x'.  Not MIDI!", header[0], header[1], header[2], header[3]);
    return 0;
  }
  if ((header[8] != 0 || header[9] > 2) && !settings_.override_errors) {
    midi_file_.close();
    reporter_.reportf("Invalid MIDI type '%d'.%s", header[8] * 256 + header[9], "\r\n");
    return 0;
  }
  midi_format_ = signed_16(header + 8);
  track_count_ = signed_16(header + 10);
  division_ = signed_16(header + 12);
  return 1;
}

int MidiReader::read_track_header() {
  std::uint8_t header[8];
  if (midi_file_.read_block(header, sizeof header) != sizeof header) {
    reporter_.reportf("Can't read MIDI track header, status=%d.", 0);
    return 0;
  }
  if (std::memcmp(header, "MTrk", 4) != 0 && !settings_.override_errors) {
    reporter_.reportf("Unknown track header '%02x %02x %02x %02x'.  Not MIDI!", header[0], header[1], header[2],
                      header[3]);
    return 0;
  }
  if (settings_.debug)
    output_.print_line("Track size '%02x %02x %02x %02x'.", header[4], header[5], header[6], header[7]);
  std::uint32_t length =
      ((static_cast<std::uint32_t>(header[4]) * 256 + header[5]) * 256 + header[6]) * 256 + header[7];
  track_bytes_left_ = static_cast<std::int32_t>(length);
  return 1;
}

std::uint8_t MidiReader::skip_bytes(std::uint32_t count, std::uint8_t last) {
  std::uint32_t remaining = count;
  while (remaining > 0) {
    // Past the chunk every read gives 0, past the file 255: no need to go on.
    if (track_bytes_left_ == 0) return 0;
    if (end_of_input_) return 255;
    std::uint32_t available = remaining;
    if (track_bytes_left_ > 0 && static_cast<std::uint32_t>(track_bytes_left_) < available)
      available = static_cast<std::uint32_t>(track_bytes_left_);
    std::uint8_t byte = last;
    std::size_t skipped = midi_file_.skip(available, &byte);
    track_bytes_left_ -= static_cast<std::int32_t>(skipped);
    remaining -= static_cast<std::uint32_t>(skipped);
    if (skipped > 0) last = byte;
    if (skipped < available) {
      end_of_input_ = true;
      return 255;
    }
  }
  return last;
}

}  // namespace fretwright
