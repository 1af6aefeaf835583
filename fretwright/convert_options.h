#pragma once
// The conversion options shared by `fretwright convert`, `analyse` and
// `batch`: each command walks its arguments and hands every one to
// parse_convert_option first.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "score/convert.h"

namespace fretwright::program {

struct CommandOptions {
  score::ConvertOptions convert;
  bool format_given = false;  // --format was named (else the output's suffix decides)
};

// Reads the option at args[index] and its value (as the next argument or
// after "="). Returns how many arguments it took (1 or 2), 0 when args[index]
// is no conversion option, -1 on a bad value with `error` saying why.
int parse_convert_option(const std::vector<std::string>& args, std::size_t index, CommandOptions& options,
                         std::string& error);

// How a walk over a command's arguments ended.
enum class ArgumentsEnd { read, help, stopped };

// A command's own part of the walk; nothing to go on, a status to stop with.
using ArgumentStep = std::function<std::optional<int>(std::size_t& index)>;

// Walks a command's arguments: after "--", and for "-", "" and anything not
// starting with "-", `operand` takes the argument; "--help" and "-h" end the
// walk with `help`; the conversion options land in `options` (a bad value is
// a usage error of `command`); every other argument goes to `own_option`,
// which may step `index` past a value of its own. On `stopped`, `status`
// holds the status to end with.
ArgumentsEnd walk_arguments(const std::vector<std::string>& args, const std::string& command, CommandOptions& options,
                            const ArgumentStep& operand, const ArgumentStep& own_option, int& status);

// What to add to the failure of a conversion of `input`: how to read it when
// it is a file larger than `convert` reads, else nothing.
std::string_view max_input_hint(const std::string& input, const score::ConvertOptions& convert);

// The lines of help for these options, for every command's --help.
std::string_view convert_options_usage();

}  // namespace fretwright::program
