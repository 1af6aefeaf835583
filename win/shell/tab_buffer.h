#pragma once
// tab_buffer: the text of the last conversion as it is handed to the edit
// window, loaded whole or one track at a time from the temporary tab file.
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace fretwright::win {

inline constexpr std::uint32_t tab_load_limit = 50000;
inline constexpr std::uint32_t tab_buffer_spare = 80;
inline constexpr char track_truncated_message[] = "Track truncated.  Only its first 50000 characters are shown.\n";

// An OK box without icon, owned by the window that asked for the load.
using BufferBox = std::function<void(const char* text, const char* caption)>;

class TabBuffer {
 public:
  bool exists() const { return buffer_ != nullptr; }
  std::uint32_t size() const { return size_; }  // tab_buffer_size
  // The zero-terminated text; null when there is no buffer.
  const char* text() const { return buffer_.get(); }

  // All tracks, less every track_separator. With new_buffer the buffer is
  // made anew to fit the file; otherwise the existing one is reused and the
  // text is cut at its end. 1 when loaded, 0 otherwise.
  [[nodiscard]] int load_tab_file(const char* file_name, bool new_buffer, const BufferBox& box);
  // The part of track n (1 = first), at most tab_load_limit characters (a
  // longer part is cut with a box that says so); "Empty Track." when it
  // holds nothing. 1 when shown, 0 otherwise.
  [[nodiscard]] int show_single_track(const char* file_name, int track_number, const BufferBox& box);
  // Takes `text` into the buffer, cut to size() - 1 characters.
  const char* store_text(std::string_view text);
  void release();

 private:
  std::unique_ptr<char[]> buffer_;
  std::uint32_t size_ = 0;
};

}  // namespace fretwright::win
