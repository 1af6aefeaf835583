// fretwright convert [options] FILE.mid -o OUT
#include <sys/stat.h>

#include <cstdio>
#include <new>

#include "fretwright/commands.h"
#include "fretwright/convert_options.h"
#include "fretwright/output_file.h"
#include "fretwright/thread_count.h"
#include "score/formats/json_writer.h"
#include "score/formats/page/page_assets.h"
#include "score/text_encoding.h"

namespace fretwright::program {

namespace {

// Both names lead (through any links) to one file.
bool same_file(const std::string& a, const std::string& b) {
  // Device and inode together identify a file. If either name cannot be examined, as with an
  // output that does not exist yet, the answer is false.
  struct stat first {};
  struct stat second {};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

constexpr const char* convert_usage =
    "Usage: fretwright convert [options] FILE.mid -o OUT\n"
    "Reads FILE.mid, fingers every guitar part and writes them to OUT; -o - writes to standard\n"
    "output. The format follows OUT's suffix (.musicxml or .xml, .atex, .txt, .json, .gp5,\n"
    ".html or .htm) unless --format names it. The first 20 warnings about the file go to\n"
    "standard error; a JSON document holds them all. A web page (html) carries its renderer\n"
    "and opens from disk in a browser with no network.\n"
    "\n"
    "  -o, --output OUT  where to write (required)\n"
    "  -q, --quiet       no warnings on standard error\n"
    "  -j, --threads N   parts fingered at once (default: the number of cores)\n"
    "\n";

// What the command line of one conversion asks for.
struct ConvertRequest {
  CommandOptions options;
  std::string input;
  std::string output;
  bool have_output = false;
  bool quiet = false;
  // 0 means that no number was given; check_request then puts the usable cores in its place.
  int threads = 0;
};

// The value of -j N, -jN, --threads N or --threads=N, or the usage error.
std::optional<int> read_threads(const std::vector<std::string>& args, std::size_t& i, int& threads) {
  // Stays bound to the option itself when i moves on to the value, so the error can still name the
  // spelling used.
  const std::string& arg = args[i];
  std::string value;
  if (arg == "-j" || arg == "--threads") {
    if (i + 1 >= args.size()) return usage_error("convert", arg + " needs a number of threads");
    // Moving i past the value keeps the walk from taking the number for another argument.
    value = args[++i];
  } else {
    // Skips "-j" (2 characters) or "--threads=" (10), told apart by the second character: "-j4"
    // and "--threads=4" both leave "4".
    value = arg.substr(arg[1] == 'j' ? 2 : 10);
  }
  if (!parse_thread_count(value, threads))
    return usage_error("convert",
                       "bad value \"" + value + "\" for --threads (1 to " + std::to_string(max_threads) + ")");
  return std::nullopt;
}

// Reads the arguments into `request`; a status to end with when they say to stop (help, an error).
std::optional<int> read_arguments(const std::vector<std::string>& args, ConvertRequest& request) {
  const ArgumentStep operand = [&](std::size_t& i) -> std::optional<int> {
    // A name already stored means this is a second operand, which is refused rather than replacing
    // the first.
    if (!request.input.empty())
      return usage_error("convert", "one MIDI file at a time (\"" + request.input + "\" and \"" + args[i] + "\")");
    request.input = args[i];
    return std::nullopt;
  };
  const ArgumentStep own_option = [&](std::size_t& i) -> std::optional<int> {
    const std::string& arg = args[i];
    if (arg == "-o" || arg == "--output") {
      if (i + 1 >= args.size()) return usage_error("convert", arg + " needs a file name (or - for standard output)");
      // Takes the next argument whatever it looks like, which is how a lone "-" gets through. When
      // the option is repeated, the last one counts.
      request.output = args[++i];
      request.have_output = true;
    } else if (arg.rfind("--output=", 0) == 0) {
      // "--output=" with nothing behind it leaves an empty name, which check_request refuses.
      request.output = arg.substr(9);
      request.have_output = true;
    } else if (arg == "-q" || arg == "--quiet") {
      request.quiet = true;
    } else if (arg == "-j" || arg == "--threads" || arg.rfind("--threads=", 0) == 0 ||
               (arg.size() > 2 && arg.rfind("-j", 0) == 0)) {
      // Passes i on by reference, as the value may be the next argument.
      return read_threads(args, i, request.threads);
    } else {
      return usage_error("convert", "unknown option \"" + arg + "\"");
    }
    return std::nullopt;
  };
  // Holds the status to return when the walk stops early; the help and read cases do not use it.
  int status_to_end = status_ok;
  switch (walk_arguments(args, "convert", request.options, operand, own_option, status_to_end)) {
    case ArgumentsEnd::help:
      std::fputs(convert_usage, stdout);
      // Printed as a C string, so the text behind data() must end in a NUL.
      std::fputs(convert_options_usage().data(), stdout);
      return status_ok;
    case ArgumentsEnd::stopped: return status_to_end;
    case ArgumentsEnd::read: break;
  }
  return std::nullopt;
}

// Completes the request (the format from the output's name) and refuses what cannot be done.
std::optional<int> check_request(ConvertRequest& request) {
  const std::string& input = request.input;
  const std::string& output = request.output;
  score::ConvertOptions& convert = request.options.convert;
  if (input.empty()) return usage_error("convert", "no MIDI file given");
  if (!request.have_output || output.empty())
    return usage_error("convert", "no output given (-o OUT, or -o - for standard output)");
  // A format named on the command line wins, and the output's suffix is then not looked at.
  if (!request.options.format_given) {
    const auto format = score::format_for_path(output);
    if (!format && output != "-")
      return usage_error("convert", "cannot tell the format from \"" + output + "\"; name it with --format");
    // Only standard output gets here without a known format, and it falls back to JSON.
    convert.format = format.value_or(score::Format::json);
  }
  // Checked here, before the file is fingered, so that a page which cannot be made costs no work.
  if (convert.format == score::Format::html && score::page_assets() == nullptr) {
    std::fprintf(stderr, "fretwright: %s\n", std::string(score::page_assets_missing()).c_str());
    return status_failed;
  }
  // Must come before anything is written, since the output would replace the input. "-" is left
  // out because it means standard output and not a file of that name.
  if (output != "-" && same_file(input, output)) {
    std::fprintf(stderr, "fretwright: %s is the input file %s; it is left as it is\n", output.c_str(), input.c_str());
    return status_failed;
  }
  convert.threads = request.threads > 0 ? request.threads : usable_cores();
  return std::nullopt;
}

// A few warnings on the terminal; a JSON document holds them all.
void show_warnings(const std::string& input, const std::vector<std::string>& warnings) {
  constexpr std::size_t shown = 20;
  // 50 warnings print 20 lines and then "30 more warnings"; exactly 20 print no closing line.
  for (std::size_t i = 0; i < warnings.size() && i < shown; ++i)
    std::fprintf(stderr, "%s: warning: %s\n", input.c_str(), score::text_to_utf8(warnings[i]).c_str());
  if (warnings.size() > shown) std::fprintf(stderr, "%s: %zu more warnings\n", input.c_str(), warnings.size() - shown);
}

// Writes the document piece by piece as it is made: a long score's is never held whole.
int write_document_out(const ConvertRequest& request, const score::FingeredScore& score) {
  const score::ConvertOptions& convert = request.options.convert;
  std::string error;
  // Two flags tell apart the ways to fail: a piece the output would not take is explained by
  // `error`, while a writer that stops by itself leaves no reason there and needs its own message.
  bool refused = false;        // the output refused a piece
  bool writer_failed = false;  // the writer gave up on its own
  const bool written = write_output(
      request.output,
      [&](const ByteSink& sink) {
        bool made = false;
        try {
          // The comma expression records the refusal and still yields false, which tells the
          // writer that the piece was not taken.
          made = score::write_document(score, convert.format, convert.layout,
                                       [&](std::string_view bytes) { return sink(bytes) || (refused = true, false); });
        } catch (const std::bad_alloc&) {}
        // Stays false when the output refused a piece, even though the writer then fails too, so
        // the output's own error is the one shown.
        writer_failed = !made && !refused;
        // Tells write_output whether the document is complete.
        return made;
      },
      error);
  if (written) return status_ok;
  // Also covers an output that failed without the writer having run, as the flag is then still
  // false.
  if (!writer_failed) {
    std::fprintf(stderr, "fretwright: %s\n", error.c_str());
  } else {
    const bool xml = convert.format == score::Format::musicxml;
    std::fprintf(stderr, "fretwright: %s: out of memory writing the %s document%s\n", request.input.c_str(),
                 std::string(score::format_info(convert.format).name).c_str(),
                 xml ? " (or libxml2 could not be loaded)" : "");
  }
  return status_failed;
}

}  // namespace

int run_convert(const std::vector<std::string>& args) {
  ConvertRequest request;
  // Both steps return a status only when the command is to end here; an empty result means going
  // on. The arguments must be read first, since check_request fills in what they left open.
  if (const std::optional<int> end = read_arguments(args, request)) return *end;
  if (const std::optional<int> end = check_request(request)) return *end;
  const score::ConvertResult result = score::finger_file(request.input, request.options.convert);
  if (!result.status) {
    std::fprintf(stderr, "fretwright: %s%s\n", result.status.message().c_str(),
                 std::string(max_input_hint(request.input, request.options.convert)).c_str());
    return status_failed;
  }
  // Shown before the document is written, so they appear even when the output then fails.
  if (!request.quiet) show_warnings(request.input, result.score.warnings);
  return write_document_out(request, result.score);
}

}  // namespace fretwright::program
