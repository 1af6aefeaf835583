#pragma once
// Which files a batch converts and where each output goes, below the output
// folder. Paths come from outside (arguments, a list on standard input): they
// are only ever used as paths, and no output path leaves the output folder.
#include <filesystem>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace fretwright::batch {

struct BatchItem {
  std::filesystem::path input;
  std::filesystem::path output;  // relative to the output folder; empty when `error` says why
  std::string error;
};

struct SourceOptions {
  std::string_view suffix = ".musicxml";  // of the outputs
  bool null_separated = false;            // the list on standard input: NUL-separated, as `find -print0` writes
};

// Files named (as arguments or in the list) are taken whatever their suffix;
// folders are walked recursively for .mid, .midi and .kar files (any case),
// not following links to folders. "-" reads a list of paths, one a line, from
// `list`. Outputs mirror the folders:
//  - below a folder named as an argument, the path under that folder;
//  - a file named as an argument, its name;
//  - a relative path in the list that stays inside the current folder, that
//    path; every other listed path (absolute, or climbing out with ".."),
//    the path below the deepest folder that all such paths share.
// The suffix is replaced by the outputs' suffix; where two inputs would meet
// in one output, the later (in path order) keeps its own suffix before it.
// Sorted by input path; a file named more than once (by other paths, links)
// comes once. A source that cannot be read, and every folder below one that
// cannot be read, becomes an item with an error.
std::vector<BatchItem> collect_sources(const std::vector<std::string>& sources, std::istream& list,
                                       const SourceOptions& options);

// True for a relative path with no "..", "." or root in it.
bool stays_inside(const std::filesystem::path& relative);

bool is_midi_name(const std::filesystem::path& path);

}  // namespace fretwright::batch
