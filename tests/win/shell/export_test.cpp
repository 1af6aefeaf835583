// File > Export: the open MIDI file written through the score library, read
// back and checked against what the library makes of it.
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include "export_dialog.h"
#include "shell_fixture.h"

namespace fretwright::win::testing {
namespace {

using score::ConvertOptions;
using score::Format;

class ExportTest : public ShellTest {
 protected:
  // The export dialog answered with `choose`, then the save dialog with `out`.
  void export_to(const std::string& out, const std::function<void(ExportDialog&)>& choose) {
    platform_.on_modal = [choose](QDialog& dialog) {
      auto* export_dialog = dynamic_cast<ExportDialog*>(&dialog);
      if (export_dialog == nullptr) return int(QDialog::Rejected);
      choose(*export_dialog);
      return int(QDialog::Accepted);
    };
    platform_.file_answers.push_back(QString::fromStdString(out));
    run(600);
  }
  static void pick(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text)); }
};

TEST_F(ExportTest, WritesWhatTheLibraryMakesOfTheFileInEachFormat) {
  const std::string midi = write_midi(three_track_song());
  open(midi);
  platform_.boxes.clear();
  const std::pair<const char*, Format> formats[] = {
      {"MusicXML", Format::musicxml}, {"alphaTex", Format::alphatex}, {"Text tab", Format::text}, {"JSON", Format::json},
      {"Guitar Pro 5", Format::gp5}};
  for (const auto& [format, value] : formats) {
    SCOPED_TRACE(format);
    const std::string out = (folder_ / (std::string("song-") + format)).string();
    export_to(out, [format = format](ExportDialog& dialog) {
      pick(dialog.format_box(), format);
      pick(dialog.fingering_box(), "Nearest");
      pick(dialog.tuning_box(), "drop-d");
      dialog.capo_box()->setValue(2);
    });
    ConvertOptions options;
    options.format = value;
    options.fingering = score::Strategy::nearest;
    options.tuning = "drop-d";
    options.capo = 2;
    std::string expected;
    ASSERT_TRUE(score::convert_file(midi, options, expected).ok);

    const RecordedFileDialog& save = platform_.file_dialogs.back();
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.setup.title, "Export");
    EXPECT_EQ(save.setup.filter_description, format);
    EXPECT_EQ(save.setup.filter_pattern.toStdString(), "*" + std::string(score::format_suffix(value)));
    if (expected.empty()) {  // a writer this build does not have yet
      ASSERT_FALSE(platform_.boxes.empty());
      EXPECT_EQ(platform_.boxes.back().text, QString("This build of FRETWRIGHT cannot write %1 yet.").arg(format));
      EXPECT_FALSE(std::filesystem::exists(out));
      platform_.boxes.clear();
      continue;
    }
    EXPECT_TRUE(platform_.boxes.empty());
    EXPECT_EQ(read_file(out), expected);
    EXPECT_EQ(window_->statusBar()->currentMessage(), QString("Exported %1 to %2.").arg(format, QString::fromStdString(out)));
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
  EXPECT_TRUE(QString::fromUtf8(document.toJson()).contains("Lead Guitar"));
}

TEST_F(ExportTest, RefusalsAndFailuresSayWhy) {
  run(600);  // nothing open
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text, "No Midifile to export.");
  EXPECT_TRUE(platform_.modal_dialogs.empty());

  const std::string midi = write_midi(three_track_song());
  open(midi);
  platform_.boxes.clear();
  export_to("/dev/full", [](ExportDialog& dialog) { pick(dialog.format_box(), "JSON"); });
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_EQ(platform_.boxes[0].text, "Can't write export file /dev/full: No space left on device.");

  // The file has gone since it was converted: the library's own words.
  std::filesystem::remove(midi);
  platform_.boxes.clear();
  export_to((folder_ / "gone.json").string(), [](ExportDialog& dialog) { pick(dialog.format_box(), "JSON"); });
  ASSERT_EQ(platform_.boxes.size(), 1u);
  EXPECT_FALSE(platform_.boxes[0].text.isEmpty());
  EXPECT_FALSE(std::filesystem::exists(folder_ / "gone.json"));

  // Cancelled in the dialog or in the save dialog: nothing written, nothing said.
  platform_.boxes.clear();
  platform_.on_modal = nullptr;
  run(600);
  EXPECT_TRUE(platform_.boxes.empty());
}

TEST_F(ExportTest, CtrlEOpensTheExportFromTheEditWindow) {
  open(write_midi(three_track_song()));
  window_->show();
  window_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
  QTest::keyClick(window_->edit_window(), Qt::Key_E, Qt::ControlModifier);
  EXPECT_EQ(platform_.modal_dialogs, std::vector<std::string>{"fretwright::win::ExportDialog"});
}

}  // namespace
}  // namespace fretwright::win::testing
