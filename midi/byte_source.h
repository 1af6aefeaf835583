#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <vector>

namespace fretwright::midi {

// A file, or bytes in memory, read front to back through one buffer, with
// one byte of push-back.
class ByteSource {
 public:
  ByteSource() = default;
  ~ByteSource() { close(); }
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  [[nodiscard]] bool open(const char* path);  // binary read
  // Reads `bytes` in place; they must outlive the reading.
  void open_memory(std::span<const std::uint8_t> bytes);
  void close();
  bool is_open() const { return file_ != nullptr || in_memory_; }
  // Bytes of the whole file (or span) as opened; 0 when unknown.
  std::size_t size() const { return size_; }

  // The next byte, or -1 at the end of the file (or on a read error).
  int next() {
    if (pushed_back_ >= 0) {
      int b = pushed_back_;
      pushed_back_ = -1;
      return b;
    }
    if (position_ == filled_ && !refill()) return -1;
    return window_[position_++];
  }
  void push_back(std::uint8_t byte) { pushed_back_ = byte; }
  // The bytes next() would give one at a time before it refills (none with a
  // byte pushed back), all at once; advance() takes them.
  std::span<const std::uint8_t> buffered() const {
    if (pushed_back_ >= 0) return {};
    return {window_ + position_, filled_ - position_};
  }
  void advance(std::size_t count) { position_ += count; }
  // Reads up to `count` bytes; returns how many were delivered.
  std::size_t read_block(std::uint8_t* target, std::size_t count);
  // Drops up to `count` bytes; returns how many there were. The last one
  // dropped is in *last when at least one was.
  std::size_t skip(std::size_t count, std::uint8_t* last);

 private:
  bool refill();

  std::FILE* file_ = nullptr;
  bool in_memory_ = false;
  std::vector<std::uint8_t> buffer_;
  // buffer_ for a file, the caller's bytes in memory.
  const std::uint8_t* window_ = nullptr;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  int pushed_back_ = -1;
  std::size_t size_ = 0;
};

}  // namespace fretwright::midi
