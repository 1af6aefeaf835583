/*
 * Collects text in a buffer and hands it to the sink when the buffer is full, flushed or closed.
 * Opening a sink closes the old one first, so that buffered text goes to the target it was written
 * for. A failed call on a C stream is kept as an error number, and callers find out by asking,
 * since the writing methods return nothing.
 */
#include "engine/output_stream.h"

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <utility>

#include "engine/text_utils.h"

namespace fretwright {

namespace {
constexpr std::size_t buffer_size = 1 << 16;
}

OutputStream::OutputStream() : buffer_(buffer_size) {}

OutputStream::~OutputStream() { close(); }

void OutputStream::open_file(std::FILE* file, bool owned, std::string name) {
  close();
  dropping_ = false;
  kind_ = Kind::file;
  file_ = file;
  owned_ = owned;
  name_ = std::move(name);
  error_number_ = 0;
}

bool OutputStream::open_path(const char* path, const char* mode) {
  std::FILE* file = std::fopen(path, mode);
  if (file == nullptr) return false;
  open_file(file, true, std::string("'") + path + "'");
  return true;
}

std::string OutputStream::failure_message() const {
  std::string message = "Can't write to " + name_ + ": " + std::strerror(error_number_) + ".";
  return message;
}

// Keeps the first error only, so the message names the cause and not a later effect.
void OutputStream::record_failure() {
  // A stream that fails without errno set still counts as failed.
  if (error_number_ == 0) error_number_ = errno != 0 ? errno : EIO;
}

void OutputStream::open_string(std::string* target) {
  close();
  dropping_ = false;
  kind_ = Kind::string;
  target_ = target;
  error_number_ = 0;
}

void OutputStream::open_null() {
  close();
  dropping_ = false;
  kind_ = Kind::null;
  error_number_ = 0;
}

void OutputStream::hand_on(const char* data, std::size_t size) {
  if (dropping_) return;
  if (kind_ == Kind::file) {
    if (failed()) return;
    // Cleared first so that an old errno from elsewhere is not recorded as this write's reason.
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size) record_failure();
  } else if (kind_ == Kind::string) {
    target_->append(data, size);
  }
}

void OutputStream::drain() {
  if (used_ == 0) return;
  hand_on(buffer_.data(), used_);
  // Emptied even when the sink dropped the text, so there is room again after a failure.
  used_ = 0;
}

void OutputStream::flush() {
  drain();
  if (kind_ == Kind::file && !failed()) {
    errno = 0;
    if (std::fflush(file_) != 0) record_failure();
  }
}

void OutputStream::close() {
  if (kind_ == Kind::closed) return;
  flush();
  // A stream that is not owned has only been flushed and stays open for its owner.
  if (kind_ == Kind::file && owned_) {
    errno = 0;
    if (std::fclose(file_) != 0) record_failure();
  }
  // name_ and error_number_ are kept, so failure_message still works after the close.
  kind_ = Kind::closed;
  file_ = nullptr;
  owned_ = false;
  target_ = nullptr;
}

void OutputStream::write(std::string_view text) {
  // With 65530 of 65536 bytes used, a text of 10 does not fit in the last 6: the buffer is drained
  // first and the text then starts at 0. Draining first also keeps the order when a larger text
  // bypasses the buffer.
  if (text.size() > buffer_.size() - used_) {
    drain();
    if (text.size() > buffer_.size()) {
      hand_on(text.data(), text.size());  // too large for the buffer
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, text.data(), text.size());
  used_ += text.size();
}

void OutputStream::print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  format_text_v(formatted_, format, args);
  va_end(args);
  write(formatted_);
}

void OutputStream::print_line(const char* format, ...) {
  va_list args;
  va_start(args, format);
  format_text_v(formatted_, format, args);
  va_end(args);
  formatted_ += "\r\n";
  write(formatted_);
}

}  // namespace fretwright
