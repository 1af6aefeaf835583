#include "win/sequencer/playback.h"

#include <cstdint>

#include "win/sequencer/mci_command.h"

namespace fretwright::win {

namespace {

constexpr unsigned text_length = 200;

void close_device(MciInterface& mci, void* window) {
  char return_text[text_length];
  mci.send_command("close fretz", return_text, text_length, window);  // nothing to close is fine
}

}  // namespace

void play_midi_file(MciInterface& mci, const std::string& file_name, void* window, const ShowErrorBox& show_error_box) {
  close_device(mci, window);
  // The name goes in quotes, so that blanks or words such as "alias" in it stay part of it.
  const std::string open_command = "open sequencer!" + quote_element(file_name) + " alias fretz";
  const char* const commands[] = {open_command.c_str(), "set fretz tempo 100", "seek fretz to start",
                                  "play fretz from 0"};
  char return_text[text_length];
  for (const char* command : commands) {
    const std::uint32_t result = mci.send_command(command, return_text, text_length, window);
    if (result == 0) continue;
    char error_text[text_length];
    mci.error_text(result, error_text, text_length);
    if (show_error_box) show_error_box(error_text);
    return;
  }
}

void stop_midi_file(MciInterface& mci, void* window) { close_device(mci, window); }

}  // namespace fretwright::win
