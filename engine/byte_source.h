#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace fretwright {

// A file read front to back through one buffer, with one byte of push-back.
class ByteSource {
 public:
  ByteSource() = default;
  ~ByteSource() { close(); }
  ByteSource(const ByteSource&) = delete;
  ByteSource& operator=(const ByteSource&) = delete;

  bool open(const char* path);  // binary read
  void close();
  bool is_open() const { return file_ != nullptr; }

  // The next byte, or -1 at the end of the file (or on a read error).
  int next() {
    if (pushed_back_ >= 0) {
      int b = pushed_back_;
      pushed_back_ = -1;
      return b;
    }
    if (position_ == filled_ && !refill()) return -1;
    return buffer_[position_++];
  }
  void push_back(std::uint8_t byte) { pushed_back_ = byte; }
  // Reads up to `count` bytes; returns how many were delivered.
  std::size_t read_block(std::uint8_t* target, std::size_t count);
  // Drops up to `count` bytes; returns how many there were. The last one
  // dropped is in *last when at least one was.
  std::size_t skip(std::size_t count, std::uint8_t* last);

 private:
  bool refill();

  std::FILE* file_ = nullptr;
  std::vector<std::uint8_t> buffer_;
  std::size_t position_ = 0;
  std::size_t filled_ = 0;
  int pushed_back_ = -1;
};

}  // namespace fretwright
