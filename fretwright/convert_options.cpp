/*
 * Reads command-line arguments into a CommandOptions and words the error for a bad value.
 * walk_arguments steps through the list and offers what looks like an option to
 * parse_convert_option, which splits name from value and passes both to set_option. From there a
 * numeric option goes through the number_options table and the others through set_word_option.
 * Settings are written as they are read, so a repeated option overrides its earlier value, and
 * those read before a failure stay set.
 */
#include "fretwright/convert_options.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string>

#include "fretwright/commands.h"
#include "score/instrument.h"

namespace fretwright::program {

namespace {

// Accepts a whole decimal number from low to high, both included. from_chars takes no plus sign,
// so a leading one is stepped over first. Trailing characters, an empty text and a number too
// large for int are refused. `value` is written only on success, so a caller can pass a live
// setting.
bool parse_int(std::string_view text, int low, int high, int& value) {
  int parsed = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (!text.empty() && text[0] == '+') ++first;
  const auto result = std::from_chars(first, last, parsed);
  if (result.ec != std::errc{} || result.ptr != last || first == last) return false;
  if (parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// "1,3,5-7" -> 1 3 5 6 7.
bool parse_track_list(std::string_view text, std::vector<int>& tracks) {
  // Cleared first, so a second --tracks replaces the list of the first; after a failure the items
  // read so far remain in it.
  tracks.clear();
  std::size_t i = 0;
  // Runs once more when i equals the size, so an empty text or a trailing comma yields an empty
  // item, which parse_int refuses. For "1,3" i goes 0, 2, 4 and the loop ends, 4 being past the
  // size of 3.
  while (i <= text.size()) {
    std::size_t end = text.find(',', i);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(i, end - i);
    // In a range `from` is the lower bound for `to`, so "5-7" passes and "7-5" is refused.
    const std::size_t dash = item.find('-');
    int from = 0;
    int to = 0;
    if (dash == std::string_view::npos) {
      if (!parse_int(item, 1, 65536, from)) return false;
      to = from;
    } else if (!parse_int(item.substr(0, dash), 1, 65536, from) || !parse_int(item.substr(dash + 1), from, 65536, to)) {
      return false;
    }
    // Checked before appending, so repeated wide ranges cannot pile up: after "1-65536" a second
    // one gives 65536 + 65535 and is refused. Duplicates below the limit are kept.
    if (tracks.size() + static_cast<std::size_t>(to - from) > 65536) return false;
    for (int t = from; t <= to; ++t) tracks.push_back(t);
    i = end + 1;
  }
  return !tracks.empty();
}

bool parse_quantize(std::string_view text, int& grid) {
  if (text == "none") {
    grid = 0;
    return true;
  }
  if (text == "auto") {
    // The default of FormatOptions, so auto undoes an earlier --quantize.
    grid = score::FormatOptions{}.quantize;
    return true;
  }
  int value = 0;
  // A power of two shares no bit with the number below it: 16 & 15 is 0, while 12 & 11 is 8 and is
  // refused.
  if (!parse_int(text, 1, 128, value) || (value & (value - 1)) != 0) return false;
  grid = value;
  return true;
}

// The options given as a number in a range, and what the range means.
struct NumberOption {
  std::string_view name;
  int low;
  int high;
  // Returns a reference into the ConvertOptions passed in, so the parsed number lands there
  // directly. Lambdas without captures convert to this plain pointer, which lets the table be
  // constexpr.
  int& (*field)(score::ConvertOptions&);
  std::string_view expected;
};

// Bounds are inclusive. The texts spell them out by hand, so a changed bound needs its text here
// and in convert_options_usage changed too.
constexpr NumberOption number_options[] = {
    {"--width", 20, 10000, [](score::ConvertOptions& c) -> int& { return c.layout.width; },
     "characters a line, 20 to 10000"},
    {"--capo", 0, score::max_frets, [](score::ConvertOptions& c) -> int& { return c.capo; }, "a fret from 0 to 24"},
    {"--frets", 0, score::max_frets, [](score::ConvertOptions& c) -> int& { return c.frets; }, "0 to 24"},
    {"--span", 1, 12, [](score::ConvertOptions& c) -> int& { return c.span; },
     "frets between the lowest and highest fretted note of a chord, 1 to 12"},
    {"--transpose", -48, 48, [](score::ConvertOptions& c) -> int& { return c.transpose; }, "semitones, -48 to 48"},
};

// Each name here needs a branch in set_word_option: without one its value would be accepted and
// dropped, since that function ends by returning true. A name in neither table is left to the
// command's own options.
constexpr std::string_view word_options[] = {"--format", "--quantize", "--fingering", "--tuning",
                                             "--fit",    "--tracks",   "--max-input"};

// The largest --max-input, in MiB: a file's notes take some ten times its size in memory.
constexpr int max_input_mib = 1024;

// Points into the static table, so the result stays valid; null means the option is not a numeric
// one.
const NumberOption* number_option(std::string_view name) {
  for (const NumberOption& option : number_options) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

bool takes_value(std::string_view name) {
  return number_option(name) != nullptr ||
         std::find(std::begin(word_options), std::end(word_options), name) != std::end(word_options);
}

std::optional<score::Strategy> strategy_named(std::string_view value) {
  if (value == "optimal") return score::Strategy::optimal;
  if (value == "nearest") return score::Strategy::nearest;
  if (value == "lowest") return score::Strategy::lowest;
  return std::nullopt;
}

std::optional<score::Fit> fit_named(std::string_view value) {
  if (value == "auto") return score::Fit::automatic;
  if (value == "none") return score::Fit::none;
  return std::nullopt;
}

// Sets the option of a word value; on a bad one `expected` says what it takes
// (empty when `error` says it all).
bool set_word_option(std::string_view name, std::string_view value, CommandOptions& options, std::string& expected,
                     std::string& error) {
  score::ConvertOptions& convert = options.convert;
  if (name == "--format") {
    const auto format = score::format_for_name(value);
    expected = score::format_names();
    if (!format) return false;
    convert.format = *format;
    // Records that the user chose the format, so the output's suffix no longer decides it.
    options.format_given = true;
  } else if (name == "--quantize") {
    expected = "auto, 16, 8, 32 or another power of two up to 128, or none";
    return parse_quantize(value, convert.layout.quantize);
  } else if (name == "--fingering") {
    const auto strategy = strategy_named(value);
    expected = "optimal, nearest or lowest";
    if (!strategy) return false;
    convert.fingering = *strategy;
  } else if (name == "--tuning") {
    // Only receives the parsed strings and is then dropped: parse_tuning is called to check the
    // value, and the text itself is stored. The automatic tuning skips the check.
    std::vector<std::uint8_t> open;
    if (const score::Status parsed = value == score::auto_tuning ? score::Status() : score::parse_tuning(value, open);
        !parsed) {
      error = "bad value for --tuning: " + parsed.message();
      return false;
    }
    convert.tuning = std::string(value);
  } else if (name == "--fit") {
    const auto fit = fit_named(value);
    expected = "auto or none; --transpose N shifts by N semitones";
    if (!fit) return false;
    convert.fit = *fit;
  } else if (name == "--tracks") {
    expected = "track numbers from 1, such as 2 or 1,3,5-7";
    return parse_track_list(value, convert.tracks);
  } else if (name == "--max-input") {
    expected = "MiB, 1 to " + std::to_string(max_input_mib);
    int mib = 0;
    if (!parse_int(value, 1, max_input_mib, mib)) return false;
    // Shifting by 20 turns MiB into bytes: 16 becomes 16777216, and the largest value, 1024,
    // becomes 2 to the power 30.
    convert.max_file_bytes = static_cast<std::size_t>(mib) << 20;
  }
  return true;
}

// Sets option `name` to `value`; false with `error` saying why the value is bad.
bool set_option(std::string_view name, std::string_view value, CommandOptions& options, std::string& error) {
  std::string expected;
  std::string reason;
  bool good = false;
  if (const NumberOption* number = number_option(name)) {
    expected = std::string(number->expected);
    good = parse_int(value, number->low, number->high, number->field(options.convert));
    // A given shift replaces the automatic fit. --fit writes the same field, so whichever of the
    // two comes last decides it.
    if (good && name == "--transpose") options.convert.fit = score::Fit::transpose;
  } else {
    good = set_word_option(name, value, options, expected, reason);
  }
  if (good) return true;
  // A reason from set_word_option stands as it is; otherwise the message is built from the value,
  // the name and what the option expects.
  error = !reason.empty() ? reason
                          : "bad value \"" + std::string(value) + "\" for " + std::string(name) + " (" +
                                std::string(expected) + ")";
  return false;
}

}  // namespace

int parse_convert_option(const std::vector<std::string>& args, std::size_t index, CommandOptions& options,
                         std::string& error) {
  const std::string_view arg = args[index];
  // Short options, a bare "--" and operands are not for this function.
  if (arg.size() < 3 || arg.substr(0, 2) != "--") return 0;
  // Splits at the first "=", so a value may contain more of them. Without one, substr up to npos
  // gives the whole argument as the name.
  const std::size_t equals = arg.find('=');
  const std::string_view name = arg.substr(0, equals);
  if (name == "--no-merge") {
    if (equals != std::string_view::npos) {
      error = "--no-merge takes no value";
      return -1;
    }
    options.convert.merge_voices = false;
    return 1;
  }
  if (name == "--tab-rhythm") {
    if (equals != std::string_view::npos) {
      error = "--tab-rhythm takes no value";
      return -1;
    }
    options.convert.layout.tab_rhythm = true;
    return 1;
  }
  if (!takes_value(name)) return 0;
  if (equals != std::string_view::npos) return set_option(name, arg.substr(equals + 1), options, error) ? 1 : -1;
  if (index + 1 >= args.size()) {
    error = std::string(name) + " needs a value";
    return -1;
  }
  // The next argument is taken even when it starts with "-", which is what makes "--transpose -5"
  // work.
  return set_option(name, args[index + 1], options, error) ? 2 : -1;
}

// The hint needs a regular file whose size is over the limit; a failed stat, a folder or a pipe
// gives the empty text.
std::string_view max_input_hint(const std::string& input, const score::ConvertOptions& convert) {
  struct stat info {};
  const bool larger = ::stat(input.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                      static_cast<unsigned long long>(info.st_size) > convert.max_file_bytes;
  return larger ? " (--max-input MB reads larger ones)" : "";
}

// Must stay one string literal: main passes data() to fputs, which relies on the terminating zero.
std::string_view convert_options_usage() {
  return "Conversion options:\n"
         "  --format F        musicxml, alphatex, text, json, gp5 (Guitar Pro 5) or html (default:\n"
         "                    from the output's suffix .musicxml/.xml, .atex, .txt, .json, .gp5,\n"
         "                    .html/.htm)\n"
         "  --fingering S     optimal (default): the least hand travel, stretch and height within\n"
         "                    the limits; nearest: each note on the free string nearest the hand;\n"
         "                    lowest: each note on the free string with the lowest fret\n"
         "  --tuning T        standard (default), drop-d, open-g, d-modal, dadgad, open-d, open-e,\n"
         "                    half-down, seven-string, bass, bass-five, or 4 to 8 note names from\n"
         "                    the lowest string, such as \"D2 A2 D3 G3 B3 E4\" (concert pitch);\n"
         "                    auto: the six-string preset that holds most of the notes\n"
         "  --frets N         frets of the instrument, 0 to 24 (default 24)\n"
         "  --capo N          capo at fret N (default 0); frets are counted from the capo\n"
         "  --span N          most frets between the lowest and highest fretted note of a chord,\n"
         "                    1 to 12 (default 4)\n"
         "  --fit auto|none   auto (default): shift all parts by the whole octaves that put most\n"
         "                    notes on the instrument, the shift nearest 0 among equals; none: no\n"
         "                    shift. Notes still off the instrument are folded by octaves and\n"
         "                    reported one by one\n"
         "  --transpose N     shift every part by N semitones (-48 to 48) instead\n"
         "  --tracks LIST     only these tracks, counted from 1: 2 or 1,3,5-7\n"
         "  --no-merge        keep voice tracks (\"Guitar:upper\", \"Guitar:lower\") as parts of their own\n"
         "  --quantize G      notation grid: auto (default) gives each beat the simplest grid that\n"
         "                    explains its onsets, down to 32nds, triplets and sextuplets; 16, 8, 64\n"
         "                    set the finest value; none keeps the file's ticks\n"
         "  --tab-rhythm      stems, beams and rests on the TAB staff too, and alphaTex with tab only\n"
         "  --width N         characters a line of text tab (default 80)\n"
         "  --max-input MB    read MIDI files of up to MB MiB, 1 to 1024 (default 16)\n";
}

ArgumentsEnd walk_arguments(const std::vector<std::string>& args, const std::string& command, CommandOptions& options,
                            const ArgumentStep& operand, const ArgumentStep& own_option, int& status) {
  bool only_operands = false;  // after "--" every argument is an operand
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    std::optional<int> stop;
    // The test for an empty argument comes before the look at its first character. A lone "-"
    // counts as an operand, not an option.
    if (only_operands || arg == "-" || arg.empty() || arg[0] != '-') {
      stop = operand(i);
    } else if (arg == "--") {
      only_operands = true;
    } else if (arg == "--help" || arg == "-h") {
      // Ends the walk at once, leaving `status` unset and later arguments unread; a bad option
      // before it has already stopped the walk.
      return ArgumentsEnd::help;
    } else {
      std::string error;
      const int taken = parse_convert_option(args, i, options, error);
      if (taken < 0) {
        stop = usage_error(command, error);
      } else if (taken > 0) {
        // The loop's own ++i covers the first argument taken, so 2 taken adds 1 here and 1 there,
        // while 1 taken adds nothing here.
        i += static_cast<std::size_t>(taken) - 1;
      } else {
        // Gets `i` itself by reference, so stepping it past a value makes the loop skip that
        // value.
        stop = own_option(i);
      }
    }
    if (stop) {
      status = *stop;
      return ArgumentsEnd::stopped;
    }
  }
  return ArgumentsEnd::read;
}

}  // namespace fretwright::program
