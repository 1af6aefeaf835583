// File > Export: the open MIDI file written through the score library, read
// back and checked against what the library makes of it.
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include "tests/win/shell/shell_fixture.h"
#include "win/dialogs/export_dialog.h"

namespace fretwright::win::testing {
namespace {

using score::ConvertOptions;
using score::Format;

class ExportTest : public ShellTest {
 protected:
  // The export dialog answered with `choose`, then the save dialog with `out`.
  void export_to(const std::string& out, const std::function<void(ExportDialog&)>& choose) {
    // The handler stays installed after this call, so a later run(600) in the same test answers
    // the dialog in the same way until it is replaced or cleared. It takes a copy of `choose`,
    // which may be a temporary.
    platform_.on_modal = [choose](QDialog& dialog) {
      auto* export_dialog = dynamic_cast<ExportDialog*>(&dialog);
      // A dialog of another type is rejected, so `choose` only sees an ExportDialog.
      if (export_dialog == nullptr) return int(QDialog::Rejected);
      choose(*export_dialog);
      return int(QDialog::Accepted);
    };
    // The answer has to be queued before the command runs, because the save dialog is asked for
    // during run(600).
    platform_.file_answers.push_back(QString::fromStdString(out));
    run(600);
  }
  // The text must equal an item's text exactly. For an unknown text findText gives -1, which
  // leaves the box with nothing selected.
  static void pick(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }
};

TEST_F(ExportTest, WritesWhatTheLibraryMakesOfTheFileInEachFormat) {
  const std::string midi = write_midi(three_track_song());
  open(midi);
  // Loading shows a box of its own. Without this the check for an empty list after a successful
  // export would fail.
  platform_.boxes.clear();
  const std::pair<const char*, Format> formats[] = {{"MusicXML", Format::musicxml},
                                                    {"alphaTex", Format::alphatex},
                                                    {"Text tab", Format::text},
                                                    {"JSON", Format::json},
                                                    {"Guitar Pro 5", Format::gp5}};
  for (const auto& [format, value] : formats) {
    SCOPED_TRACE(format);
    // Names such as "song-JSON" carry no suffix, so the format picked in the dialog decides what
    // is written.
    const std::string out = (folder_ / (std::string("song-") + format)).string();
    // The init-capture gives the lambda its own copy of the name, which avoids capturing a
    // structured binding directly.
    export_to(out, [format = format](ExportDialog& dialog) {
      pick(dialog.format_box(), format);
      pick(dialog.fingering_box(), "Nearest");
      pick(dialog.tuning_box(), "drop-d");
      dialog.capo_box()->setValue(2);
    });
    // These repeat the choices made in the dialog above. The two places must change together, or
    // the file and the expected document will differ.
    ConvertOptions options;
    options.format = value;
    options.fingering = score::Strategy::nearest;
    options.tuning = "drop-d";
    options.capo = 2;
    std::string expected;
    ASSERT_TRUE(score::convert_file(midi, options, expected).status);

    const RecordedFileDialog& save = platform_.file_dialogs.back();
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.setup.title, "Export");
    EXPECT_EQ(save.setup.filter_description, format);
    // MusicXML is offered under two suffixes, the other formats under the one that the library
    // gives them.
    const std::string pattern =
        value == Format::musicxml ? "*.musicxml *.xml" : "*" + std::string(score::format_suffix(value));
    EXPECT_EQ(save.setup.filter_pattern.toStdString(), pattern);
    // The library can report success and still hand back no text. The window then has to say so
    // and create no file, and the box is cleared for the next format.
    if (expected.empty()) {  // a document that could not be made
      ASSERT_FALSE(platform_.boxes.empty());
      EXPECT_EQ(platform_.boxes.back().text, QString("Out of memory writing %1; nothing was exported.").arg(format));
      EXPECT_FALSE(std::filesystem::exists(out));
      platform_.boxes.clear();
      continue;
    }
    EXPECT_TRUE(platform_.boxes.empty());
    EXPECT_EQ(read_file(out), expected);
    EXPECT_EQ(window_->statusBar()->currentMessage(),
              QString("Exported %1 to %2.").arg(format, QString::fromStdString(out)));
  }
}

TEST_F(ExportTest, TheJsonExportReadsBackWithTheFilesParts) {
  open(write_midi(three_track_song()));
  const std::string out = (folder_ / "song.json").string();
  export_to(out, [](ExportDialog& dialog) { pick(dialog.format_box(), "JSON"); });
  QJsonParseError error;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(read_file(out)), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  EXPECT_TRUE(document.isObject());
  // The document is turned back into text and searched as a whole, so the test does not depend on
  // which key holds the track name.
  EXPECT_TRUE(QString::fromUtf8(document.toJson()).contains("Lead Guitar"));
}

TEST_F(ExportTest, RefusalsAndFailuresSayWhy) {
  run(600);  // nothing open
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text, "No Midifile to export.");
  // The refusal comes before the export dialog is opened.
  EXPECT_TRUE(platform_.modal_dialogs.empty());

