/*
 * Builds the bytes of a tab file in memory and stores them in a folder that lives as long as its
 * object. Tests join runs of CRLF lines with the separator, and write() returns the path to pass
 * on to the printing code.
 */
#pragma once
// Temporary tab files for the printing tests, built from lines.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace fretwright::win::testing {

inline const std::string separator(1, static_cast<char>(250));

// The last line gets its line end too; an empty list gives an empty text.
inline std::string crlf_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

inline std::vector<std::string> numbered_lines(int count, const std::string& stem = "line ") {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(stem + std::to_string(i));
  return lines;
}

// A folder of its own for one test, removed with it.
class TempFolder {
 public:
  TempFolder() {
    // The serial separates folders within a process, the process id those of tests running side by
    // side.
    static int serial = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("fretz-print-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    // With an error code remove_all reports failure without throwing, which a destructor must not
    // do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // A copy would delete the folder while the other object still uses it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string file(const std::string& name) const { return (path_ / name).string(); }

  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string path = file(name);
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace fretwright::win::testing
