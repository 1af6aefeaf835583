#include <cstdio>

#include "fretwright/commands.h"

namespace fretwright::program {

int usage_error(const std::string& command, const std::string& message) {
  // Appended rather than "fretwright " + command, which GCC 12 at -O3 warns of as an overlapping copy.
  std::string who = "fretwright";
  if (!command.empty()) who.append(" ").append(command);
  std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", who.c_str(), message.c_str(), who.c_str());
  return status_usage;
}

}  // namespace fretwright::program
