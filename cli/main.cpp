// fretzdos: converts a Standard MIDI File into guitar tablature on the console.
#include <cstdio>
#include <cstdlib>

#include "command_line.h"
#include "engine.h"

int main(int argc, char** argv) {
  using namespace fretwright;
  cli::CommandLine* front_end = nullptr;
  Engine engine(Edition::command_line, [&front_end](const char* message) { front_end->fatal_error(message); });
  cli::CommandLine command_line(engine);
  front_end = &command_line;
  engine.wait_for_return_key = [&engine] {
    engine.output.flush();
    cli::wait_for_line_feed();
  };
  engine.output.open_file(stdout, false, "standard output");
  engine.midi_file_name.clear();

  command_line.parse_command_line(argc, argv);
  if (engine.settings.show_version) {
    engine.output.print("\nThis is version %s of FRETWRIGHT, completed %s.\n", program_version, completion_date);
    engine.output.close();
    if (engine.output.failed()) command_line.fatal_error(engine.output.failure_message().c_str());
    return 0;
  }
  int result = engine.run_conversion();
  engine.output.close();
  return result;
}
