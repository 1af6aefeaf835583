/*
 * Keeps one zero-terminated tab text in a heap buffer and fills it from a file, whole or by track,
 * or from edited text. load_tab_file with new_buffer set has to come first: it alone makes a
 * buffer where there is none, and the other fills give up without one. They overwrite the buffer
 * in place within size_, except that store_text may swap in a larger one. A pointer from text() or
 * store_text therefore lasts only until the next new-buffer load, growth or release.
 */
#include "win/shell/tab_buffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#include "engine/engine.h"
#include "engine/text_utils.h"
#include "win/tab_file/track_sections.h"

namespace fretwright::win {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

int TabBuffer::load_tab_file(const char* file_name, bool new_buffer, const BufferBox& box) {
  if (file_name == nullptr || *file_name == '\0') return 0;
  std::error_code error;
  const std::uintmax_t file_size = std::filesystem::file_size(file_name, error);
  if (error) return 0;

  // A file of 60000 bytes gets limit 50000 and, below, a buffer of 50080. The cast may cut a huge
  // size, but the test uses the full file_size and then replaces the result.
  std::uint32_t limit = static_cast<std::uint32_t>(file_size);
  if (file_size > tab_load_limit) {
    limit = tab_load_limit;
    box("Tabulature truncated.  View tracks individually.\n", "Edit Buffer");
  }

  // From here on the old text is gone even if the load fails; with a reused buffer it stays until
  // the file has been opened.
  if (new_buffer) {
    release();
    const std::uint32_t size = limit + tab_buffer_spare;
    buffer_.reset(new (std::nothrow) char[size]);
    if (!buffer_) {
      box("Output tab buffer malloc failed!.\n", "Edit Buffer");
      return 0;
    }
    buffer_[0] = '\0';
    size_ = size;
  }
  if (!buffer_) return 0;

  File file(std::fopen(file_name, "r"));
  if (!file) return 0;

  // Room for the text and its terminating zero, whatever the limit says.
  const std::uint32_t room = size_ - 1;
  std::uint32_t count = 0;
  while (count < limit && count < room) {
    const int c = std::getc(file.get());
    if (c == EOF) break;
    buffer_[count] = static_cast<char>(c);
    // A CR LF that meets the limit is taken whole.
    if (c < 32 && count == limit - 1) ++limit;
    // A separator is stored but not counted, so the next character or the final zero overwrites
    // it.
    if (!is_track_separator(c)) ++count;
  }
  buffer_[count] = '\0';
  trim_text_end(buffer_.get());
  return 1;
}

int TabBuffer::show_single_track(const char* file_name, int track_number, const BufferBox& box) {
  if (file_name == nullptr || *file_name == '\0') return 0;
  if (!buffer_) return 0;
  File file(std::fopen(file_name, "r"));
  if (!file) return 0;

  const bool found = skip_to_track(file.get(), track_number);
  const std::uint32_t keep = std::min(tab_load_limit, size_ - 1);
  std::uint32_t count = 0;
  bool cut = false;
  if (found) {
    int c = 0;
    while ((c = std::getc(file.get())) != EOF && !is_track_separator(c)) {
      if (count < keep) {
        buffer_[count++] = static_cast<char>(c);
      } else if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
        cut = true;  // what trim_text_end would drop anyway is no cut
      }
    }
  }
  buffer_[count] = '\0';
  trim_text_end(buffer_.get());
  // A track the file does not have ends up here too. The text and its zero take 13 bytes, which
  // fit because every allocation includes tab_buffer_spare.
  if (buffer_[0] == '\0') std::strcpy(buffer_.get(), "Empty Track.");
  if (cut) box(track_truncated_message, "Edit Buffer");
  return 1;
}

const char* TabBuffer::store_text(std::string_view text) {
  if (!buffer_) return nullptr;
  // Typing may make the text longer than the last load: the buffer grows with
  // it, so that a save never loses what was typed.
  if (text.size() >= size_ && text.size() < std::numeric_limits<std::uint32_t>::max() - tab_buffer_spare) {
    // With size_ at 50080, a text of 50079 characters still fits beside its zero, while one of
    // 50080 gets a buffer of 50160. The old content is not copied, as it is overwritten anyway. If
    // the allocation fails, the old buffer stays and the text is cut to it.
    const auto size = static_cast<std::uint32_t>(text.size()) + tab_buffer_spare;
    std::unique_ptr<char[]> grown(new (std::nothrow) char[size]);
    if (grown) {
      buffer_ = std::move(grown);
      size_ = size;
    }
  }
  const std::size_t length = std::min<std::size_t>(text.size(), size_ - 1);
  std::memcpy(buffer_.get(), text.data(), length);
  buffer_[length] = '\0';
  buffer_[size_ - 1] = '\0';
  return buffer_.get();
}

void TabBuffer::release() {
  // The two change together: writes are bounded by size_ - 1, which would wrap round at 0, so the
  // fills test buffer_ first.
  buffer_.reset();
  size_ = 0;
}

}  // namespace fretwright::win
