#include "command_line.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fretwright::cli {

namespace {

constexpr int exit_failure_status = 255;

// The C library's string-to-integer reading, without its overflow.
int read_number(const char* text) {
  long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

void wait_for_line_feed() {
  int c;
  do {
    c = std::getchar();
  } while (c != '\n' && c != EOF);
}

void CommandLine::pause_for_return() {
  std::fputs("\n Press return to continue: ", stdout);
  std::fflush(stdout);
  char answer;
  if (std::scanf("%c", &answer) != 1) {
    // End of input: go on.
  }
  std::fputs("\n", stdout);
}

void CommandLine::print_usage(const char* program_name) {
  engine_.output.flush();
  std::printf("FRETWRIGHT v%s", program_version);
  std::printf("\n");
  std::printf("\nUsage: %s with flags:\n", program_name);
  std::fputs("     -p -a -d -f -o -s -l -h -r -v \n"
             "     -n <file> -c <#> -t <#> -g <#> <MIDI file>\n"
             "\nWhere:\n\n"
             "-p        Suppress tab printing, used with a,d options\n"
             "-w        Wait for RETURN before printing next line of TAB\n"
             "-a        Suggest appropriate '-t' values by analyzing music\n"
             "-d        Turn debug on\n"
             "-f        Force fit notes onto the fretboard\n"
             "-o        Override some errors detected\n"
             "-s        Show special parameters line\n"
             "-l        Show channel line\n"
             "-h        Show chords line\n"
             "-r        Show raw track only, no track header information\n"
             "-v        Show program version information\n"
             "-n <file> redirect output to <file>\n"
             "-c <#>    Adjust <#> of TAB notes per line\n"
             "-t <#>    Transpose notes by <#> frets\n",
             stdout);
  pause_for_return();
  std::fputs("-g <#>    Alternate guitar tunings (low to high):\n"
             "           0. E A D G B E (Standard)\n"
             "           1. D A D G B E (Drop D)\n"
             "           2. D G D G B D (Open G)\n"
             "           3. D A D G A D (D Modal)\n",
             stdout);
  std::fflush(stdout);
}

void CommandLine::fatal_error(const char* message) {
  // What the engine wrote so far comes first.
  engine_.output.flush();
  if (message != nullptr && message[0] != '\0') {
    std::string text = "\n";
    if (!engine_.midi_file_name.empty()) text += "Requesting MIDI file '" + engine_.midi_file_name + "':\n";
    text += "ERROR: " + std::string(message) + "\n";
    std::fputs(text.c_str(), stdout);
    // When standard output itself fails, the message would be lost there.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) std::fputs(text.c_str(), stderr);
  }
  std::fflush(stdout);
  std::exit(exit_failure_status);
}

void CommandLine::fatal_errorf(const char* format, const char* argument) {
  std::string message(std::snprintf(nullptr, 0, format, argument) + 1, '\0');
  std::snprintf(message.data(), message.size(), format, argument);
  fatal_error(message.c_str());
}

void CommandLine::usage_and_exit(const char* program_name) {
  print_usage(program_name);
  fatal_error("");
}

void CommandLine::parse_command_line(int argc, char** argv) {
  const char* program_name = argc > 0 ? argv[0] : "fretzdos";
  if (argc < 2) usage_and_exit(program_name);

  ConversionSettings& settings = engine_.settings;
  bool file_name_given = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] != '-') {
      engine_.midi_file_name = argument;
      file_name_given = true;
      continue;
    }
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
    switch (letter) {
      case 'p': settings.print_tab = 0; continue;
      case 'a': settings.suggest_transpose = 1; continue;
      case 'd':
        settings.debug = 1;
        engine_.output.write("DEBUG: on.\n");
        continue;
      case 'f': settings.force_fit = 1; continue;
      case 'o': settings.override_errors = 1; continue;
      case 's': settings.show_special_line = 1; continue;
      case 'l': settings.show_channel_line = 1; continue;
      case 'h': settings.show_chord_line = 1; continue;
      case 'r': settings.raw_track_only = 1; continue;
      case 'v': settings.show_version = 1; continue;
      case 'w': settings.wait_for_return = 1; continue;
      case 'c': case 'g': case 'n': case 't': break;
      default: usage_and_exit(program_name);
    }
    if (i + 1 >= argc) usage_and_exit(program_name);
    const char* value = argv[++i];
    if (letter == 'n') {
      std::FILE* file = std::fopen(value, "wb");
      if (file == nullptr) fatal_errorf("Can't write output midi file to '%s'.", value);
      engine_.output.open_file(file, true, "'" + std::string(value) + "'");
      continue;
    }
    const int number = read_number(value);
    if (letter == 'c') {
      settings.tab_line_count = static_cast<std::int16_t>(number > INT16_MAX ? INT16_MAX : number < INT16_MIN ? INT16_MIN : number);
      if (settings.debug) engine_.output.print("tab_line_count: %d\n", number);
      if (number < 10) fatal_error("Mininum TAB/line count must be >= 10.");
    } else if (letter == 't') {
      if (settings.debug) engine_.output.print("Transpose value: %d\n", number);
      if (number < -40 || number > 40) fatal_error("Transpose value must be between -40 and 40.");
      settings.transpose = static_cast<std::int8_t>(number);
    } else {
      if (number < 0 || number > 3) {
        std::string message = "Unknown tuning '" + std::to_string(number) + "'.";
        fatal_error(message.c_str());
      }
      settings.tuning = static_cast<std::int16_t>(number);
    }
  }
  if (!file_name_given && !settings.show_version) {
    print_usage(program_name);
    fatal_error("Need to provide a source MIDI filename.");
  }
}

}  // namespace fretwright::cli
