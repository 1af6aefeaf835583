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

// The report file, written a line at a time as each file finishes, so that
// the lines of the finished files survive the batch being killed. A device
// or a FIFO is written into; a link, into the file it names.
class ReportFile {
 public:
  ReportFile() = default;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  ~ReportFile();

  bool open(const std::filesystem::path& path, std::string& error);
  bool is_open() const { return fd_ >= 0; }
  void add(const FileOutcome& outcome);
  // Closes the report; false when a line could not be written.
  bool finish(std::string& error);

 private:
  std::filesystem::path path_;
  int fd_ = -1;
  int write_error_ = 0;
};

}  // namespace fretwright::batch
