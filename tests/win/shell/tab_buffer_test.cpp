// load_tab_file and show_single_track on temporary tab files written here.
#include "win/shell/tab_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/win/shell/shell_fixture.h"

namespace fretwright::win::testing {
namespace {

// The character that opens each track's part in the tab files below. As a string it can be joined
// to the literals with +.
const std::string sep(1, static_cast<char>(250));

// Each test drives one TabBuffer over one file, which load and show rewrite before every call.
// Message boxes are not shown but collected in boxes_ as "caption|text", so that a test can
// compare both at once.
class TabBufferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run side by side off each other's file.
    path_ = std::filesystem::temp_directory_path() /
            ("fretz-tab-buffer-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".tmp");
  }
  void TearDown() override { std::filesystem::remove(path_); }

  // With new_buffer false the text goes into the buffer that an earlier load made, at the size it
  // had then.
  int load(const std::string& bytes, bool new_buffer = true) {
    write_file(path_, bytes);
    return buffer_.load_tab_file(path_.c_str(), new_buffer, [this](const char* text, const char* caption) {
      boxes_.push_back(std::string(caption) + "|" + text);
    });
  }
  int show(const std::string& bytes, int track) {
    write_file(path_, bytes);
    return buffer_.show_single_track(path_.c_str(), track, [this](const char* text, const char* caption) {
      boxes_.push_back(std::string(caption) + "|" + text);
    });
  }

