/*
 * Turns the named files, folders and listed paths into a sorted list of items, each with an output
 * path or an error. add_source first gathers everything into Found records, with place_listed
 * settling where listed paths belong. Only when all are known can collect_sources work out the
 * root shared by the paths from outside the current folder. It then sorts, drops repeats and hands
 * out output names, so which input gets the plain name depends on the sort order and not on the
 * order given.
 */
#include "fretwright/batch_sources.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <system_error>
#include <utility>

namespace fretwright::batch {
namespace fs = std::filesystem;
namespace {

// A file found, and how its output is to be placed.
struct Found {
  fs::path input;
  fs::path mirrored;               // relative to the output folder, before the suffix changes
  bool below_common_root = false;  // `mirrored` is still absolute: placed below the shared root later
  std::string error;
};

std::string describe(const std::error_code& error) { return error.message(); }

// Every folder below `folder` that cannot be read is an item with its error,
// so that nothing is passed over unseen. Links to folders are not followed.
void walk_folder(const fs::path& folder, std::vector<Found>& found, bool listed) {
  // A stack of folders still to read takes the place of recursion, so deep trees do not use up the
  // call stack.
  std::vector<fs::path> pending = {folder};
  while (!pending.empty()) {
    const fs::path here = std::move(pending.back());
    pending.pop_back();
    std::error_code error;
    fs::directory_iterator it(here, error);
    for (const fs::directory_iterator end; !error && it != end; it.increment(error)) {
      std::error_code type_error;
      // symlink_status does not follow links, so a link to a folder is not descended into and
      // cannot cause a loop. The is_regular_file test below does follow them, so a link to a MIDI
      // file is taken.
      const fs::file_status status = it->symlink_status(type_error);
      if (fs::is_directory(status)) {
        pending.push_back(it->path());
        continue;
      }
      if (!is_midi_name(it->path()) || !it->is_regular_file(type_error)) continue;
      Found file{it->path(), {}, false, {}};
      file.mirrored = listed ? it->path() : it->path().lexically_relative(folder);  // listed: placed later
      found.push_back(std::move(file));
    }
    // Reached when the folder cannot be opened or when reading it breaks off; files found before
    // that stay in the list.
    if (error) found.push_back({here, {}, false, "cannot read folder: " + describe(error)});
  }
}

// Listed paths that stay inside the current folder keep their place.
void place_listed(Found& file) {
  // Normalizing first lets "songs/../a.mid" count as "a.mid", while "../a.mid" still climbs out
  // and goes on to the absolute form.
  const fs::path normal = file.mirrored.lexically_normal();
  if (normal.is_relative() && stays_inside(normal)) {
    file.mirrored = normal;
    return;
  }
  std::error_code error;
  const fs::path absolute = fs::absolute(file.mirrored, error);
  if (error) {
    file.error = "cannot place output: " + describe(error);
    return;
  }
  file.mirrored = absolute.lexically_normal();
  file.below_common_root = true;
}

void add_source(const fs::path& source, bool listed, std::vector<Found>& found) {
  std::error_code error;
  const fs::file_status status = fs::status(source, error);
  // Tested before the error code, which may be set for a missing path too, so that the plainer
  // message wins.
  if (status.type() == fs::file_type::not_found) {
    found.push_back({source, {}, false, "no such file or folder"});
    return;
  }
  if (error) {
    found.push_back({source, {}, false, "cannot read: " + describe(error)});
    return;
  }
  // Marks where this source's records begin, so that only they are placed below and not those of
  // earlier sources.
  const std::size_t first = found.size();
  if (fs::is_directory(status)) {
    walk_folder(source, found, listed);
  } else {
    // An argument "x/y/a.mid" is placed as "a.mid"; a listed one keeps its whole path for
    // place_listed.
    found.push_back({source, listed ? source : source.filename(), false, {}});
  }
  if (listed) {
    for (std::size_t i = first; i < found.size(); ++i) {
      if (found[i].error.empty()) place_listed(found[i]);
    }
  }
}

std::vector<fs::path> read_list(std::istream& list, bool null_separated) {
  std::vector<fs::path> paths;
  const char separator = null_separated ? '\0' : '\n';
  for (std::string line; std::getline(list, line, separator);) {
    // Lists with CR LF line ends work too. In a NUL-separated list a carriage return may belong to
    // the name and stays.
    if (!null_separated && !line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) paths.emplace_back(line);
  }
  return paths;
}

// Compares whole path components: "/m/rock" and "/m/rob" share "/m", not "/m/ro".
fs::path common_folder(const fs::path& a, const fs::path& b) {
  fs::path shared;
  for (auto i = a.begin(), j = b.begin(); i != a.end() && j != b.end() && *i == *j; ++i, ++j) shared /= *i;
  return shared;
}

}  // namespace

bool is_midi_name(const fs::path& path) {
  std::string extension = path.extension().string();
  // Lowers ASCII letters only, so the result does not depend on the locale.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
  return extension == ".mid" || extension == ".midi" || extension == ".kar";
}

bool stays_inside(const fs::path& relative) {
  if (relative.empty() || relative.has_root_path()) return false;
  for (const fs::path& part : relative) {
    // A trailing slash shows up as an empty last part, so "a/" is refused as well.
    if (part.empty() || part == ".." || part == ".") return false;
  }
  return true;
}

std::vector<BatchItem> collect_sources(const std::vector<std::string>& sources, std::istream& list,
                                       const SourceOptions& options) {
  std::vector<Found> found;
  bool list_read = false;
  for (const std::string& source : sources) {
    if (source == "-") {
      // The first "-" has read the stream to its end, so a second one adds nothing.
      if (list_read) continue;
      list_read = true;
      for (const fs::path& path : read_list(list, options.null_separated)) add_source(path, true, found);
    } else {
      add_source(source, false, found);
    }
  }

  bool any_root = false;
  fs::path root;
  for (const Found& file : found) {
    if (!file.below_common_root) continue;
    // Starts from the first file's folder and only shrinks: "/m/rock/a.mid" and "/m/jazz/b.mid"
    // give "/m", and the first is then placed as "rock/a.mid".
    root = any_root ? common_folder(root, file.mirrored.parent_path()) : file.mirrored.parent_path();
    any_root = true;
  }

  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.input < b.input; });
  std::vector<BatchItem> items;
  std::set<fs::path> outputs;
  // One file named twice (two/a.mid and ./two/a.mid, a link, a hard link) is converted once.
  std::set<std::pair<dev_t, ino_t>> files_seen;
  for (std::size_t i = 0; i < found.size(); ++i) {
    Found& file = found[i];
    // Repeats stand side by side after the sort. This also drops repeated errors, which the check
    // by device and inode below leaves out.
    if (i > 0 && file.input == found[i - 1].input && file.error == found[i - 1].error) continue;
    struct stat info {};
    if (file.error.empty() && ::stat(file.input.c_str(), &info) == 0 &&
        !files_seen.insert({info.st_dev, info.st_ino}).second) {
      continue;
    }
    BatchItem item{file.input, {}, file.error};
    if (item.error.empty()) {
      const fs::path mirrored = file.below_common_root ? file.mirrored.lexically_relative(root) : file.mirrored;
      if (!stays_inside(mirrored)) {
        item.error = "no place for its output inside the output folder";
      } else {
        fs::path output = mirrored;
        output.replace_extension(options.suffix);
        // With "a.kar" and "a.mid", the first gets "a.musicxml" and the second "a.mid.musicxml".
        // If that is taken too, the item becomes an error rather than overwriting.
        if (outputs.count(output)) output = fs::path(mirrored) += options.suffix;
        if (outputs.count(output)) {
          item.error = "another input has the same output " + output.string();
        } else {
          outputs.insert(output);
          item.output = output;
        }
      }
    }
    items.push_back(std::move(item));
  }
  return items;
}

}  // namespace fretwright::batch
