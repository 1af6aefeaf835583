#pragma once
// The engine reads its MIDI file by name: each fuzz input is written to one
// in-memory file per process and handed over as /proc/self/fd/N.
#include <cstddef>
#include <cstdint>
#include <string>

namespace fretwright::fuzzing {

class InputFile {
 public:
  InputFile();
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Replaces the file's content.
  void assign(const std::uint8_t* data, std::size_t size);
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace fretwright::fuzzing
