/*
 * Passes messages to the front end's callback until stop() is called; the same call makes the
 * output stream drop later writes.
 */
#include "engine/reporter.h"

#include <cstdarg>
#include <string>

#include "engine/text_utils.h"

namespace fretwright {

void Reporter::report(const char* message) {
  // An empty callback is skipped too, since calling an empty std::function would throw.
  if (stopped_ || !report_) return;
  report_(message);
}

void Reporter::reportf(const char* format, ...) {
  if (stopped_) return;
  std::string message;
  va_list args;
  va_start(args, format);
  format_text_v(message, format, args);
  va_end(args);
  report(message.c_str());
}

void Reporter::stop() {
  stopped_ = true;
  output_.drop_further_writes();
}

}  // namespace fretwright
