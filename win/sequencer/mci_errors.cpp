/*
 * Gives each error code a sentence for the user and copies text into caller-owned buffers of fixed
 * size. The command layer uses the copy both for these sentences and to empty its return text.
 */
#include "win/sequencer/mci_errors.h"

#include <algorithm>
#include <cstring>

namespace fretwright::win::mci_error {

// The result points to a string literal, so it stays valid for the whole run and the caller must
// not free it. A new code needs a case here, or it falls through to the general text at the end.
const char* text_of(std::uint32_t code) {
  switch (code) {
    case 0: return "The command was carried out.";
    case unknown_command:
      return "The sequencer does not know this command. It understands open, set, seek, play "
             "and close.";
    case unknown_alias: return "No sequencer device is open under this name. Open the MIDI file first.";
    case unknown_device_type: return "Unknown device type. Open a MIDI file as sequencer!\"file name\".";
    case bad_parameter: return "The command is incomplete or has a word the sequencer does not know.";
    case missing_quote: return "A quoted name in the command has no closing quote.";
    case value_out_of_range: return "A number in the command is out of range or not a whole number.";
    case alias_in_use: return "A device is already open under this name. Close it first.";
    case file_not_found: return "The MIDI file cannot be found. It may have been moved or deleted; open it again.";
    case file_unreadable: return "The MIDI file cannot be read. Check that it is a file you may read.";
    case not_a_midi_file: return "The file is not a Standard MIDI File and cannot be played.";
    case no_sound_font:
      return "No General MIDI sound font is installed. Install the package timgm6mb-soundfont "
             "or fluid-soundfont-gm.";
    case no_audio_output:
      return "No audio output could be opened. Check that a sound device is present and not "
             "held by another program.";
    case audio_driver_failed:
      return "The audio driver named by FRETWRIGHT_AUDIO_DRIVER cannot be opened. Name another one "
             "(pipewire, pulseaudio, alsa or jack) or unset the variable.";
    case synthesizer_failed: return "The synthesizer could not be started. Close other programs and try again.";
    default: return "Unknown sequencer error.";
  }
}

void copy_text(const char* text, char* buffer, unsigned length) {
  // A length of 0 must leave here: length - 1 is unsigned and would wrap to a huge count below.
  if (buffer == nullptr || length == 0) return;
  // Cuts long text to leave room for the zero: with length 5, "Unknown" is stored as "Unkn" and a
  // zero. The text itself must not be null, since strlen reads it.
  const std::size_t count = std::min<std::size_t>(std::strlen(text), length - 1);
  std::memcpy(buffer, text, count);
  buffer[count] = '\0';
}

}  // namespace fretwright::win::mci_error
