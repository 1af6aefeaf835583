// Header and track chunks, bytes of the current chunk, variable-length values.
#include "engine/midi_reader.h"

#include <cstring>

namespace fretwright {

namespace {

// Header fields are unsigned 16-bit numbers but are kept as signed ones: 65535 becomes -1, while
// 96 stays 96.
std::int32_t signed_16(std::uint16_t field) { return static_cast<std::int16_t>(field); }

std::uint8_t byte_of(std::uint32_t value, int shift) { return static_cast<std::uint8_t>(value >> shift); }
std::uint8_t byte_of(char c) { return static_cast<std::uint8_t>(c); }

}  // namespace

// Drops the chunk reader along with the file it was made for, so a new open has to come before
// read_track_header.
void MidiReader::reset() {
  midi_file_.close();
  chunks_.reset();
  track_.start(0);
  midi_format_ = 0;
  track_count_ = 0;
  division_ = 96;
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
  // Replaces the chunk reader of an earlier file. read_track_header uses it without a test, so it
  // must be set up here first.
  chunks_.emplace(midi_file_, framing_faults_, midi::Framing::fixed);
  midi::Header header;
  if (chunks_->read_header(header) != midi::HeaderResult::read) {
    midi_file_.close();
    reporter_.reportf("Can't read MIDI file header from '%s'.", name);
    return 0;
  }
  // With override_errors the id and the format are both let through, but a header that cannot be
  // read at all still fails above.
  if (std::memcmp(header.id, "MThd", 4) != 0 && !settings_.override_errors) {
    midi_file_.close();
    reporter_.reportf("Unknown header '%02x %02x %02x %02x'.  Not MIDI!", byte_of(header.id[0]), byte_of(header.id[1]),
                      byte_of(header.id[2]), byte_of(header.id[3]));
    return 0;
  }
  if (header.format > 2 && !settings_.override_errors) {
    midi_file_.close();
    reporter_.reportf("Invalid MIDI type '%d'.%s", int{header.format}, "\r\n");
    return 0;
  }
  // Set only after the checks, so a refused header leaves the earlier values in place.
  midi_format_ = signed_16(header.format);
  track_count_ = signed_16(header.tracks);
  division_ = signed_16(header.division);
  return 1;
}

int MidiReader::read_track_header() {
  midi::ChunkHeader chunk;
  if (!chunks_->next_chunk(chunk)) {
    reporter_.reportf("Can't read MIDI track header, status=%d.", 0);
    return 0;
  }
  if (!chunk.is_track() && !settings_.override_errors) {
    reporter_.reportf("Unknown track header '%02x %02x %02x %02x'.  Not MIDI!", byte_of(chunk.id[0]),
                      byte_of(chunk.id[1]), byte_of(chunk.id[2]), byte_of(chunk.id[3]));
    return 0;
  }
  if (settings_.debug)
    output_.print_line("Track size '%02x %02x %02x %02x'.", byte_of(chunk.length, 24), byte_of(chunk.length, 16),
                       byte_of(chunk.length, 8), byte_of(chunk.length, 0));
  // From here on reads are counted against this length, which is the one the chunk announces.
  track_.start(chunk.length);
  return 1;
}

std::uint8_t MidiReader::skip_bytes(std::uint32_t count, std::uint8_t last) {
  // Nothing is read, so the caller's own value comes back; read_sysex relies on this for an empty
  // message.
  if (count == 0) return last;
  // Falls through when the bytes run out: asked for 10 with 4 left in the chunk, the result is 0.
  // If the file ended first, past_end also sets end_of_input_.
  if (track_.skip(count, &last) == count) return last;
  // Past the chunk every read gives 0, past the file 255.
  return past_end(track_.left() == 0 ? midi::TrackBytes::end_of_chunk : midi::TrackBytes::end_of_file);
}

}  // namespace fretwright
