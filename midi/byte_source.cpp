/*
 * Delivers bytes front to back, from a file through a 64 KiB buffer or straight from the caller's
 * memory. Both ways set window_, position_ and filled_, so the reading code is the same for
 * either; only refill differs, and for memory it reports the end. A pushed-back byte goes out
 * before the window.
 */
#include "midi/byte_source.h"

#include <sys/stat.h>

namespace fretwright::midi {

namespace {
constexpr std::size_t buffer_size = 1 << 16;
}

bool ByteSource::open(const char* path) {
  close();
  file_ = std::fopen(path, "rb");
  if (file_ == nullptr) return false;
  buffer_.resize(buffer_size);
  window_ = buffer_.data();
  position_ = filled_ = 0;
  pushed_back_ = -1;
  struct stat status;
  size_ = ::fstat(::fileno(file_), &status) == 0 && status.st_size > 0 ? static_cast<std::size_t>(status.st_size) : 0;
  return true;
}

void ByteSource::open_memory(std::span<const std::uint8_t> bytes) {
  close();
  in_memory_ = true;
  window_ = bytes.data();
  position_ = 0;
  filled_ = bytes.size();
  size_ = bytes.size();
}

void ByteSource::close() {
  if (file_ != nullptr) std::fclose(file_);
  file_ = nullptr;
  in_memory_ = false;
  size_ = 0;
  window_ = nullptr;
  position_ = filled_ = 0;
  pushed_back_ = -1;
}

bool ByteSource::refill() {
  if (file_ == nullptr) return false;
  position_ = 0;
  filled_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
  return filled_ != 0;
}

std::size_t ByteSource::read_block(std::uint8_t* target, std::size_t count) {
  std::size_t delivered = 0;
  while (delivered < count) {
    int b = next();
    if (b < 0) break;
    target[delivered++] = static_cast<std::uint8_t>(b);
  }
  return delivered;
}

std::size_t ByteSource::skip(std::size_t count, std::uint8_t* last) {
  std::size_t skipped = 0;
  // The pushed-back byte counts as the first one dropped: skipping 5 then takes 4 from the window.
  if (count != 0 && pushed_back_ >= 0) {
    *last = static_cast<std::uint8_t>(pushed_back_);
    pushed_back_ = -1;
    ++skipped;
  }
  while (skipped < count) {
    // A count larger than the window takes several rounds. Each round saves its last byte, because
    // the next refill overwrites the buffer.
    if (position_ == filled_ && !refill()) break;
    std::size_t take = filled_ - position_;
    if (take > count - skipped) take = count - skipped;
    position_ += take;
    skipped += take;
    *last = window_[position_ - 1];
  }
  return skipped;
}

}  // namespace fretwright::midi
