/*
 * Turns outcomes into JSON objects and sends them straight to a file descriptor, with no buffer
 * kept between lines. report_line builds the whole text from the helpers, and ReportFile::add
 * writes it. The first failure stays in write_error_ until finish turns it into a message, so a
 * batch runs on when its report cannot be written. Without a successful open, add does nothing and
 * finish succeeds.
 */
#include "fretwright/batch_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

#include "score/text_encoding.h"

namespace fretwright::batch {
namespace {

void append_json_string(std::string& out, std::string_view utf8) {
  static constexpr char hex[] = "0123456789abcdef";
  out += '"';
  for (char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      out += "\\u00";
      out += hex[byte >> 4];
      out += hex[byte & 15];
    } else {
      out += c;
    }
  }
  out += '"';
}

// Writes no comma in front, so the caller separates the fields. The key is copied without escaping
// and must be plain text. For the bytes 61 E9, which are not UTF-8, a second field holds "61e9".
void append_path(std::string& out, const char* key, const std::string& bytes) {
  out += '"';
  out += key;
  out += "\":";
  if (score::is_valid_utf8(bytes)) {
    append_json_string(out, bytes);
    return;
  }
  append_json_string(out, score::text_to_utf8(bytes));
  static constexpr char hex[] = "0123456789abcdef";
  out += ",\"";
  out += key;
  out += "_bytes\":\"";
  for (char c : bytes) {
    out += hex[static_cast<unsigned char>(c) >> 4];
    out += hex[static_cast<unsigned char>(c) & 15];
  }
  out += '"';
}

// Begins with a comma, so it can only follow another field.
void append_field(std::string& out, const char* key, long value) {
  out += ",\"";
  out += key;
  out += "\":";
  out += std::to_string(value);
}

const char* status_name(FileStatus status) {
  switch (status) {
    case FileStatus::ok: return "ok";
    case FileStatus::failed: return "failed";
    case FileStatus::skipped: return "skipped";
  }
  return "failed";
}

}  // namespace

std::string report_line(const FileOutcome& outcome) {
  std::string out = "{";
  append_path(out, "path", outcome.input.string());
  out += ',';
  append_path(out, "output", outcome.output.string());
  out += ",\"status\":\"";
  out += status_name(outcome.status);
  out += '"';
  append_field(out, "parts", outcome.parts);
  append_field(out, "notes", outcome.notes);
  append_field(out, "hard_violations", outcome.hard_violations);
  append_field(out, "avoidable_violations", outcome.avoidable_violations);
  append_field(out, "warnings", outcome.warnings);
  char seconds[32];
  // to_chars ignores the locale, so the decimal mark is a point, as JSON demands: 0.5 is written
  // 0.500000.
  const auto written = std::to_chars(seconds, seconds + sizeof seconds, outcome.seconds, std::chars_format::fixed, 6);
  out += ",\"seconds\":";
  out.append(seconds, written.ptr);
  out += ",\"message\":";
  append_json_string(out,
                     score::is_valid_utf8(outcome.message) ? outcome.message : score::text_to_utf8(outcome.message));
  out += '}';
  return out;
}

ReportFile::~ReportFile() {
  if (fd_ >= 0) ::close(fd_);
}

bool ReportFile::open(const std::filesystem::path& path, std::string& error) {
  path_ = path;
  struct stat info {};
  const bool exists = ::stat(path.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) {
    error = "cannot write report " + path.string() + ": it is a folder";
    return false;
  }
  // A device or a FIFO is written as it is; only a regular file starts empty.
  const int truncate = !exists || S_ISREG(info.st_mode) ? O_CREAT | O_TRUNC : 0;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | truncate, 0666);
  if (fd_ < 0) {
    error = "cannot write report " + path.string() + ": " + std::system_category().message(errno);
    return false;
  }
  return true;
}

void ReportFile::add(const FileOutcome& outcome) {
  // After one failure nothing more is written, so a line cut short is not followed by another.
  if (fd_ < 0 || write_error_ != 0) return;
  const std::string line = report_line(outcome) + "\n";
  std::string_view left = line;
  while (!left.empty()) {
    // One call may take only part of the line; the loop sends the rest and repeats a call
    // interrupted by a signal.
    const ssize_t written = ::write(fd_, left.data(), left.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      // A return of 0 sets no errno, so EIO stands in for it.
      write_error_ = written < 0 ? errno : EIO;
      return;
    }
    left.remove_prefix(static_cast<std::size_t>(written));
  }
}

bool ReportFile::finish(std::string& error) {
  if (fd_ < 0) return true;
  const int closed = ::close(fd_);
  // Cleared so that the destructor does not close the descriptor again. An earlier write error
  // takes precedence over one from close.
  fd_ = -1;
  if (write_error_ == 0 && closed != 0) write_error_ = errno;
  if (write_error_ != 0) {
    error = "cannot write report " + path_.string() + ": " + std::system_category().message(write_error_);
    return false;
  }
  return true;
}

}  // namespace fretwright::batch
