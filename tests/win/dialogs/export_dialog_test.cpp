/*
 * Checks that the export dialog hands conversion options through its controls unchanged and turns
 * new choices into the matching options. A dialog is built from a ConvertOptions, its boxes are
 * set directly without showing the window, and options() is read back and compared.
 */
#include "win/dialogs/export_dialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFormLayout>
#include <QSpinBox>

#include "score/instrument.h"

using namespace fretwright::win;
using fretwright::score::ConvertOptions;
using fretwright::score::Fit;
using fretwright::score::Format;
using fretwright::score::Strategy;

namespace {

TEST(ExportDialogTest, OffersEveryChoiceAndStartsFromTheLastOnes) {
  ConvertOptions last;
  last.format = Format::json;
  last.fingering = Strategy::lowest;
  last.tuning = "drop-d";
  last.capo = 3;
  last.fit = Fit::transpose;
  last.transpose = -5;
  last.frets = 21;
  ExportDialog dialog(nullptr, last);
  EXPECT_NE(dialog.findChild<QFormLayout*>(), nullptr);

  QStringList formats;
  for (int i = 0; i < dialog.format_box()->count(); ++i) formats << dialog.format_box()->itemText(i);
  EXPECT_EQ(formats, (QStringList{"MusicXML", "alphaTex", "Text tab", "JSON", "Guitar Pro 5", "Web page"}));
  EXPECT_EQ(dialog.fingering_box()->count(), 3);
  // The count comes from the presets themselves, so a preset added there but not offered in the
  // dialog fails here.
  EXPECT_EQ(dialog.tuning_box()->count(), static_cast<int>(fretwright::score::tuning_preset_names().size()));
  EXPECT_EQ(dialog.fit_box()->count(), 3);

  const ConvertOptions same = dialog.options();
  EXPECT_EQ(same.format, Format::json);
  EXPECT_EQ(same.fingering, Strategy::lowest);
  EXPECT_EQ(same.tuning, "drop-d");
  EXPECT_EQ(same.capo, 3);
  EXPECT_EQ(same.fit, Fit::transpose);
  EXPECT_EQ(same.transpose, -5);
  EXPECT_EQ(same.frets, 21);  // what the dialog does not offer stays
  EXPECT_TRUE(dialog.transpose_box()->isEnabled());

  dialog.format_box()->setCurrentIndex(0);
  dialog.fingering_box()->setCurrentIndex(1);
  dialog.tuning_box()->setCurrentIndex(dialog.tuning_box()->findText("open-g"));
  dialog.capo_box()->setValue(99);  // held to the frets there are
  dialog.fit_box()->setCurrentIndex(0);
  // Fit index 0 is automatic, where the transpose box is disabled; options() then gives 0 and not
  // the -5 the dialog was opened with.
  EXPECT_FALSE(dialog.transpose_box()->isEnabled());
  const ConvertOptions changed = dialog.options();
  EXPECT_EQ(changed.format, Format::musicxml);
  EXPECT_EQ(changed.fingering, Strategy::nearest);
  EXPECT_EQ(changed.tuning, "open-g");
  EXPECT_EQ(changed.capo, fretwright::score::max_frets);
  EXPECT_EQ(changed.fit, Fit::automatic);
  EXPECT_EQ(changed.transpose, 0);
}

TEST(ExportDialogTest, AnUnknownTuningStartsAtTheFirstPreset) {
  ConvertOptions last;
  // A list of notes is no preset name, so the box has no entry to match and options() reports the
  // first preset instead of this text.
  last.tuning = "E2 A2 D3 G3 B3 E4";
  ExportDialog dialog(nullptr, last);
  EXPECT_EQ(dialog.options().tuning, std::string(fretwright::score::tuning_preset_names().front()));
}

}  // namespace
