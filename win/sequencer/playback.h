#pragma once
// Play Midifile and Stop Midifile: the command strings sent to the sequencer.
#include <functional>
#include <string>

#include "win/sequencer/mci.h"

namespace fretwright::win {

using ShowErrorBox = std::function<void(const char* text)>;  // stop icon, OK, default caption

// Closes any earlier device, opens `file_name` under the alias "fretz" and starts it
// from the beginning at its own tempo; the first failing command ends the sequence
// and its error text is shown through show_error_box.
void play_midi_file(MciInterface& mci, const std::string& file_name, void* window, const ShowErrorBox& show_error_box);
// Closes the device; reports nothing.
void stop_midi_file(MciInterface& mci, void* window);

}  // namespace fretwright::win
