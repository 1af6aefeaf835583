/*
 * Passes each outcome to the report, prints failures at once and redraws one terminal line in
 * place. file_done only counts and tick draws, so a new count reaches the screen with the next
 * draw. Both rely on bar_shown_, which says whether the cursor's line holds a bar to be erased
 * before other text goes there.
 */
#include "fretwright/batch_progress.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fretwright::batch {

std::string printable(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so UTF-8 names stay readable, while an escape byte 0x1B becomes "?"
    // and starts no terminal sequence.
    if (byte < 0x20 || byte == 0x7F) c = '?';
  }
  return out;
}

std::string progress_line(long done, long total, double seconds) {
  constexpr int bar_width = 30;
  // An empty batch counts as full. The clamp keeps both append counts within 0 to 30: 120 of 1000
  // gives 3.6, so 3 marks.
  const double fraction =
      total > 0 ? std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0) : 1.0;
  const int filled = static_cast<int>(fraction * bar_width);
  std::string line(1, '[');
  line.append(static_cast<std::size_t>(filled), '#');
  line.append(static_cast<std::size_t>(bar_width - filled), '-');
  line += "] " + std::to_string(done) + "/" + std::to_string(total) + " files";
  // Both must be above zero, as each serves as a divisor: 880 files left at 35.2 a second give
  // 0:25.
  if (seconds > 0 && done > 0) {
    const double rate = static_cast<double>(done) / seconds;
    char text[64];
    std::snprintf(text, sizeof text, "  %.1f files/s", rate);
    line += text;
    const long left = std::lround(static_cast<double>(total - done) / rate);
    std::snprintf(text, sizeof text, "  %ld:%02ld left", left / 60, left % 60);
    line += text;
  }
  return line;
}

BatchProgress::BatchProgress(std::FILE* errors, bool terminal, long total, ReportFile& report)
    : errors_(errors), terminal_(terminal), total_(total), report_(report) {}

void BatchProgress::file_done(const FileOutcome& outcome) {
  ++done_;
  report_.add(outcome);
  if (outcome.status != FileStatus::failed) return;
  if (bar_shown_) std::fputs("\r\x1b[K", errors_);
  std::fprintf(errors_, "fretwright: %s: %s\n", printable(outcome.input.string()).c_str(),
               printable(outcome.message).c_str());
  // With the flag cleared, the next tick draws at once instead of waiting out the 200 ms.
  bar_shown_ = false;
}

void BatchProgress::tick() { draw(false); }

void BatchProgress::draw(bool force) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && bar_shown_ && now - drawn_ < std::chrono::milliseconds(200)) return;
  drawn_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  std::fprintf(errors_, "\r\x1b[K%s", progress_line(done_, total_, seconds).c_str());
  std::fflush(errors_);
  bar_shown_ = true;
}

void BatchProgress::finish() {
  if (!terminal_) return;
  draw(true);
  std::fputc('\n', errors_);
  std::fflush(errors_);
}

}  // namespace fretwright::batch
