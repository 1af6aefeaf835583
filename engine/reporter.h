#pragma once
#include <functional>

#include "engine/output_stream.h"

namespace fretwright {

// The front end's error report: fatal_error in the command-line edition,
// report_error (a message box) in the windowed one. A report that ends the
// program's work calls Engine::stop_run() before it returns.
using ErrorReport = std::function<void(const char* message)>;

// Hands the run's messages to the front end's error report until the run is
// told to stop; from then on the run reports and writes nothing more.
class Reporter {
 public:
  Reporter(ErrorReport report, OutputStream& output) : report_(std::move(report)), output_(output) {}

  void report(const char* message);
  void reportf(const char* format, ...) __attribute__((format(printf, 2, 3)));

  void stop();
  bool stopped() const { return stopped_; }
  // A new run starts unstopped.
  void start_run() { stopped_ = false; }

 private:
  ErrorReport report_;
  OutputStream& output_;
  bool stopped_ = false;
};

}  // namespace fretwright
