#include "batch_report.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <system_error>

#include "batch_output.h"
#include "text_encoding.h"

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
  const auto written = std::to_chars(seconds, seconds + sizeof seconds, outcome.seconds, std::chars_format::fixed, 6);
  out += ",\"seconds\":";
  out.append(seconds, written.ptr);
  out += ",\"message\":";
  append_json_string(out, score::is_valid_utf8(outcome.message) ? outcome.message : score::text_to_utf8(outcome.message));
  out += '}';
  return out;
}

ReportFile::~ReportFile() {
  if (file_) {
    std::fclose(file_);
    ::unlink(temporary_.c_str());
  }
}

bool ReportFile::open(const std::filesystem::path& path, std::string& error) {
  path_ = path;
  temporary_ = temporary_name(path, 0);
  temporary_ += ".report";
  file_ = std::fopen(temporary_.c_str(), "wb");
  if (!file_) {
    error = "cannot write report " + path.string() + ": " + std::system_category().message(errno);
    return false;
  }
  return true;
}

void ReportFile::add(const FileOutcome& outcome) {
  if (!file_) return;
  const std::string line = report_line(outcome) + "\n";
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) write_failed_ = true;
}

bool ReportFile::finish(std::string& error) {
  if (!file_) return true;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (write_failed_ || !closed) {
    error = "cannot write report " + path_.string();
    ::unlink(temporary_.c_str());
    return false;
  }
  if (std::rename(temporary_.c_str(), path_.c_str()) != 0) {
    error = "cannot write report " + path_.string() + ": " + std::system_category().message(errno);
    ::unlink(temporary_.c_str());
    return false;
  }
  return true;
}

}  // namespace fretwright::batch
