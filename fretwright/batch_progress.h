#pragma once
// What a batch shows while it runs: on a terminal a progress bar (files done
// of the total, the rate, the time left) with the errors above it; off a
// terminal nothing but the errors. Every file also goes to the report.
#include <chrono>
#include <cstdio>
#include <string>

#include "fretwright/batch_report.h"
#include "fretwright/batch_runner.h"

namespace fretwright::batch {

class BatchProgress : public BatchObserver {
 public:
  // `report` may be closed: then there is no report.
  BatchProgress(std::FILE* errors, bool terminal, long total, ReportFile& report);

  void file_done(const FileOutcome& outcome) override;
  void tick() override;
  void finish();  // ends the bar's line

 private:
  void draw(bool force);

  std::FILE* errors_;
  bool terminal_;
  long total_;
  long done_ = 0;
  ReportFile& report_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::steady_clock::time_point drawn_{};
  bool bar_shown_ = false;
};

// The bar's line, without the carriage return: "[####------]  120/1000 files  35.2 files/s  0:25 left".
std::string progress_line(long done, long total, double seconds);

// A name or message as it may go to a terminal: control characters become "?".
std::string printable(const std::string& text);

}  // namespace fretwright::batch
