// Open Midifile: the conversion run, the view of all tracks, the Tracks menu
// and the track items.
#include <algorithm>

#include "tests/win/shell/shell_fixture.h"

namespace fretwright::win::testing {
namespace {

using namespace fretwright::testing;

// The temporary file holds this byte once for each track, while the text in the view must hold
// none. The cast matters where char is signed: the byte is then negative, and a plain 250 would
// equal no char of the string in std::count.
const char separator = static_cast<char>(250);

// Four tracks: no notes and no texts; no notes and a name; notes and a name;
// notes and no texts.
Bytes four_track_song() {
  Bytes drums = text_meta(0, 0x03, "Drums");
  append(drums, end_of_track());
  // The order fixes the labels the tests expect: the bare end of track becomes "(e)", the name
  // without notes "(E:Drums)", the name with notes "(Lead Guitar)", and notes without texts "()".
  return midi_file({end_of_track(), drums, guitar_track(), bass_track()});
}

TEST_F(ShellTest, OpenMidifileShowsAllTracksAndListsThem) {
  const std::string path = write_midi(four_track_song());
  open(path);

  // An assertion that ends the test, because the next line takes an element that an empty list
  // does not have.
  ASSERT_EQ(platform_.file_dialogs.size(), 1u);
  const RecordedFileDialog& dialog = platform_.file_dialogs[0];
  EXPECT_FALSE(dialog.save);
  EXPECT_EQ(dialog.owner, window_.get());
  EXPECT_EQ(dialog.setup.title, "Load Midifile");
  EXPECT_EQ(dialog.setup.filter_description, "MID");
  EXPECT_EQ(dialog.setup.filter_pattern, "*.mid *.midi *.kar");
  EXPECT_EQ(window_->midi_file_name(), path);
  // Comparing the whole list shows that the wait cursor was set once and taken back once, in that
  // order.
  EXPECT_EQ(platform_.cursors, (std::vector<CursorShape>{CursorShape::wait, CursorShape::arrow}));

  // The file on disk keeps separators and "\r\n" line ends. The checks on the view below make sure
  // that both are gone from what is shown.
  const std::string tab = temporary_file();
  EXPECT_EQ(std::count(tab.begin(), tab.end(), separator), 4);
  EXPECT_NE(tab.find("\r\n"), std::string::npos);

  const QString view = view_text();
  EXPECT_TRUE(view.startsWith("Filename:     " + QString::fromStdString(path) + "\n"));
  EXPECT_FALSE(view.contains(QChar(250)));
  EXPECT_FALSE(view.contains('\r'));
  EXPECT_TRUE(view.contains("Track 3:\nName: Lead Guitar.\n"));
  EXPECT_TRUE(view.contains("Track 4:\n"));
  EXPECT_FALSE(view.endsWith('\n'));
  EXPECT_TRUE(window_->tab_buffer().exists());
  // 0 stands for all tracks; single tracks count from 1.
  EXPECT_EQ(window_->selected_track(), 0);

  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text, "4 tracks read in.");
  EXPECT_EQ(platform_.boxes[0].caption, "Note:");
  EXPECT_EQ(platform_.boxes[0].owner, window_.get());
  EXPECT_EQ(platform_.boxes[0].icon, BoxIcon::stop);

