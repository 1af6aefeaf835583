// One event of the current track chunk per call.
#include <cstring>

#include "engine.h"
#include "text_utils.h"

namespace fretwright {

namespace {

// The tick counters wrap around as 32-bit numbers do.
std::int32_t wrapping_add(std::int32_t total, std::uint32_t delta) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(total) + delta);
}

}  // namespace

int Engine::read_event() {
  std::uint32_t delta = read_var_len();
  state_.pending_delta = wrapping_add(state_.pending_delta, delta);
  if (state_.end_of_input) return 0;
  state_.track_time = wrapping_add(state_.track_time, delta);

  std::uint8_t b = read_byte();
  if (b > 127)
    state_.running_status = b;
  else
    push_back_last_byte();

  const unsigned status = state_.running_status;
  const int channel = static_cast<int>(status & 0x0F);
  if (status < 128) {
    if (!settings.override_errors) {
      reportf("Unknown note type '%x'.", status);
      return 0;
    }
  } else {
    switch (status >> 4) {
      case 0x8: {
        int n = read_byte();
        int v = read_byte();
        if (settings.debug) output.print_line("MIDI: NOTE Off: chan %d: %d,%d.", channel, n, v);
        break;
      }
      case 0x9: {
        std::uint8_t n = read_byte();
        std::uint8_t v = read_byte();
        if (settings.debug)
          output.print_line("MIDI: NOTE On: chan %d: n=%d,v=%d,dt=%ld.", channel, n, v,
                       static_cast<long>(state_.pending_delta));
        if (v != 0) {
          add_note(state_.pending_delta, n, static_cast<std::uint8_t>(channel));
          state_.pending_delta = 0;
        }
        break;
      }
      case 0xA:
        read_byte();
        read_byte();
        if (settings.debug) output.print_line("After touch.");
        mark_last_note('A');
        break;
      case 0xB: {
        int c = read_byte();
        int v = read_byte();
        if (settings.debug) output.print_line("MIDI: Control change: c=%d, %x,%x.", channel, c, v);
        mark_last_note('C');
        break;
      }
      case 0xC: {
        std::uint8_t p = read_byte();
        state_.last_program = p;
        if (settings.debug) output.print_line("MIDI: Program change: %d,%d.", channel, p);
        mark_last_note('P');
        break;
      }
      case 0xD: {
        int v = read_byte();
        if (settings.debug) output.print_line("MIDI: pressure: %d,%d.", channel, v);
        mark_last_note('V');
        break;
      }
      case 0xE: {
        long l = read_byte();
        long m = read_byte();
        if (settings.debug) output.print_line("MIDI: Pitch wheel: %d,%ld.", channel, l + 128 * m);
        mark_last_note('W');
        break;
      }
      default:
        if (status == 0xF0) {
          std::uint32_t length = read_var_len();
          std::uint8_t last = skip_bytes(length, 0xF7);
          if (settings.debug && last != 0xF7) output.print_line("SYSTEM EXCULSIVE: ended with %x!", last);
        } else if (status == 0xFF) {
          return read_meta_event();
        }
        break;
    }
  }
  if (settings.debug) output.print_line("Done reading note.");
  return 1;
}

void Engine::read_text_event(std::uint8_t type, char* field) {
  std::uint32_t length = read_var_len();
  char text[track_text_size];
  std::uint32_t kept = length < track_text_size - 1 ? length : track_text_size - 1;
  const bool blank_as_read = type == 0x01 || type == 0x02;
  for (std::uint32_t i = 0; i < kept; ++i) {
    std::uint8_t c = read_byte();
    if (blank_as_read && (c < 32 || c > 127)) c = ' ';
    text[i] = static_cast<char>(c);
  }
  text[kept] = '\0';  // other types end at their first zero byte
  skip_bytes(length - kept, 0);
  trim_text_end(text);
  blank_control_chars(text);
  std::memcpy(field, text, std::strlen(text) + 1);

  if (!settings.debug) return;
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
  output.print_line(type < 8 ? formats[type] : "MIDI: Misc text '%s'.", text);
}

int Engine::read_meta_event() {
  const std::uint8_t type = read_byte();
  TrackRecord* track = current_track_ < 0 ? &scratch_track_ : song_.track(static_cast<std::size_t>(current_track_));
  const bool debug = settings.debug != 0;

  if (type >= 0x01 && type <= 0x0F) {
    char* fields[] = {nullptr,      track->text,   track->copyright, track->name,
                      track->instrument, track->lyric, track->marker,    track->cue_point};
    read_text_event(type, type < 8 ? fields[type] : track->misc_text);
    return 1;
  }

  switch (type) {
    case 0x00: {
      read_var_len();
      int h = read_byte();
      int l = read_byte();
      if (debug) output.print_line("MIDI: Sequence number '%ld'.", static_cast<long>(static_cast<std::int16_t>(h * 256 + l)));
      return 1;
    }
    case 0x20:
    case 0x21:
    case 0x74:
    case 0x7F: {
      skip_bytes(read_var_len(), 0);
      if (!debug) return 1;
      const char* line = type == 0x20 ? "Channel Prefix found=0x20."
                         : type == 0x21 ? "Unknown 0x21."
                         : type == 0x74 ? "Sequencer specific."
                                        : "Sequencer=0x7f.";
      output.write_line(line);
      return 1;
    }
    case 0x2F:
      read_var_len();
      if (debug) output.print_line("Track end=0x2f.");
      return state_.track_bytes_left == 0 ? 0 : 1;
    case 0x51:
      read_var_len();
      skip_bytes(3, 0);
      if (track->name[0] == '\0' && current_track_ >= 0) std::strcpy(track->name, "Set Tempo");
      if (debug) output.print_line("Tempo change.");
      return 1;
    case 0x54:
      read_var_len();
      skip_bytes(5, 0);
      if (debug) output.print_line("SMPTE");
      return 1;
    case 0x58: {
      read_var_len();
      std::uint8_t numerator = read_byte();
      std::uint8_t exponent = read_byte();
      read_byte();
      read_byte();
      track->time_sig_numerator = numerator;
      track->time_sig_denominator = power_of_two(exponent);
      if (debug) output.print_line("Time Signature");
      return 1;
    }
    case 0x59: {
      std::uint32_t length = read_var_len();
      unsigned sf = read_byte();
      unsigned mi = read_byte();
      if (debug) output.print_line("LEN=%x: SF=%x,MI=%x.", length, sf, mi);
      return 1;
    }
    default:
      if (settings.override_errors) {
        skip_bytes(read_var_len(), 0);
        return 1;
      }
      reportf("Unknown system command '%x'.", type);
      return 0;
  }
}

}  // namespace fretwright
