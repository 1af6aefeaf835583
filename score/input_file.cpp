/*
 * Reads a regular file whole into a vector, refusing other kinds of file and sizes over the
 * caller's limit. Checks and reads share one descriptor, so the file checked is the file read. A
 * failure after the open sets a message and clears ok, and control still reaches the single close.
 */
#include "score/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace fretwright::score {

namespace {

const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// Rounds down to whole MiB: 1,500,000 bytes give "1 MiB".
std::string megabytes(std::size_t bytes) { return std::to_string(bytes >> 20) + " MiB"; }

}  // namespace

Status read_input_file(const std::string& path, std::size_t max_bytes, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  std::string message;
  // O_NONBLOCK: opening a FIFO with no writer must not wait for one.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Status::failure(path + ": cannot open: " + std::strerror(errno));
  struct stat info {};
  bool ok = ::fstat(fd, &info) == 0;
  if (!ok) {
    message = path + ": cannot open: " + std::strerror(errno);
  } else if (!S_ISREG(info.st_mode)) {
    message = path + ": cannot read " + kind_of(info.st_mode) + "; only files are read";
    ok = false;
  } else if (static_cast<unsigned long long>(info.st_size) > max_bytes) {
    message = path + ": " + std::to_string(info.st_size) + " bytes, more than the " + megabytes(max_bytes) +
              " a MIDI file may have";
    ok = false;
  }
  if (ok) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t filled = 0;
    while (ok) {
      // One byte more than expected shows a file that grew while it was read.
      if (filled == bytes.size()) {
        if (bytes.size() > max_bytes) break;
        // A 10,000-byte file fills its buffer, which grows to 20,000, and the next read returns 0.
        // An empty one starts at 4096. The cap of max_bytes + 1 leaves room for the one byte that
        // proves the limit broken.
        bytes.resize(std::min(max_bytes + 1, std::max<std::size_t>(bytes.size() * 2, 4096)));
      }
      const ssize_t got = ::read(fd, bytes.data() + filled, bytes.size() - filled);
      // A signal may interrupt a read before it has taken a byte; the read is repeated.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        message = path + ": cannot read: " + std::strerror(errno);
        ok = false;
      } else if (got == 0) {
        break;
      } else {
        filled += static_cast<std::size_t>(got);
      }
    }
    bytes.resize(filled);
    if (ok && filled > max_bytes) {
      message = path + ": more than the " + megabytes(max_bytes) + " a MIDI file may have";
      ok = false;
    }
  }
  ::close(fd);
  if (ok) return {};
  // Swapping with an empty vector gives the memory back, which clear() need not do.
  std::vector<std::uint8_t>().swap(bytes);
  return Status::failure(message);
}

}  // namespace fretwright::score
