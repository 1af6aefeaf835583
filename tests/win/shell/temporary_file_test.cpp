// Each window converts into a temporary folder of its own, and a failed open
// leaves the tabulature, its track items and the file to play as they were.
#include <sys/stat.h>

#include "tests/win/shell/shell_fixture.h"

namespace fretwright::win::testing {
namespace {

using namespace fretwright::testing;

// The name is a text meta event of type 3, the track name in a MIDI file. It ends up in the tab
// text and in the track's menu item, which is how the tests tell songs apart.
Bytes one_track_song(const std::string& name) {
  Bytes part = text_meta(0, 0x03, name);
  append(part, note_on(0, 64));
  append(part, end_of_track());
  return midi_file({part});
}

TEST_F(ShellTest, TwoWindowsOverOneFolderKeepTheirOwnTabulature) {
  // A platform of its own keeps the other window's answers and boxes out of platform_. It is
  // declared before the window that uses it and so outlives it.
  ScriptedPlatform other_platform;
  MainWindow other(other_platform);
  // The other window converts last. If both wrote to one temporary file, the first window would
  // find "Second Song" when it next reads its own.
  open(write_midi(one_track_song("First Song"), "first.mid"));
  other_platform.file_answers.push_back(
      QString::fromStdString(write_midi(one_track_song("Second Song"), "second.mid")));
  other.dispatch(500);

  EXPECT_NE(other.temporary_file_name(), window_->temporary_file_name());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "fretzxx.tmp"));
  // All Tracks, and then command 1000 for the single track, fetch the text anew instead of leaving
  // the view as the conversion filled it.
  run(515);
  EXPECT_TRUE(view_text().contains("Name: First Song."));
  EXPECT_FALSE(view_text().contains("Second Song"));
  run(1000);
  EXPECT_TRUE(view_text().contains("Name: First Song."));
  EXPECT_EQ(track_items()[1], "Track 1 (First Song)");
  EXPECT_TRUE(other.edit_window()->toPlainText().contains("Name: Second Song."));
  EXPECT_EQ(platform_.boxes.size(), 1u);  // only "1 tracks read in."
}

TEST_F(ShellTest, AFolderThatCannotBeWrittenDoesNotStopTheConversion) {
  // Written while the test's folder is still current, and opened by its full path after the
  // change.
  const std::string path = write_midi(three_track_song());
  const std::filesystem::path locked = folder_ / "locked";
  std::filesystem::create_directory(locked);
  ::chmod(locked.c_str(), 0555);
  // A superuser writes anywhere but into /proc.
  std::filesystem::current_path(::geteuid() == 0 ? std::filesystem::path("/proc") : locked);
  open(path);
  EXPECT_TRUE(window_->tab_buffer().exists());
  EXPECT_TRUE(view_text().contains("Name: Lead Guitar."));
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text, "3 tracks read in.");
  // The conversion put nothing into the folder it couldn't write to.
  EXPECT_TRUE(std::filesystem::is_empty(locked));
  std::filesystem::current_path(folder_);
  ::chmod(locked.c_str(), 0755);
}

// Track 2 is selected before the failing open, so that a fall back to the full view or to another
// track would show.
TEST_F(ShellTest, AFailedOpenKeepsWhatWasThere) {
  const std::string good = write_midi(three_track_song(), "good.mid");
  open(good);
  run(1001);  // Track 2, Lead Guitar
  const QString shown = view_text();
  const std::string tab = temporary_file();
  const QStringList items = track_items();

  write_file(folder_ / "notes.mid", "These are not MIDI notes.\n");
  open((folder_ / "notes.mid").string());
  // The good open raised one box and the failing one two more, of which the header message is the
  // last.
  ASSERT_EQ(platform_.boxes.size(), 3u);
  EXPECT_EQ(platform_.boxes[2].text, "Can't read MIDI header.");
  EXPECT_EQ(view_text(), shown);
  EXPECT_EQ(track_items(), items);
  EXPECT_EQ(temporary_file(), tab);
  EXPECT_EQ(window_->selected_track(), 2);
  EXPECT_EQ(window_->midi_file_name(), good);

  // These commands need the temporary file, so they show that it is still usable and not merely
  // unchanged.
  run(515);
  EXPECT_TRUE(view_text().contains("Name: Lead Guitar."));
  run(1002);
  EXPECT_TRUE(view_text().startsWith("Track 3:"));
  run(533);
  std::string commands;
  // The commands are joined into one text, so that one search covers them all and a failure can
  // print them.
  for (const std::string& command : mci_->commands) commands += command + "\n";
  EXPECT_NE(commands.find("good.mid"), std::string::npos) << commands;
  EXPECT_EQ(commands.find("notes.mid"), std::string::npos) << commands;
  EXPECT_EQ(platform_.boxes.size(), 3u);
}

TEST_F(ShellTest, AFailedWriteOfTheTemporaryFileIsReportedAndKeepsWhatWasThere) {
  open(write_midi(three_track_song(), "good.mid"));
  const QString shown = view_text();
  const std::string tab = temporary_file();
  // The run's fresh file lies beside the temporary file; here it leads to a full disk.
  const std::filesystem::path fresh = temporary_file_path().parent_path() / "fretzxx.new";
  // /dev/full can be opened, but every write to it fails for lack of space, so the conversion
  // fails while writing its output and not before.
  std::filesystem::create_symlink("/dev/full", fresh);
  // Drops the box of the good open, so that the one counted below comes from the failed write.
  platform_.boxes.clear();

  open(write_midi(one_track_song("Other"), "other.mid"));
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text,
            QString::fromStdString("Can't write to '" + fresh.string() + "': No space left on device."));
  EXPECT_EQ(platform_.boxes[0].owner, window_->edit_window());
  EXPECT_EQ(view_text(), shown);
  EXPECT_EQ(temporary_file(), tab);
  EXPECT_EQ(window_->midi_file_name(), (folder_ / "good.mid").string());
  // symlink_status looks at the link itself. Following it would lead to /dev/full, which exists;
  // the check holds only when the link is gone.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(fresh)));
}

}  // namespace
}  // namespace fretwright::win::testing
