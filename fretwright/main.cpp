// fretwright: MIDI files to guitar parts a hand can play.
#include <malloc.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fretwright/commands.h"
#include "fretwright/convert_options.h"

namespace {

constexpr const char* main_usage =
    "Usage: fretwright COMMAND [options] ...\n"
    "Turns Standard MIDI Files into guitar parts a hand can play.\n"
    "\n"
    "Commands:\n"
    "  convert [options] FILE.mid -o OUT   write the fingered score (MusicXML, alphaTex, text tab or JSON)\n"
    "  analyse [options] FILE.mid...       print the playability of each fingering strategy side by side\n"
    "  batch [options] SOURCE... --out DIR convert whole folders of MIDI files, several at a time\n"
    "\n"
    "  fretwright COMMAND --help           explains a command and its options\n"
    "  fretwright --version                prints the version\n"
    "\n";

}  // namespace

namespace {

int run_command(std::vector<std::string>& args) {
  using namespace fretwright::program;
  if (args.empty()) {
    std::fputs(main_usage, stderr);
    return status_usage;
  }
  const std::string command = args.front();
  args.erase(args.begin());
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(main_usage, stdout);
    std::fputs(convert_options_usage().data(), stdout);
    return status_ok;
  }
  if (command == "--version") {
    std::puts("fretwright " FRETWRIGHT_VERSION);
    return status_ok;
  }
  if (command == "convert") return run_convert(args);
  if (command == "analyse" || command == "analyze") return run_analyse(args);
  if (command == "batch") return run_batch(args);
  return usage_error("", "unknown command \"" + command + "\"");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace fretwright::program;
  // The large buffers of a long file (notes, sort buffers, the document) are taken from the heap
  // and kept there when freed, so each is reused rather than mapped and zeroed page by page anew.
  mallopt(M_MMAP_THRESHOLD, 1 << 30);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  std::vector<std::string> args(argv + 1, argv + argc);
  const int status = run_command(args);
  // Help, tables and version go through standard output's buffer: a full disk shows here.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "fretwright: cannot write standard output: %s\n", std::strerror(errno));
    return status == status_ok ? status_failed : status;
  }
  return status;
}
