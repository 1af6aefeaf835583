#include "output_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace fretwright::program {

namespace {

bool write_all(std::FILE* file, std::string_view bytes) {
  return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

}  // namespace

bool write_output(const std::string& path, std::string_view bytes, std::string& error) {
  if (path == "-") {
    if (!write_all(stdout, bytes) || std::fflush(stdout) != 0) {
      error = std::string("standard output: ") + std::strerror(errno);
      return false;
    }
    return true;
  }
  const std::string temporary = path + ".tmp-" + std::to_string(::getpid());
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (file == nullptr) {
    error = path + ": cannot write: " + std::strerror(errno);
    return false;
  }
  bool ok = write_all(file, bytes);
  ok = std::fflush(file) == 0 && ok;
  ok = ::fsync(::fileno(file)) == 0 && ok;
  int saved = errno;
  ok = std::fclose(file) == 0 && ok;
  if (ok && std::rename(temporary.c_str(), path.c_str()) != 0) {
    saved = errno;
    ok = false;
  }
  if (!ok) {
    std::remove(temporary.c_str());
    error = path + ": cannot write: " + std::strerror(saved != 0 ? saved : errno);
    return false;
  }
  return true;
}

}  // namespace fretwright::program
