// Names in the tab text as the system spells them, saved back byte for byte;
// a Save that fails says so and why. The run writes a MIDI file's own texts
// in ASCII; the file's name is what may bring other bytes.
#include <QTextCursor>

#include "tests/win/shell/shell_fixture.h"
#include "win/tab_file/tab_text.h"

namespace fretwright::win::testing {
namespace {

using namespace fretwright::testing;

// The temporary file as the view holds it: no separators, no trailing blanks.
std::string shown_bytes(std::string tab) {
  std::erase(tab, static_cast<char>(250));
  while (!tab.empty() && std::string_view(" \t\r\n").find(tab.back()) != std::string_view::npos) tab.pop_back();
  return tab;
}

TEST(TabTextTest, EncodingFollowsTheBytes) {
  struct Case {
    std::string bytes;
    TabEncoding encoding;
    QString shown;
  };
  const std::vector<Case> cases = {
      {"plain\r\nASCII", TabEncoding::utf8, "plain\nASCII"},
      {"Mes chansons \xC3\xA9 \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC", TabEncoding::utf8,
       QString::fromUtf8("Mes chansons \u00e9 \u00fc \u65e5\u672c")},
      {"Caf\xE9\xA0", TabEncoding::latin1, QString::fromUtf8("Caf\u00e9\u00a0")},
      {"cut \xE6\x97", TabEncoding::latin1, QString::fromLatin1("cut \xE6\x97")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tab_encoding(c.bytes), c.encoding) << c.bytes;
    EXPECT_EQ(view_text_from_tab(c.bytes, c.encoding), c.shown);
    TabEncoding back = c.encoding;
    EXPECT_EQ(tab_text_from_view(c.shown, back), c.bytes);
    EXPECT_EQ(back, c.encoding);
  }
  // Typed characters that Latin-1 cannot hold turn the whole text to UTF-8.
  TabEncoding encoding = TabEncoding::latin1;
  EXPECT_EQ(tab_text_from_view(QString::fromUtf8("Caf\u00e9 \u266a"), encoding), "Caf\xC3\xA9 \xE2\x99\xAA");
  EXPECT_EQ(encoding, TabEncoding::utf8);
}

TEST_F(ShellTest, NamesShowAsTheSystemSpellsThemAndSaveAsTheRunWroteThem) {
  struct Case {
    const char* folder;
    std::string track_name;
    TabEncoding encoding;
    QString shown_name;
  };
  const std::vector<Case> cases = {
      {"Mes chansons \xC3\xA9 \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC", "Lead", TabEncoding::utf8,
       QString::fromUtf8("Mes chansons \u00e9 \u00fc \u65e5\u672c")},
      // A no-break space that the view must keep.
      {"Caf\xC3\xA9\xC2\xA0"
       "Bar",
       "Lead", TabEncoding::utf8, QString::fromUtf8("Caf\u00e9\u00a0Bar")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    std::filesystem::create_directories(folder_ / c.folder);
    Bytes part = text_meta(0, 0x03, c.track_name);
    append(part, note_on(0, 64));
    append(part, end_of_track());
    const std::string path = write_midi(midi_file({part}), std::string(c.folder) + "/song.mid");
    open(path);
    EXPECT_EQ(window_->view_encoding(), c.encoding);
    EXPECT_TRUE(view_text().contains(c.shown_name)) << view_text().toStdString();

    const std::string out = (folder_ / "saved.tab").string();
    platform_.file_answers.push_back(QString::fromStdString(out));
    run(513);
    EXPECT_EQ(read_file(out), shown_bytes(temporary_file()));
    run(504);  // unchanged: nothing to ask
    EXPECT_TRUE(platform_.save_questions.empty());
  }
}

TEST_F(ShellTest, AFailedSaveIsReportedWithTheSystemsReason) {
  open(write_midi(three_track_song()));
  platform_.boxes.clear();
  platform_.file_answers.push_back("/dev/full");
  run(513);
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text, "Can't write tabulature file /dev/full: No space left on device.");
  EXPECT_EQ(platform_.boxes[0].owner, window_.get());
  EXPECT_EQ(platform_.boxes[0].icon, BoxIcon::stop);
}

}  // namespace
}  // namespace fretwright::win::testing
