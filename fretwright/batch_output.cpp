#include "fretwright/batch_output.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace fretwright::batch {
namespace fs = std::filesystem;

namespace {

// Puts `temporary` at `path` in one step. A regular file already there is
// swapped out and then removed: renaming over it would make some file systems
// (ext4) write the new file's data out at once, which serialises the workers.
bool replace_with(const fs::path& temporary, const fs::path& path) {
  struct stat existing;
  if (::lstat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
      ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(temporary.c_str());  // the file it replaced
    return true;
  }
  return ::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

fs::path temporary_name(const fs::path& path, int writer) {
  // Short enough for any file system's name limit, whatever the final name's length.
  const std::string base = path.filename().string().substr(0, 200);
  fs::path name = path;
  name.replace_filename("." + base + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(writer));
  return name;
}

bool write_complete_file(const fs::path& path, std::string_view bytes, int writer, std::string& error) {
  return write_complete_file(
      path, [bytes](const score::ByteSink& sink) { return sink(bytes); }, writer, error);
}

bool write_complete_file(const fs::path& path, const std::function<bool(const score::ByteSink&)>& produce, int writer,
                         std::string& error) {
  std::error_code folder_error;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), folder_error);
  if (folder_error) {
    error = "cannot create folder " + path.parent_path().string() + ": " + folder_error.message();
    return false;
  }
  // Only a regular file is replaced: a link, a FIFO or a device in the output folder stays as it is.
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    error = path.string() + " is not a regular file (" +
            (S_ISLNK(info.st_mode) ? "a link" : "a FIFO, device or folder") + "); left as it is";
    return false;
  }
  const fs::path temporary = temporary_name(path, writer);
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd < 0) {
    error = "cannot write " + temporary.string() + ": " + std::system_category().message(errno);
    return false;
  }
  int write_errno = 0;
  const bool made = produce([&](std::string_view bytes) {
    const char* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      const ssize_t written = ::write(fd, data, left);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        write_errno = written < 0 ? errno : EIO;
        return false;
      }
      data += written;
      left -= static_cast<std::size_t>(written);
    }
    return true;
  });
  if (!made) {
    error = write_errno != 0 ? "cannot write " + path.string() + ": " + std::system_category().message(write_errno)
                             : "the document of " + path.string() + " could not be made (out of memory)";
    ::close(fd);
    ::unlink(temporary.c_str());
    return false;
  }
  if (::close(fd) != 0) {
    error = "cannot write " + path.string() + ": " + std::system_category().message(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  if (!replace_with(temporary, path)) {
    error =
        "cannot rename " + temporary.string() + " to " + path.string() + ": " + std::system_category().message(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

namespace {

// The process that made `name`, when it is one of our temporaries.
bool temporary_owner(const std::string& name, long& pid) {
  if (name.size() < 2 || name[0] != '.') return false;
  std::size_t at = name.rfind(".part-");
  if (at == std::string::npos || at == 0) return false;
  at += 6;
  const std::size_t dash = name.find('-', at);
  if (dash == std::string::npos || dash == at || dash - at > 9) return false;
  pid = 0;
  for (std::size_t i = at; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    pid = pid * 10 + (name[i] - '0');
  }
  std::size_t end = dash + 1;
  while (end < name.size() && name[end] >= '0' && name[end] <= '9') ++end;
  return end > dash + 1 && (end == name.size() || name.compare(end, std::string::npos, ".report") == 0);
}

}  // namespace

long remove_stale_temporaries(const fs::path& folder) {
  long removed = 0;
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (const fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
    long pid = 0;
    std::error_code type_error;
    if (!temporary_owner(it->path().filename().string(), pid) || !it->is_regular_file(type_error)) continue;
    // A process that is gone left it; one that lives (or that we may not ask about) keeps it.
    if (pid == ::getpid() || pid <= 0 || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    if (::unlink(it->path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace fretwright::batch
