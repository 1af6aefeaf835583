#pragma once
// What happened to each file of a batch, and the JSON Lines report of it.
#include <cstdio>
#include <filesystem>
#include <string>

namespace fretwright::batch {

enum class FileStatus { ok, failed, skipped };

struct FileOutcome {
  std::filesystem::path input;
  std::filesystem::path output;  // relative to the output folder
  FileStatus status = FileStatus::ok;
  long parts = 0;
  long notes = 0;
  long hard_violations = 0;
  long avoidable_violations = 0;
  long warnings = 0;
  double seconds = 0;
  std::string message;
};

// One line of the report, without its line end: path, output, status, parts,
// notes, hard_violations, avoidable_violations, warnings, seconds, message.
// A path that is not UTF-8 is shown decoded and given byte for byte, in
// hexadecimal, in path_bytes.
std::string report_line(const FileOutcome& outcome);

// The report file, written under a temporary name and put in place by
// finish(), so an earlier report is replaced only by a complete one.
class ReportFile {
 public:
  ReportFile() = default;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  ~ReportFile();

  bool open(const std::filesystem::path& path, std::string& error);
  bool is_open() const { return file_ != nullptr; }
  void add(const FileOutcome& outcome);
  bool finish(std::string& error);

 private:
  std::filesystem::path path_;
  std::filesystem::path temporary_;
  std::FILE* file_ = nullptr;
  bool write_failed_ = false;
};

}  // namespace fretwright::batch
