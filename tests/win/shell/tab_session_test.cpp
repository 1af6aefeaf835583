// The session without a window: what a conversion replaces, what a failure
// leaves, and the temporary folder's life.
#include "win/shell/tab_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/midi_builder.h"
#include "tests/win/shell/shell_fixture.h"

namespace fretwright::win::testing {
namespace {

// Follows one session from its first conversion to its end. The failed conversion comes while
// track 2 is shown, so both the selection and the full text have something to lose.
TEST(TabSessionTest, AConversionReplacesAllAndAFailureNothing) {
  std::vector<std::string> reports;
  // Declared outside the block, so that the folder can still be looked up once the session is
  // destroyed.
  std::filesystem::path folder;
  {
    TabSession session([&reports](const char* text) { reports.emplace_back(text); });
    ASSERT_FALSE(session.temporary_file_name().empty());
    folder = std::filesystem::path(session.temporary_file_name()).parent_path();
    const fretwright::testing::TempFile good(three_track_song());
    const BufferBox no_box = [](const char*, const char*) {};
    ASSERT_EQ(session.convert(good.path(), no_box), std::optional<std::int16_t>(3));
    EXPECT_EQ(session.midi_file_name(), good.path());
    // A copy, since show_track puts another text into the same buffer.
    const std::string shown = session.tab_buffer().text();
    ASSERT_TRUE(session.show_track(2, no_box));
    EXPECT_EQ(session.selected_track(), 2);

    // A file that is no MIDI file: reported, and the tabulature of the first stays.
    const fretwright::testing::TempFile bad(fretwright::testing::Bytes{'n', 'o', 'p', 'e'});
    EXPECT_FALSE(session.convert(bad.path(), no_box));
    EXPECT_FALSE(reports.empty());
    EXPECT_EQ(session.midi_file_name(), good.path());
    EXPECT_EQ(session.selected_track(), 2);
    // The buffer held only track 2, so getting the full text back shows that the failed conversion
    // left its source intact.
    ASSERT_TRUE(session.show_all_tracks(no_box));
    EXPECT_EQ(session.tab_buffer().text(), shown);

    // Without a typed text the buffer's own is saved; a typed one is taken as it is, its closing
    // line break included.
    EXPECT_EQ(std::string(session.text_to_save(std::nullopt)), shown);
    EXPECT_EQ(std::string(session.text_to_save(std::string("typed\r\n"))), "typed\r\n");

    // Closing drops the buffer, the song's name and the temporary file but keeps the folder, which
    // goes only with the session.
    session.close(true);
    EXPECT_FALSE(session.tab_buffer().exists());
    EXPECT_TRUE(session.midi_file_name().empty());
    EXPECT_FALSE(std::filesystem::exists(session.temporary_file_name()));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
  }
  EXPECT_FALSE(std::filesystem::exists(folder));
}

}  // namespace
}  // namespace fretwright::win::testing
