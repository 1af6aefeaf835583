// fretzdos: converts a Standard MIDI File into guitar tablature on the console.
#include <cstdio>

#include "command_line.h"
#include "engine.h"

int main(int argc, char** argv) {
  using namespace fretwright;
  cli::CommandLine* front_end = nullptr;
  Engine engine(Edition::command_line, [&front_end](const char* message) { front_end->fatal_error(message); });
  cli::CommandLine command_line(engine);
  front_end = &command_line;
  engine.wait_for_return_key = [&engine, &command_line] {
    engine.output.flush();
    command_line.wait_for_line_feed();
  };
  engine.output.open_file(stdout, false, "standard output");
  engine.midi_file_name.clear();

  if (auto status = command_line.parse_command_line(argc, argv)) return *status;
  if (engine.settings.show_version) {
    engine.output.print("\nThis is version %s of FRETWRIGHT, completed %s.\n", program_version, completion_date);
    engine.output.close();
    if (!engine.output.failed()) return 0;
    command_line.fatal_error(engine.output.failure_message().c_str());
    return cli::exit_failure_status;
  }
  const int result = engine.run_conversion();
  engine.output.close();
  return engine.stopped() ? cli::exit_failure_status : result;
}
