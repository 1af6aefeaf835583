/*
 * Turns the command line into conversion settings and a MIDI file name, and writes usage and error
 * texts to the console. parse_command_line walks the arguments once and stops at the first one it
 * rejects: the failure goes through usage_failure or fatal_error, which stops the engine's run,
 * and 255 comes back for main to end with. Main also hands fatal_error to the engine as its
 * message handler, so errors from parsing and from conversion look alike. The engine writes
 * through a stream of its own, so that stream is flushed before usage or error text goes straight
 * to the console.
 */
#include "cli/command_line.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/text_utils.h"

namespace fretwright::cli {

namespace {

// The C library's string-to-integer reading, without its overflow.
int read_number(const char* text) {
  // Text without a leading number reads as 0 and whatever follows the digits is ignored, so "12x"
  // gives 12. Out of range, strtol gives the nearest long, which the two checks below bring into
  // int.
  long value = std::strtol(text, nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// The MIDI file the whole command line names: its last argument not
// beginning with "-", values of -c, -g, -n and -t passed over.
std::string input_named(int argc, char** argv) {
  std::string name;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] != '-') {
      name = argument;
      continue;
    }
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
    // These letters must stay the same as the ones that take a value in parse_command_line.
    // Otherwise a value such as the "5" of "-t 5" would be taken for the MIDI file.
    if (letter == 'c' || letter == 'g' || letter == 'n' || letter == 't') ++i;
  }
  return name;
}

// Opening `output` for writing would empty `input`: one file under both names.
bool is_same_file(const std::string& output, const std::string& input) {
  struct stat out {};
  struct stat in {};
  // A failing stat, as for an output that doesn't exist yet, counts as different files. Device and
  // inode are compared instead of the names, so "song.mid" and "./song.mid", or a link to it, are
  // found to be one file.
  return !input.empty() && ::stat(output.c_str(), &out) == 0 && ::stat(input.c_str(), &in) == 0 &&
         out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

}  // namespace

CommandLine::CommandLine(Engine& engine, std::FILE* console, std::FILE* keyboard)
    : engine_(engine), console_(console), keyboard_(keyboard) {}

void CommandLine::wait_for_line_feed() {
  // An int, not a char: EOF has to stay distinct from every byte value, or the loop could miss the
  // end of input.
  int c;
  do {
    c = std::fgetc(keyboard_);
  } while (c != '\n' && c != EOF);
}

void CommandLine::pause_for_return() {
  std::fputs("\n Press return to continue: ", console_);
  // The prompt ends without a line feed, so it could stay in the buffer while the program already
  // waits for the key.
  std::fflush(console_);
  std::fgetc(keyboard_);  // exactly one character, whatever it is; the end of input goes on
  std::fputs("\n", console_);
}

void CommandLine::print_usage(const char* program_name) {
  engine_.output().flush();
  std::fprintf(console_, "FRETWRIGHT v%s", program_version);
  std::fputs("\n", console_);
  std::fprintf(console_, "\nUsage: %s with flags:\n", program_name);
  std::fputs(
      "     -p -a -d -f -o -s -l -h -r -v \n"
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
      console_);
  pause_for_return();
  std::fputs(
      "-g <#>    Alternate guitar tunings (low to high):\n"
      "           0. E A D G B E (Standard)\n"
      "           1. D A D G B E (Drop D)\n"
      "           2. D G D G B D (Open G)\n"
      "           3. D A D G A D (D Modal)\n",
      console_);
  std::fflush(console_);
}

void CommandLine::fatal_error(const char* message) {
  // What the engine wrote so far comes first.
  engine_.output().flush();
  // An empty message prints nothing and just stops the run; usage_failure relies on this. The file
  // name line depends on how far parsing has come: in "-t 99 song.mid" the error comes before the
  // name is stored, so the line is left out.
  if (message != nullptr && message[0] != '\0') {
    std::string text = "\n";
    if (!midi_file_name_.empty()) text += "Requesting MIDI file '" + midi_file_name_ + "':\n";
    text += "ERROR: " + std::string(message) + "\n";
    std::fputs(text.c_str(), console_);
    // When the console itself fails, the message would be lost there.
    if (std::fflush(console_) != 0 || std::ferror(console_)) std::fputs(text.c_str(), stderr);
  }
  std::fflush(console_);
  engine_.stop_run();
}

int CommandLine::usage_failure(const char* program_name) {
  print_usage(program_name);
  fatal_error("");
  return exit_failure_status;
}

// Flags take effect in the order given: "-d -t 5" prints the transpose value, "-t 5 -d" doesn't.
// Case is ignored and just the letter after the dash counts, so "-pa" means "-p". A value has to
// be an argument of its own.
std::optional<int> CommandLine::parse_command_line(int argc, char** argv) {
  const char* program_name = argc > 0 ? argv[0] : "fretzdos";
  if (argc < 2) return usage_failure(program_name);

  ConversionSettings& settings = settings_;
  bool file_name_given = false;
  // Found ahead of the main loop because -n may stand before the MIDI file, and its output must be
  // compared with that file before it is opened.
  const std::string input = input_named(argc, argv);
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (argument[0] != '-') {
      midi_file_name_ = argument;
      file_name_given = true;
      continue;
    }
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(argument[1])));
    // Here `continue` goes on to the next argument, while `break` leaves the switch for the flags
    // that need a value.
    switch (letter) {
      case 'p': settings.print_tab = 0; continue;
      case 'a': settings.suggest_transpose = 1; continue;
      case 'd':
        settings.debug = 1;
        engine_.output().write("DEBUG: on.\n");
        continue;
      case 'f': settings.force_fit = 1; continue;
      case 'o': settings.override_errors = 1; continue;
      case 's': settings.show_special_line = 1; continue;
      case 'l': settings.show_channel_line = 1; continue;
      case 'h': settings.show_chord_line = 1; continue;
      case 'r': settings.raw_track_only = 1; continue;
      case 'v': settings.show_version = 1; continue;
      case 'w': settings.wait_for_return = 1; continue;
      case 'c':
      case 'g':
      case 'n':
      case 't': break;
      default: return usage_failure(program_name);
    }
    if (i + 1 >= argc) return usage_failure(program_name);
    // The value is taken whatever it looks like, so "-t -5" transposes by -5 and "-5" isn't read
    // as a flag.
    const char* value = argv[++i];
    if (letter == 'n') {
      // The MIDI file itself is never opened for writing (that would empty it): it fails as an unopenable one.
      std::FILE* file = is_same_file(value, input) ? nullptr : std::fopen(value, "wb");
      if (file == nullptr) {
        fatal_error(format_text("Can't write output midi file to '%s'.", value).c_str());
        return exit_failure_status;
      }
      std::string quoted(1, '\'');
      quoted.append(value).push_back('\'');
      engine_.output().open_file(file, true, quoted);
      continue;
    }
    const int number = read_number(value);
    if (letter == 'c') {
      // Limited before the cast, since 65546 would otherwise wrap to 10 and pass for a valid
      // count. The check for at least 10 uses the full number.
      settings.tab_line_count = static_cast<std::int16_t>(number > INT16_MAX   ? INT16_MAX
                                                          : number < INT16_MIN ? INT16_MIN
                                                                               : number);
      if (settings.debug) engine_.output().print("tab_line_count: %d\n", number);
      if (number < 10) {
        fatal_error("Mininum TAB/line count must be >= 10.");
        return exit_failure_status;
      }
    } else if (letter == 't') {
      if (settings.debug) engine_.output().print("Transpose value: %d\n", number);
      if (number < -40 || number > 40) {
        fatal_error("Transpose value must be between -40 and 40.");
        return exit_failure_status;
      }
      // The range check above has to come first: within -40 to 40 the value fits the 8-bit field.
      settings.transpose = static_cast<std::int8_t>(number);
    } else {
      if (number < 0 || number > 3) {
        fatal_error(format_text("Unknown tuning '%d'.", number).c_str());
        return exit_failure_status;
      }
      settings.tuning = static_cast<std::int16_t>(number);
    }
  }
  // Checked after the loop because the file name may stand anywhere among the flags, and -v needs
  // none.
  if (!file_name_given && !settings.show_version) {
    print_usage(program_name);
    fatal_error("Need to provide a source MIDI filename.");
    return exit_failure_status;
  }
  return std::nullopt;
}

}  // namespace fretwright::cli
