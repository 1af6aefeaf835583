#include "output_stream.h"

#include <cstdarg>
#include <cstring>

namespace fretwright {

namespace {
constexpr std::size_t buffer_size = 1 << 16;
}

OutputStream::OutputStream() : buffer_(buffer_size) {}

OutputStream::~OutputStream() { close(); }

void OutputStream::open_file(std::FILE* file, bool owned) {
  close();
  kind_ = Kind::file;
  file_ = file;
  owned_ = owned;
}

bool OutputStream::open_path(const char* path, const char* mode) {
  std::FILE* file = std::fopen(path, mode);
  if (file == nullptr) return false;
  open_file(file, true);
  return true;
}

void OutputStream::open_string(std::string* target) {
  close();
  kind_ = Kind::string;
  target_ = target;
}

void OutputStream::open_null() {
  close();
  kind_ = Kind::null;
}

void OutputStream::hand_on(const char* data, std::size_t size) {
  if (kind_ == Kind::file) std::fwrite(data, 1, size, file_);
  else if (kind_ == Kind::string) target_->append(data, size);
}

void OutputStream::drain() {
  if (used_ == 0) return;
  hand_on(buffer_.data(), used_);
  used_ = 0;
}

void OutputStream::flush() {
  drain();
  if (kind_ == Kind::file) std::fflush(file_);
}

void OutputStream::close() {
  if (kind_ == Kind::closed) return;
  flush();
  if (kind_ == Kind::file && owned_) std::fclose(file_);
  kind_ = Kind::closed;
  file_ = nullptr;
  owned_ = false;
  target_ = nullptr;
}

void OutputStream::write(std::string_view text) {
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
  char small[512];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (length < 0) return;
  if (static_cast<std::size_t>(length) < sizeof small) {
    write(std::string_view(small, static_cast<std::size_t>(length)));
    return;
  }
  std::string large(static_cast<std::size_t>(length) + 1, '\0');
  va_start(args, format);
  std::vsnprintf(large.data(), large.size(), format, args);
  va_end(args);
  large.pop_back();
  write(large);
}

void OutputStream::write_decimal(long value) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  write(std::string_view(p, static_cast<std::size_t>(end - p)));
}

}  // namespace fretwright
