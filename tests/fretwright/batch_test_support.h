#pragma once
// A scratch folder for the batch tests, removed with the object.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fretwright::testing {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& what) {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("fretwright-" + what + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

  // Writes `bytes` at `relative`, creating the folders on the way.
  std::filesystem::path add(const std::filesystem::path& relative, const std::string& bytes = "x") const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

 private:
  std::filesystem::path path_;
};

inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fretwright::testing
