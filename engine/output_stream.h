#pragma once
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace fretwright {

// The one buffered text stream the engine writes to: a C stream (standard
// output or a file), a string (tests) or nothing at all (fuzzing).
class OutputStream {
 public:
  OutputStream();
  ~OutputStream();
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  // Writes to `file`; when `owned` the stream closes it on close(). `name`
  // is how a failure names the output ("standard output", "'out.txt'").
  void open_file(std::FILE* file, bool owned, std::string name);
  // Opens `path` with the given fopen mode; false when it cannot be opened.
  [[nodiscard]] bool open_path(const char* path, const char* mode);
  void open_string(std::string* target);
  void open_null();

  bool is_open() const { return kind_ != Kind::closed; }
  // The first write, flush or close that failed since the stream was opened
  // stays recorded until the next open; later writes are dropped.
  bool failed() const { return error_number_ != 0; }
  int error_number() const { return error_number_; }
  // "Can't write to standard output: No space left on device."
  std::string failure_message() const;
  // Flushes; closes an owned file. Standard output is flushed and left open.
  void close();
  void flush();

  void put(char c) {
    if (used_ == buffer_.size()) drain();
    buffer_[used_++] = c;
  }
  void write(std::string_view text);
  void write(const char* text) { write(std::string_view(text)); }
  // printf-style; the formatted text may be of any length.
  void print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The same with CR LF after it: the line end of every line the engine writes.
  void print_line(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void write_line_end() { write("\r\n"); }
  void write_line(std::string_view text) {
    write(text);
    write_line_end();
  }

  // From now on until the next open nothing reaches the sink: the run was
  // told to stop, and its front end has shown what came before.
  void drop_further_writes() { dropping_ = true; }

 private:
  enum class Kind { closed, file, string, null };
  void drain();
  // Writes straight to the sink (nothing for a null or closed stream).
  void hand_on(const char* data, std::size_t size);
  void record_failure();

  Kind kind_ = Kind::closed;
  std::FILE* file_ = nullptr;
  bool owned_ = false;
  std::string* target_ = nullptr;
  std::string name_;
  int error_number_ = 0;
  bool dropping_ = false;
  std::string formatted_;
  std::vector<char> buffer_;
  std::size_t used_ = 0;
};

}  // namespace fretwright