  std::filesystem::path path_;
  TabBuffer buffer_;
  std::vector<std::string> boxes_;
};

TEST_F(TabBufferTest, LoadDropsEverySeparatorAndTrimsTheEnd) {
  // Only the end is trimmed: the blank line after "Report" stays, while the line break after
  // "Three" and the blank lines behind it go.
  ASSERT_EQ(load("Report\r\n\r\n" + sep + "One\r\n" + sep + sep + "Three\r\n \r\n\r\n"), 1);
  EXPECT_STREQ(buffer_.text(), "Report\r\n\r\nOne\r\nThree");
  EXPECT_TRUE(boxes_.empty());
  // The size follows the bytes of the file, so the separators and the trimmed blanks count here
  // although the text no longer holds them.
  const std::uintmax_t size = std::filesystem::file_size(path_);
  EXPECT_EQ(buffer_.size(), size + tab_buffer_spare);
}

TEST_F(TabBufferTest, LoadLimitOfFiftyThousandCharacters) {
  const std::string truncated = "Edit Buffer|Tabulature truncated.  View tracks individually.\n";
  struct Case {
    const char* name;
    std::string file;
    std::string shown;
    bool box;
  };
  // One below the limit, so that the next character is the 50000th. In the CR LF row the CR is
  // that character; the LF and the "b" still come along, which makes 50002 characters shown.
  const std::string a49999(49999, 'a');
  const std::vector<Case> cases = {
      {"exactly the limit", a49999 + "b", a49999 + "b", false},
      {"one above", a49999 + "bc", a49999 + "b", true},
      // Separators are not counted: all 50000 other characters are shown.
      {"separator inside", sep + a49999 + "bc", a49999 + "b", true},
      // A CR LF that meets the limit is taken whole, and with it the next place.
      {"CR LF at the limit", a49999 + "\r\nbcd", a49999 + "\r\nb", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The buffer and the boxes live on from row to row, so an earlier row's box would be counted
    // again.
    boxes_.clear();
    ASSERT_EQ(load(c.file), 1);
    EXPECT_EQ(std::string(buffer_.text()), c.shown);
    EXPECT_EQ(boxes_, c.box ? std::vector<std::string>{truncated} : std::vector<std::string>{});
  }
}

TEST_F(TabBufferTest, ControlCharactersAtTheLimitStopAtTheBufferEnd) {
  // The file has 50290 characters, but the control characters don't end the load at the limit. The
  // text runs on until it fills the buffer, less one place for the closing null.
  ASSERT_EQ(load(std::string(49990, 'a') + std::string(300, '\x01')), 1);
  EXPECT_EQ(buffer_.size(), tab_load_limit + tab_buffer_spare);
  EXPECT_EQ(std::strlen(buffer_.text()), buffer_.size() - 1);
}

TEST_F(TabBufferTest, ReusedBufferCutsALongerFileAtItsEnd) {
  ASSERT_EQ(load("short\r\n"), 1);
  // Seven bytes plus the spare. The second load keeps this size, so of the 1000 characters all but
  // the last place's worth are cut off.
  const std::uint32_t size = buffer_.size();
  ASSERT_EQ(load(std::string(1000, 'x'), false), 1);
  EXPECT_EQ(buffer_.size(), size);
  EXPECT_EQ(std::string(buffer_.text()), std::string(size - 1, 'x'));
}

TEST_F(TabBufferTest, LoadFailsWithoutAFileOrABuffer) {
  EXPECT_EQ(buffer_.load_tab_file(nullptr, true, {}), 0);
  EXPECT_EQ(buffer_.load_tab_file("", true, {}), 0);
  EXPECT_EQ(buffer_.load_tab_file((path_.string() + ".missing").c_str(), true, {}), 0);
  // load has just written the file, so the missing buffer alone makes this fail.
  EXPECT_EQ(load("text", false), 0);  // reuse without a buffer
  EXPECT_FALSE(buffer_.exists());
}

TEST_F(TabBufferTest, SingleTrackShowsItsPartAlone) {
  // Track n is what follows the nth separator, up to the next one or the end of the file. The
  // report before the first separator belongs to no track, and part 2 holds nothing but blanks.
  const std::string file =
      "Filename: x\r\n" + sep + "Track 1:\r\n|--|\r\n\r\n" + sep + " \r\n\r\n" + sep + "Track 3:\r\n\r\nNotes:\r\n";
  ASSERT_EQ(load(file), 1);
  struct Case {
    int track;
    const char* shown;
  };
  for (const Case& c : std::vector<Case>{{1, "Track 1:\r\n|--|"},
                                         {2, "Empty Track."},  // only blank lines
                                         {3, "Track 3:\r\n\r\nNotes:"},
                                         {4, "Empty Track."}}) {  // beyond the last separator
    SCOPED_TRACE(c.track);
    ASSERT_EQ(show(file, c.track), 1);
    EXPECT_STREQ(buffer_.text(), c.shown);
  }
}

TEST_F(TabBufferTest, SingleTrackIsCutToTheLimitAndTheBuffer) {
  ASSERT_EQ(load(std::string(60000, 'r')), 1);  // the largest buffer there is
  // The load above was itself truncated and left a box, which would hide whether the track below
  // raises one.
  boxes_.clear();
  // Blank lines past the limit are no cut: trimming drops them anyway.
  ASSERT_EQ(show(sep + std::string(tab_load_limit, 't') + "\r\n \r\n" + sep, 1), 1);
  EXPECT_TRUE(boxes_.empty());
  // Ten characters over the limit, and not blank, so this time the cut is reported.
  ASSERT_EQ(show(sep + std::string(50010, 't'), 1), 1);
  EXPECT_EQ(std::string(buffer_.text()), std::string(tab_load_limit, 't'));
  EXPECT_EQ(boxes_,
            std::vector<std::string>{"Edit Buffer|Track truncated.  Only its first 50000 characters are shown.\n"});

  // A new small buffer: showing a track doesn't enlarge it, so the 500 characters are cut to its
  // size less the closing null.
  ASSERT_EQ(load("small"), 1);
  ASSERT_EQ(show(sep + std::string(500, 't'), 1), 1);
  EXPECT_EQ(std::string(buffer_.text()), std::string(buffer_.size() - 1, 't'));
}

TEST_F(TabBufferTest, SingleTrackNeedsABufferAndAFile) {
  EXPECT_EQ(show(sep + "Track 1:\r\n", 1), 0);
  ASSERT_EQ(load("x"), 1);
  const BufferBox no_box = [](const char*, const char*) {};
  EXPECT_EQ(buffer_.show_single_track((path_.string() + ".missing").c_str(), 1, no_box), 0);
  EXPECT_EQ(buffer_.show_single_track("", 1, no_box), 0);
  // The failed calls left the loaded text alone.
  EXPECT_STREQ(buffer_.text(), "x");
}

TEST_F(TabBufferTest, StoredTextGrowsTheBufferInsteadOfCuttingTyping) {
  ASSERT_EQ(load("abc"), 1);
  EXPECT_STREQ(buffer_.store_text("typed"), "typed");
  // More than the buffer made for a file of three bytes can hold, so it has to grow.
  const std::string longer(500, 'q');
  EXPECT_EQ(std::string(buffer_.store_text(longer)), longer);
  EXPECT_GT(buffer_.size(), longer.size());
}

}  // namespace
}  // namespace fretwright::win::testing
