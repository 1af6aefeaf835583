/*
 * Runs conversions in a private temporary folder and holds the latest good result as text. The
 * engine writes to a fresh file, which is renamed over the current temporary file only after it
 * has loaded; show_all_tracks and show_track then read from that one. Both refill the buffer that
 * a successful convert made, so they fail before the first one. close drops the file and the text
 * but keeps the folder, so convert can run again; the destructor removes it.
 */
#include "win/shell/tab_session.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace fretwright::win {

namespace {

constexpr char fresh_file_name[] = "fretzxx.new";

// A new folder of this process's own under the system's temporary folder; empty when none can be made.
std::string make_temporary_folder() {
  std::error_code error;
  const std::filesystem::path root = std::filesystem::temp_directory_path(error);
  if (error) return {};
  std::string pattern = (root / "fretz-XXXXXX").string();
  // mkdtemp writes the name it picks over the six X's, so it needs a writable, zero-terminated
  // copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) return {};
  return name.data();
}

}  // namespace

// report_ is declared before engine_, so it is copied before the argument is moved from.
TabSession::TabSession(ErrorReport report)
    : report_(report), engine_(Edition::windowed, std::move(report)), temporary_folder_(make_temporary_folder()) {
  if (!temporary_folder_.empty()) {
    temporary_file_name_ = temporary_folder_ + "/" + temporary_tab_file;
    fresh_file_name_ = temporary_folder_ + "/" + fresh_file_name;
  }
}

TabSession::~TabSession() {
  if (temporary_folder_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(temporary_folder_, ignored);
}

std::optional<std::int16_t> TabSession::convert(const std::string& midi_path, const BufferBox& box) {
  engine_.set_temporary_file_name(fresh_file_name_);
  const int result = engine_.run_conversion(settings_, midi_path);
  const auto discard_fresh_file = [this] { std::remove(fresh_file_name_.c_str()); };
  if (result == 0) {
    discard_fresh_file();
    return std::nullopt;
  }
  // Loaded into a local buffer, so that a failed load or rename leaves tab_buffer_ untouched.
  TabBuffer loaded;
  const int loaded_result = loaded.load_tab_file(fresh_file_name_.c_str(), true, box);
  std::error_code error;
  // Both names lie in the same folder, so the rename replaces the old file in one step, without
  // copying.
  if (loaded_result > 0) std::filesystem::rename(fresh_file_name_, temporary_file_name_, error);
  if (loaded_result <= 0 || error) {
    discard_fresh_file();
    report_("Can't read temporary TAB file.");
    return std::nullopt;
  }
  tab_buffer_ = std::move(loaded);
  selected_track_ = 0;
  midi_file_name_ = midi_path;
  return static_cast<std::int16_t>(engine_.state().track_count);
}

bool TabSession::show_all_tracks(const BufferBox& box) {
  if (tab_buffer_.load_tab_file(temporary_file_name_.c_str(), false, box) <= 0) {
    report_("Can't read temporary tab file.");
    return false;
  }
  selected_track_ = 0;
  return true;
}

bool TabSession::show_track(int track_number, const BufferBox& box) {
  // A track past the end of the file counts as shown, with "Empty Track." as its text, and becomes
  // the selected one.
  if (tab_buffer_.show_single_track(temporary_file_name_.c_str(), track_number, box) == 0) return false;
  selected_track_ = static_cast<std::int16_t>(track_number);
  return true;
}

// Null when no buffer exists. The result points into tab_buffer_, so it must be used before the
// next convert or close.
const char* TabSession::text_to_save(const std::optional<std::string>& edited) {
  return edited ? tab_buffer_.store_text(*edited) : tab_buffer_.text();
}

void TabSession::close(bool forget_midi_file) {
  remove_temporary_file();
  tab_buffer_.release();
  if (forget_midi_file) midi_file_name_.clear();
}

void TabSession::remove_temporary_file() {
  if (!temporary_file_name_.empty()) std::remove(temporary_file_name_.c_str());
}

}  // namespace fretwright::win
