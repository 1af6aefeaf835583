// fretzdos: converts a Standard MIDI File into guitar tablature on the console.
#include <cstdio>

#include "cli/command_line.h"
#include "engine/engine.h"

int main(int argc, char** argv) {
  using namespace fretwright;
  // The engine's message handler needs the front end, and the front end needs the engine to be
  // constructed. The handler therefore captures this pointer by reference, and it must be set
  // before anything can report an error.
  cli::CommandLine* front_end = nullptr;
  Engine engine(Edition::command_line, [&front_end](const char* message) { front_end->fatal_error(message); });
  cli::CommandLine command_line(engine);
  front_end = &command_line;
  OutputStream& output = engine.output();
  engine.set_wait_for_return([&output, &command_line] {
    output.flush();
    command_line.wait_for_line_feed();
  });
  // Standard output has to be in place before parsing, which may already write debug lines or
  // switch to the file given with -n.
  output.open_file(stdout, false, "standard output");

  if (auto status = command_line.parse_command_line(argc, argv)) return *status;
  if (command_line.settings().show_version) {
    output.print("\nThis is version %s of FRETWRIGHT, completed %s.\n", program_version, completion_date);
    output.close();
    if (!output.failed()) return 0;
    command_line.fatal_error(output.failure_message().c_str());
    return cli::exit_failure_status;
  }
  const int result = engine.run_conversion(command_line.settings(), command_line.midi_file_name());
  output.close();
  return engine.stopped() ? cli::exit_failure_status : result;
}
