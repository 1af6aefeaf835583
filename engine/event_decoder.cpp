// One event of the current track chunk per call.
#include "engine/event_decoder.h"

#include <cstring>

#include "engine/text_utils.h"

namespace fretwright {

namespace {

// The tick counters wrap around as 32-bit numbers do.
std::int32_t wrapping_add(std::int32_t total, std::uint32_t delta) {
  // Signed overflow is undefined, so the sum is taken unsigned and converted back: 2147483647 plus
  // 1 gives -2147483648.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(total) + delta);
}

}  // namespace

// last_program_ is not cleared here, so it carries over from the track before.
void EventDecoder::start_track() {
  track_time_ = 0;
  running_status_ = 0;
  pending_delta_ = 0;
}

int EventDecoder::read_event() {
  std::uint32_t delta = reader_.read_var_len();
  // The deltas of events that add no note pile up here until a note takes the sum: a note-off
  // after 96 ticks and a note-on 24 later give that note 120.
  pending_delta_ = wrapping_add(pending_delta_, delta);
  // The file may end inside the delta; track_time_ then stays at the last event reached.
  if (reader_.end_of_input()) return 0;
  track_time_ = wrapping_add(track_time_, delta);

  // A data byte here is read again as the first data byte: running status.
  const std::uint8_t b = reader_.read_status_byte();
  // The reader gives 0 for a data byte and leaves it unread, so the earlier status stays in force.
  if (b > 127) running_status_ = b;

  const unsigned status = running_status_;
  const int channel = static_cast<int>(status & 0x0F);
  // Below 128 no status byte has come since start_track. With override_errors the event passes as
  // done; a data byte pushed back is still unread, and the next call takes it as the start of a
  // delta.
  if (status < 128) {
    if (!settings_.override_errors) {
      reporter_.reportf("Unknown note type '%x'.", status);
      return 0;
    }
  } else if (status == 0xFF) {
    // Of the three readers only this one can stop the track, so its result is handed on.
    return read_meta_event();
  } else if (status == 0xF0) {
    read_sysex();
  } else if (status < 0xF0) {
    read_channel_message(status, channel);
  }
  if (settings_.debug) output_.print_line("Done reading note.");
  return 1;
}

void EventDecoder::read_channel_message(unsigned status, int channel) {
  // The high four bits choose the message and the low four are the channel: 0x93 is a note-on for
  // channel 3.
  switch (status >> 4) {
    case 0x8: {
      int n = reader_.read_byte();
      int v = reader_.read_byte();
      if (settings_.debug) output_.print_line("MIDI: NOTE Off: chan %d: %d,%d.", channel, n, v);
      break;
    }
    case 0x9: {
      std::uint8_t n = reader_.read_byte();
      std::uint8_t v = reader_.read_byte();
      if (settings_.debug)
        output_.print_line("MIDI: NOTE On: chan %d: n=%d,v=%d,dt=%ld.", channel, n, v,
                           static_cast<long>(pending_delta_));
      // A note-on with velocity 0 is a note-off in MIDI. It adds nothing and leaves pending_delta_
      // standing, so its time still counts towards the next note.
      if (v != 0) {
        builder_.add_note(pending_delta_, n, static_cast<std::uint8_t>(channel));
        // Cleared only after the note has taken it; a second note-on with delta 0 is then added
        // with 0, at the same time as the first.
        pending_delta_ = 0;
      }
      break;
    }
    case 0xA:
      reader_.read_byte();
      reader_.read_byte();
      if (settings_.debug) output_.print_line("After touch.");
      builder_.mark_last_note('A');
      break;
    case 0xB: {
      int c = reader_.read_byte();
      int v = reader_.read_byte();
      if (settings_.debug) output_.print_line("MIDI: Control change: c=%d, %x,%x.", channel, c, v);
      builder_.mark_last_note('C');
      break;
    }
    case 0xC: {
      std::uint8_t p = reader_.read_byte();
      last_program_ = p;
      if (settings_.debug) output_.print_line("MIDI: Program change: %d,%d.", channel, p);
      builder_.mark_last_note('P');
      break;
    }
    case 0xD: {
      int v = reader_.read_byte();
      if (settings_.debug) output_.print_line("MIDI: pressure: %d,%d.", channel, v);
      builder_.mark_last_note('V');
      break;
    }
    case 0xE: {
      // The low seven bits come first: bytes 0 and 64 make 0 + 128 * 64 = 8192, the wheel's
      // centre.
      long l = reader_.read_byte();
      long m = reader_.read_byte();
      if (settings_.debug) output_.print_line("MIDI: Pitch wheel: %d,%ld.", channel, l + 128 * m);
      builder_.mark_last_note('W');
      break;
    }
    default: break;
  }
}

void EventDecoder::read_sysex() {
  std::uint32_t length = reader_.read_var_len();
  // skip_bytes returns the 0xF7 passed in when the length is 0, so an empty message is not shown
  // as wrongly ended.
  std::uint8_t last = reader_.skip_bytes(length, 0xF7);
  if (settings_.debug && last != 0xF7) output_.print_line("SYSTEM EXCULSIVE: ended with %x!", last);
}

// The text goes through a local buffer and reaches field only once trimmed. field needs room for
// track_text_size bytes, the longest text kept plus its zero byte. A later event of the same type
// overwrites the earlier text.
void EventDecoder::read_text_event(std::uint8_t type, char* field) {
  std::uint32_t length = reader_.read_var_len();
  char text[track_text_size];
  // The length comes from the file and may be huge; one byte of the buffer is held back for the
  // terminator.
  std::uint32_t kept = length < track_text_size - 1 ? length : track_text_size - 1;
  // For these two types a zero byte also becomes a space, so the text after it is kept.
  const bool blank_as_read = type == 0x01 || type == 0x02;
  for (std::uint32_t i = 0; i < kept; ++i) {
    std::uint8_t c = reader_.read_byte();
    if (blank_as_read && (c < 32 || c > 127)) c = ' ';
    text[i] = static_cast<char>(c);
  }
  text[kept] = '\0';  // other types end at their first zero byte
  // The part that did not fit is still read, or the next event would start in the middle of this
  // text. kept is at most length, so the difference cannot wrap.
  reader_.skip_bytes(length - kept, 0);
  trim_text_end(text);
  blank_control_chars(text);
  std::memcpy(field, text, std::strlen(text) + 1);

  if (!settings_.debug) return;
  // Indexed by the meta type. The caller passes 1 to 15, so the null entry is not reached, and 8
  // to 15 take the general line.
  static const char* const formats[] = {
      nullptr,
      "MIDI: Text Event '%s'.",
      "MIDI: Copyright Notice '%s'.",
      "MIDI: Track name '%s'.",
      "MIDI: Instrument name '%s'.",
      "MIDI: Lyric '%s'.",
      "MIDI: Text Marker name '%s'.",
      "MIDI: Cue Point name '%s'.",
  };
  output_.print_line(type < 8 ? formats[type] : "MIDI: Misc text '%s'.", text);
}

int EventDecoder::read_meta_event() {
  const std::uint8_t type = reader_.read_byte();
  TrackRecord* track = &builder_.current_track();
  const bool debug = settings_.debug != 0;

  if (type >= 0x01 && type <= 0x0F) {
    // The position in the array is the meta type: type 3 fills the name. Types 8 to 15 share
    // misc_text, where the last one read stands.
    char* fields[] = {nullptr,           track->text,  track->copyright, track->name,
                      track->instrument, track->lyric, track->marker,    track->cue_point};
    read_text_event(type, type < 8 ? fields[type] : track->misc_text);
    return 1;
  }

  switch (type) {
    case 0x00: {
      reader_.read_var_len();
      int h = reader_.read_byte();
      int l = reader_.read_byte();
      if (debug)
        output_.print_line("MIDI: Sequence number '%ld'.", static_cast<long>(static_cast<std::int16_t>(h * 256 + l)));
      return 1;
    }
    case 0x20:
    case 0x21:
    case 0x74:
    case 0x7F: {
      reader_.skip_bytes(reader_.read_var_len(), 0);
      if (!debug) return 1;
      const char* line = type == 0x20   ? "Channel Prefix found=0x20."
                         : type == 0x21 ? "Unknown 0x21."
                         : type == 0x74 ? "Sequencer specific."
                                        : "Sequencer=0x7f.";
      output_.write_line(line);
      return 1;
    }
    case 0x2F:
      // The length has to be read before the bytes left are tested; otherwise its own byte would
      // still count and the last event would not end the track.
      reader_.read_var_len();
      if (debug) output_.print_line("Track end=0x2f.");
      return reader_.track_bytes_left() == 0 ? 0 : 1;
    case 0x51:
      reader_.read_var_len();
      reader_.skip_bytes(3, 0);
      // Only a track still without a name gets this one, and a name event that comes later
      // replaces it.
      if (track->name[0] == '\0' && builder_.has_current_track()) std::strcpy(track->name, "Set Tempo");
      if (debug) output_.print_line("Tempo change.");
      return 1;
    case 0x54:
      reader_.read_var_len();
      reader_.skip_bytes(5, 0);
      if (debug) output_.print_line("SMPTE");
      return 1;
    case 0x58: {
      reader_.read_var_len();
      std::uint8_t numerator = reader_.read_byte();
      std::uint8_t exponent = reader_.read_byte();
      // These two bytes are not used but must be read to reach the next event.
      reader_.read_byte();
      reader_.read_byte();
      track->time_sig_numerator = numerator;
      // The file gives the denominator as a power of two: 6/8 comes as 6 and 3, and 2 to the third
      // is 8.
      track->time_sig_denominator = power_of_two(exponent);
      if (debug) output_.print_line("Time Signature");
      return 1;
    }
    case 0x59: {
      std::uint32_t length = reader_.read_var_len();
      unsigned sf = reader_.read_byte();
      unsigned mi = reader_.read_byte();
      if (debug) output_.print_line("LEN=%x: SF=%x,MI=%x.", length, sf, mi);
      return 1;
    }
    default:
      // An unknown type can be stepped over by its announced length; without the override it is
      // reported and decoding of the track stops.
      if (settings_.override_errors) {
        reader_.skip_bytes(reader_.read_var_len(), 0);
        return 1;
      }
      reporter_.reportf("Unknown system command '%x'.", type);
      return 0;
  }
}

}  // namespace fretwright
