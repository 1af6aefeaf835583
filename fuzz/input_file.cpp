/*
 * Creates the memory file once and rewrites it in place, so the path stays valid for the object's
 * whole life. A failed create, truncate or write aborts the process.
 */
#include "input_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace fretwright::fuzzing {

InputFile::InputFile() {
  fd_ = ::memfd_create("fretwright-fuzz-input", MFD_CLOEXEC);
  if (fd_ < 0) {
    std::perror("memfd_create");
    std::abort();
  }
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

void InputFile::assign(const std::uint8_t* data, std::size_t size) {
  // Emptying first keeps the tail of a longer earlier input from surviving.
  if (::ftruncate(fd_, 0) != 0) std::abort();
  std::size_t written = 0;
  while (written < size) {
    ssize_t n = ::pwrite(fd_, data + written, size - written, static_cast<off_t>(written));
    if (n <= 0) std::abort();
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace fretwright::fuzzing