  EXPECT_EQ(track_items(),
            (QStringList{"&All Tracks", "Track 1 (e)", "Track 2 (E:Drums)", "Track 3 (Lead Guitar)", "Track 4 ()"}));
  const QList<QAction*> items = window_->tracks_menu()->actions();
  // Item 0 is "&All Tracks", so the loop starts at 1. Track n carries the number 999 + n: Track 1
  // has 1000 and Track 3 has 1002, the values that other tests pass to run().
  for (int i = 1; i < items.size(); ++i) EXPECT_EQ(items[i]->data().toInt(), 999 + i);
}

TEST_F(ShellTest, TrackLabelsTakeTheFirstTextThatIsThere) {
  // In MIDI files 0x01 is a text, 0x03 a track name, 0x04 an instrument name and 0x05 a lyric. The
  // first track has a text and an instrument, and the text wins. In the second the lyric comes
  // first in the file, yet the label is the instrument.
  Bytes with_text = text_meta(0, 0x01, "Verse");
  append(with_text, text_meta(0, 0x04, "Nylon"));
  append(with_text, note_on(0, 60));
  append(with_text, end_of_track());
  Bytes instrument_and_lyric = text_meta(0, 0x05, "la la");
  append(instrument_and_lyric, text_meta(0, 0x04, "Steel"));
  append(instrument_and_lyric, end_of_track());
  Bytes ampersand = text_meta(0, 0x03, "Bass & Drums");
  append(ampersand, note_on(0, 40));
  append(ampersand, end_of_track());
  open(write_midi(midi_file({with_text, instrument_and_lyric, ampersand})));

  ASSERT_EQ(track_items().size(), 4);
  EXPECT_EQ(track_items()[1], "Track 1 (Verse)");
  EXPECT_EQ(track_items()[2], "Track 2 (E:Steel)");
  // Shown as the track's own text, the '&' making no mnemonic.
  EXPECT_EQ(window_->tracks_menu()->actions()[3]->iconText(), "Track 3 (Bass & Drums)");
}

TEST_F(ShellTest, ALongPathIsUsedWhole) {
  // The file name alone has 204 characters, still below the 255 that common file systems allow, so
  // a path cut to a short fixed buffer would show up here.
  const std::string path = write_midi(three_track_song(), std::string(200, 'n') + ".mid");
  open(path);
  EXPECT_EQ(window_->midi_file_name(), path);
  EXPECT_TRUE(view_text().startsWith("Filename:     " + QString::fromStdString(path) + "\n"));
}

TEST_F(ShellTest, ASecondFileRebuildsTheTracksMenu) {
  open(write_midi(four_track_song(), "four.mid"));
  open(write_midi(three_track_song(), "three.mid"));
  // The first file left five items. Four now, numbered from 1 again, show that the old track items
  // were replaced and not added to.
  EXPECT_EQ(track_items(), (QStringList{"&All Tracks", "Track 1 (e)", "Track 2 (Lead Guitar)", "Track 3 ()"}));
  ASSERT_EQ(platform_.boxes.size(), 2u);
  EXPECT_EQ(platform_.boxes[1].text, "3 tracks read in.");
  EXPECT_TRUE(view_text().contains("three.mid"));
}

TEST_F(ShellTest, FailedRunShowsTwoBoxesAndKeepsTheView) {
  const std::string good = write_midi(three_track_song(), "good.mid");
  open(good);
  const QString shown = view_text();
  // Forgets what the good file recorded, so that the counts below belong to the failed run alone.
  platform_.boxes.clear();
  platform_.cursors.clear();
  std::vector<std::size_t> cursor_changes_at_box;
  // Notes how many cursor changes had happened when each box came up: 1 means only the wait cursor
  // was set, 2 would mean the arrow was already back.
  platform_.on_box = [&](const RecordedBox&) { cursor_changes_at_box.push_back(platform_.cursors.size()); };

  // The header announces three tracks, the file holds two.
  Bytes short_file = header(1, 3);
  append(short_file, track(note_on(0, 60)));
  append(short_file, track(end_of_track()));
  const std::string bad = write_midi(short_file, "bad.mid");
  open(bad);

  ASSERT_EQ(platform_.boxes.size(), 2u);
  // The third track header is looked for at the end of the file. The reader's own message comes
  // first, then that of the run which gives up because of it.
  EXPECT_EQ(platform_.boxes[0].text, "Can't read MIDI track header, status=0.");
  EXPECT_EQ(platform_.boxes[1].text, "Can't read MIDI track.");
  for (const RecordedBox& box : platform_.boxes) {
    EXPECT_EQ(box.owner, window_->edit_window());
    EXPECT_EQ(box.caption, "");
    EXPECT_EQ(box.icon, BoxIcon::stop);
  }
  EXPECT_EQ(platform_.cursors, (std::vector<CursorShape>{CursorShape::wait, CursorShape::arrow}));
  EXPECT_EQ(cursor_changes_at_box, (std::vector<std::size_t>{1, 1}));  // both during the run
  EXPECT_EQ(view_text(), shown);
  // "&All Tracks" and the three tracks of the good file: the failed run leaves the menu alone too.
  EXPECT_EQ(track_items().size(), 4);
  EXPECT_EQ(window_->midi_file_name(), good);  // what plays stays with what is shown
}

TEST_F(ShellTest, MissingFileReportsTheReaderThenTheRun) {
  open((folder_ / "nowhere.mid").string());
  ASSERT_EQ(platform_.boxes.size(), 2u);
  EXPECT_TRUE(platform_.boxes[0].text.startsWith("Can't open MIDI file '"));
  EXPECT_EQ(platform_.boxes[1].text, "Can't read MIDI header.");
  // With no earlier file to fall back on, a failed run leaves no buffer and an empty view.
  EXPECT_FALSE(window_->tab_buffer().exists());
  EXPECT_EQ(view_text(), "");
}

TEST_F(ShellTest, CancelledOpenChangesNothing) {
  open(write_midi(three_track_song()));
  const QString shown = view_text();
  const std::string name = window_->midi_file_name();
  platform_.boxes.clear();
  platform_.cursors.clear();

  window_->dispatch(500);  // no answer scripted: the dialog is cancelled
  // One dialog from open() and the cancelled one. No cursor change after it means that no
  // conversion was started.
  EXPECT_EQ(platform_.file_dialogs.size(), 2u);
  EXPECT_TRUE(platform_.boxes.empty());
  EXPECT_TRUE(platform_.cursors.empty());
  EXPECT_EQ(window_->midi_file_name(), name);
  EXPECT_EQ(view_text(), shown);
}

TEST_F(ShellTest, TrackItemsShowOneTrackAndAllTracksShowsThemAgain) {
  open(write_midi(four_track_song()));
  const QString all = view_text();

  run(1002);  // Track 3
  EXPECT_TRUE(view_text().startsWith("Track 3:\nName: Lead Guitar.\n"));
  EXPECT_FALSE(view_text().contains("Filename:"));
  EXPECT_FALSE(view_text().contains("Track 4:"));
  EXPECT_EQ(window_->selected_track(), 3);

  run(1000);  // a track without notes has an empty part
  EXPECT_EQ(view_text(), "Empty Track.");
  EXPECT_EQ(window_->selected_track(), 1);

  run(1500);  // beyond the tracks of the file
  // Number 1500 would be track 501. It gets the same text as a track without notes, and no box.
  EXPECT_EQ(view_text(), "Empty Track.");

  // The whole text must come back exactly, although single tracks have replaced it in the view
  // meanwhile.
  run(515);
  EXPECT_EQ(view_text(), all);
  EXPECT_EQ(window_->selected_track(), 0);
  EXPECT_EQ(platform_.boxes.size(), 1u);  // only "4 tracks read in."
}

TEST_F(ShellTest, TrackItemsAndAllTracksFailWithoutATabulature) {
  // Nothing has been opened, so each command must fail with its own message, the single track
  // first.
  run(1000);
  run(515);
  ASSERT_EQ(platform_.boxes.size(), 2u);
  EXPECT_EQ(platform_.boxes[0].text, "Can't read single track.");
  EXPECT_EQ(platform_.boxes[1].text, "Open a MIDI file first.");
  for (const RecordedBox& box : platform_.boxes) {
    EXPECT_EQ(box.owner, window_.get());
    EXPECT_EQ(box.caption, "");
  }
}

TEST_F(ShellTest, AllTracksReportsAMissingTemporaryFile) {
  open(write_midi(three_track_song()));
  // Both commands read this file again when they are run, so removing it after a good open makes
  // them fail while the view keeps its text.
  std::filesystem::remove(temporary_file_path());
  const QString shown = view_text();
  run(515);
  ASSERT_EQ(platform_.boxes.size(), 2u);
  // Box 0 is the "tracks read in" note from open().
  EXPECT_EQ(platform_.boxes[1].text, "Can't read temporary tab file.");
  EXPECT_EQ(platform_.boxes[1].owner, window_->edit_window());
  EXPECT_EQ(view_text(), shown);
  run(1001);
  EXPECT_EQ(platform_.boxes.back().text, "Can't read single track.");
}

TEST_F(ShellTest, LongTabulatureIsTruncatedWithABox) {
  Bytes notes;
  // The pitches run from 52 to 75 and start again at i = 24. The number of notes only has to push
  // the tabulature past 50000 bytes, which is checked first below.
  for (int i = 0; i < 3000; ++i) append(notes, note_on(48, 52 + i % 24));
  append(notes, end_of_track());
  open(write_midi(midi_file({notes})));

  ASSERT_GT(std::filesystem::file_size(temporary_file_path()), 50000u);
  // The truncation is reported before the number of tracks.
  ASSERT_EQ(platform_.boxes.size(), 2u);
  EXPECT_EQ(platform_.boxes[0].text, "Tabulature truncated.  View tracks individually.\n");
  EXPECT_EQ(platform_.boxes[0].caption, "Edit Buffer");
  EXPECT_EQ(platform_.boxes[0].icon, BoxIcon::none);
  EXPECT_EQ(platform_.boxes[0].owner, window_.get());
  EXPECT_EQ(platform_.boxes[1].text, "1 tracks read in.");
  EXPECT_EQ(window_->tab_buffer().size(), 50080u);
  // One less than the buffer size, which leaves room for the terminating null.
  EXPECT_LE(std::strlen(window_->tab_buffer().text()), 50079u);

  run(1000);
  EXPECT_LE(view_text().size(), 50000);
  EXPECT_TRUE(view_text().startsWith("Track 1:\n"));
  // The track alone is cut too, and says so in the same kind of box.
  ASSERT_EQ(platform_.boxes.size(), 3u);
  EXPECT_EQ(platform_.boxes[2].text, "Track truncated.  Only its first 50000 characters are shown.\n");
  EXPECT_EQ(platform_.boxes[2].caption, "Edit Buffer");
  EXPECT_EQ(platform_.boxes[2].icon, BoxIcon::none);
  EXPECT_EQ(platform_.boxes[2].owner, window_.get());
}

}  // namespace
}  // namespace fretwright::win::testing
