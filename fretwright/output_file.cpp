/*
 * Delivers a document to standard output, into an existing device or pipe, or through a temporary
 * file renamed over the target. The routes share write_all, and their sinks copy errno at the
 * failing write, because later calls may change it before the message is made. Only the temporary
 * file route can leave an earlier output untouched on failure.
 */
#include "fretwright/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fretwright::program {

namespace {

// write may take fewer bytes than offered: if 4 of 10 go out, the next round offers the other 6. A
// call interrupted by a signal is repeated; on any other error errno is left for the caller.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string failure(const std::string& path, int error) { return path + ": cannot write: " + std::strerror(error); }

// A device or a pipe (/dev/null, /dev/stdout, a FIFO) is written into as it
// is: renaming a file over it would replace it.
bool write_in_place(const std::string& path, const std::function<bool(const ByteSink&)>& produce, std::string& error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    error = failure(path, errno);
    return false;
  }
  int saved = 0;
  const bool ok = produce([&](std::string_view bytes) {
    if (write_all(fd, bytes)) return true;
    saved = errno;
    return false;
  });
  // close stands first in the test so that the descriptor is released even when producing failed.
  if (::close(fd) != 0 || !ok) {
    error = failure(path, ok ? errno : saved);
    return false;
  }
  return true;
}

}  // namespace

bool write_output(const std::string& path, std::string_view bytes, std::string& error) {
  return write_output(
      path, [bytes](const ByteSink& sink) { return sink(bytes); }, error);
}

bool write_output(const std::string& path, const std::function<bool(const ByteSink&)>& produce, std::string& error) {
  if (path == "-") {
    // The bytes go straight to the descriptor, so text still in stdio's buffer must leave first to
    // keep its place.
    std::fflush(stdout);
    int saved = 0;
    const bool ok = produce([&](std::string_view bytes) {
      if (write_all(STDOUT_FILENO, bytes)) return true;
      saved = errno;
      return false;
    });
    if (!ok) {
      error = std::string("standard output: ") + std::strerror(saved);
      return false;
    }
    return true;
  }
  struct stat info;
  std::string target = path;
  if (::stat(path.c_str(), &info) == 0) {
    if (S_ISDIR(info.st_mode)) {
      error = path + ": cannot write: it is a folder";
      return false;
    }
    if (!S_ISREG(info.st_mode)) return write_in_place(path, produce, error);
    // Through a symbolic link the file it names is replaced, not the link.
    std::error_code ec;
    // If the path cannot be resolved, the target stays the path as given.
    const std::filesystem::path real = std::filesystem::canonical(path, ec);
    if (!ec) target = real.string();
  }

  // A fresh temporary name beside the target (never an existing file), so
  // the rename stays on one file system and is atomic.
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    // O_EXCL makes open fail on an existing name, and only that failure moves on to the next
    // number.
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = failure(path, errno);
    return false;
  }
  int saved = 0;
  bool ok = produce([&](std::string_view bytes) {
    if (write_all(fd, bytes)) return true;
    saved = errno;
    return false;
  });
  // Synced before the rename, so the target's name does not come to stand for data not yet written
  // out.
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    saved = errno;
  }
  // Closes in either case, but keeps the first error if there already is one.
  if (::close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && std::rename(temporary.c_str(), target.c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    ::unlink(temporary.c_str());
    // Names the path the user gave, not the temporary one.
    error = failure(path, saved);
    return false;
  }
  return true;
}

}  // namespace fretwright::program