  const std::string midi = write_midi(three_track_song());
  open(midi);
  platform_.boxes.clear();
  // On Linux /dev/full can be opened, but writing to it fails for lack of space. This reaches the
  // failure of the write, not that of the open, and the system's reason has to be in the message.
  export_to("/dev/full", [](ExportDialog& dialog) { pick(dialog.format_box(), "JSON"); });
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text, "Can't write export file /dev/full: No space left on device.");

  // The MIDI file itself, by its name or through a link, is never replaced.
  const auto before = std::filesystem::file_size(midi);
  std::filesystem::create_symlink(midi, folder_ / "link.json");
  // The link has another name but leads to the same file, so comparing path strings would not
  // catch it. The unchanged size shows that the file was not emptied before the refusal.
  for (const std::string& out : {midi, (folder_ / "link.json").string()}) {
    platform_.boxes.clear();
    export_to(out, [](ExportDialog& dialog) { pick(dialog.format_box(), "JSON"); });
    ASSERT_EQ(platform_.boxes.size(), 1u);
    EXPECT_TRUE(platform_.boxes[0].text.endsWith("it is the open Midifile.")) << platform_.boxes[0].text.toStdString();
    EXPECT_EQ(std::filesystem::file_size(midi), before);
  }

  // The file has gone since it was converted: the library's own words.
  std::filesystem::remove(midi);
  platform_.boxes.clear();
  // The window still has the file's name, so the command gets past the "No Midifile" refusal and
  // fails in the conversion. No output file may be left behind.
  export_to((folder_ / "gone.json").string(), [](ExportDialog& dialog) { pick(dialog.format_box(), "JSON"); });
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_FALSE(platform_.boxes[0].text.isEmpty());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "gone.json"));

  // Cancelled in the dialog or in the save dialog: nothing written, nothing said.
  platform_.boxes.clear();
  // The handler from the last export_to would still accept the dialog, so it is removed first.
  platform_.on_modal = nullptr;
  run(600);
  EXPECT_TRUE(platform_.boxes.empty());
}

TEST_F(ExportTest, TheSaveDialogOffersTheMidiFilesFolderAndName) {
  // The folder has to exist before write_midi puts a file in it.
  std::filesystem::create_directories(folder_ / "songs");
  open(write_midi(three_track_song(), "songs/Lagrima.mid"));
  export_to((folder_ / "out.atex").string(), [](ExportDialog& dialog) { pick(dialog.format_box(), "alphaTex"); });
  const FileDialogSetup& setup = platform_.file_dialogs.back().setup;
  EXPECT_EQ(setup.folder, QString::fromStdString((folder_ / "songs").string()));
  // The suffix of the open file gives way to that of the chosen format: Lagrima.mid exported as
  // alphaTex is offered as Lagrima.atex.
  EXPECT_EQ(setup.suggested_name, "Lagrima.atex");
}

// The format of a known suffix typed in the save dialog wins over the one
// chosen in the export dialog; other names take the chosen one.
TEST_F(ExportTest, ATypedSuffixDecidesTheFormat) {
  const std::string midi = write_midi(three_track_song());
  open(midi);
  // Builds the expected text with default options apart from the format, matching a dialog in
  // which nothing else is touched.
  const auto document = [&midi](Format format) {
    ConvertOptions options;
    options.format = format;
    std::string written;
    EXPECT_TRUE(score::convert_file(midi, options, written).status);
    return written;
  };
  // MusicXML is picked for each of these. The suffixes .json and .txt override it, while .song is
  // not a known suffix and leaves it in force.
  const std::pair<const char*, Format> cases[] = {{"typed.json", Format::json},
                                                  {"typed.XML", Format::musicxml},
                                                  {"typed.txt", Format::text},
                                                  {"typed.song", Format::musicxml}};
  for (const auto& [name, format] : cases) {
    SCOPED_TRACE(name);
    const std::string out = (folder_ / name).string();
    export_to(out, [](ExportDialog& dialog) { pick(dialog.format_box(), "MusicXML"); });
    EXPECT_EQ(read_file(out), document(format));
    // The message must name the format that was written, not the one picked in the dialog.
    EXPECT_EQ(window_->statusBar()->currentMessage(),
              QString("Exported %1 to %2.").arg(format_title(format), QString::fromStdString(out)));
  }
}

TEST_F(ExportTest, AFailedExportClearsTheEarlierSuccess) {
  open(write_midi(three_track_song()));
  export_to((folder_ / "song.json").string(), [](ExportDialog& dialog) { pick(dialog.format_box(), "JSON"); });
  // Makes sure that there is a message to clear, since otherwise the last check would pass without
  // proving anything.
  ASSERT_FALSE(window_->statusBar()->currentMessage().isEmpty());
  platform_.boxes.clear();
  export_to("/dev/full", [](ExportDialog& dialog) { pick(dialog.format_box(), "JSON"); });
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(window_->statusBar()->currentMessage(), "");
}

TEST_F(ExportTest, ViewExportedPageOpensTheLastPageExported) {
  run(601);
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text, "No exported page to view: export to an .html file first.");
  EXPECT_TRUE(platform_.browsed.empty());

  open(write_midi(three_track_song()));
  const std::string page = (folder_ / "song.html").string();
  // No format is picked here: the .html suffix alone makes the export a page, and .json does the
  // same for the next one.
  export_to(page, [](ExportDialog&) {});
  export_to((folder_ / "song.json").string(), [](ExportDialog&) {});  // not a page: the page stays the last
  platform_.boxes.clear();
  run(601);
  // One entry also shows that the earlier, refused command did not reach the browser.
  EXPECT_EQ(platform_.browsed, std::vector<QString>{QString::fromStdString(page)});
  EXPECT_TRUE(platform_.boxes.empty());

  platform_.browser_opens = false;
  run(601);
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text, QString("Can't open %1 in a browser.").arg(QString::fromStdString(page)));
}

TEST_F(ExportTest, CtrlEOpensTheExportFromTheEditWindow) {
  // Without an open file the command would show its refusal box and no dialog.
  open(write_midi(three_track_song()));
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QTest::keyClick(window_->edit_window(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(platform_.modal_dialogs, std::vector<std::string>{"fretwright::win::ExportDialog"});
}

}  // namespace
}  // namespace fretwright::win::testing
