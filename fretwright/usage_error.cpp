#include <cstdio>

#include "fretwright/commands.h"

namespace fretwright::program {

int usage_error(const std::string& command, const std::string& message) {
  const std::string who = command.empty() ? "fretwright" : "fretwright " + command;
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", who.c_str(), message.c_str(), who.c_str());
  return status_usage;
}

}  // namespace fretwright::program
