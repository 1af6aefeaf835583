#pragma once
// The conversion options shared by `fretwright convert`, `analyse` and
// `batch`: each command walks its arguments and hands every one to
// parse_convert_option first.
#include <string>
#include <string_view>
#include <vector>

#include "convert.h"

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

// The lines of help for these options, for every command's --help.
std::string_view convert_options_usage();

}  // namespace fretwright::program
