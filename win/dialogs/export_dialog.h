#pragma once
// The Export dialog: how the open MIDI file is written through the score
// library (format, fingering, tuning preset, capo and fit). It only chooses;
// the window converts and writes.
#include <QDialog>

#include "score/convert.h"

class QComboBox;
class QSpinBox;

namespace fretwright::win {

class ExportDialog : public QDialog {
  Q_OBJECT

 public:
  // Starts from `options`: the choices of the last export.
  ExportDialog(QWidget* owner, const score::ConvertOptions& options);

  // The choices made, over the options it started from.
  score::ConvertOptions options() const;

  QComboBox* format_box() const { return format_; }
  QComboBox* fingering_box() const { return fingering_; }
  QComboBox* tuning_box() const { return tuning_; }
  QSpinBox* capo_box() const { return capo_; }
  QComboBox* fit_box() const { return fit_; }
  QSpinBox* transpose_box() const { return transpose_; }

 private:
  score::ConvertOptions start_;
  QComboBox* format_;
  QComboBox* fingering_;
  QComboBox* tuning_;
  QSpinBox* capo_;
  QComboBox* fit_;
  QSpinBox* transpose_;
};

// What the save dialog offers for `format`: its name and its file pattern.
QString format_title(score::Format format);

}  // namespace fretwright::win
