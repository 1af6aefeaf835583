/*
 * Shows conversion options in combo and spin boxes and reads them back into a copy of the options
 * it was given. Enum choices travel as integer item data, so their wording and order can change
 * freely, while a tuning is known by its text alone. The caller's options stay untouched; the
 * result is fetched through options().
 */
#include "win/dialogs/export_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "score/instrument.h"

namespace fretwright::win {

namespace {

using score::Fit;
using score::Format;
using score::Strategy;

template <typename Value>
void add_choice(QComboBox* box, const QString& text, Value value) {
  box->addItem(text, static_cast<int>(value));
}

// A value that is not in the list leaves the current item as it was.
template <typename Value>
void select(QComboBox* box, Value value) {
  const int index = box->findData(static_cast<int>(value));
  if (index >= 0) box->setCurrentIndex(index);
}

// With no current item the data converts to 0, so a box must be filled before it is read.
template <typename Value>
Value chosen(const QComboBox* box) {
  return static_cast<Value>(box->currentData().toInt());
}

}  // namespace

QString format_title(Format format) {
  const std::string_view title = score::format_info(format).title;
  // A string_view need not end in a zero byte, so its length is passed along.
  return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

ExportDialog::ExportDialog(QWidget* owner, const score::ConvertOptions& options)
    : QDialog(owner),
      start_(options),
      format_(new QComboBox(this)),
      fingering_(new QComboBox(this)),
      tuning_(new QComboBox(this)),
      capo_(new QSpinBox(this)),
      fit_(new QComboBox(this)),
      transpose_(new QSpinBox(this)) {
  setWindowTitle("Export");
  setObjectName("export_dialog");

  for (const score::FormatInfo& info : score::formats()) add_choice(format_, format_title(info.format), info.format);
  add_choice(fingering_, "Optimal", Strategy::optimal);
  add_choice(fingering_, "Nearest", Strategy::nearest);
  add_choice(fingering_, "Lowest", Strategy::lowest);
  for (std::string_view name : score::tuning_preset_names()) {
    tuning_->addItem(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
  }
  // The ranges are set before the values because a spin box clamps: with its default range of 0 to
  // 99, a transpose of -5 would become 0.
  capo_->setRange(0, score::max_frets);
  add_choice(fit_, "Automatic", Fit::automatic);
  add_choice(fit_, "None", Fit::none);
  add_choice(fit_, "Transpose", Fit::transpose);
  transpose_->setRange(-48, 48);
  transpose_->setSuffix(" semitones");

  select(format_, options.format);
  select(fingering_, options.fingering);
  const int tuning = tuning_->findText(QString::fromStdString(options.tuning));
  // An unknown tuning name falls back to the first preset.
  tuning_->setCurrentIndex(tuning >= 0 ? tuning : 0);
  capo_->setValue(options.capo);
  select(fit_, options.fit);
  transpose_->setValue(options.transpose);
  const auto enable_transpose = [this] { transpose_->setEnabled(chosen<Fit>(fit_) == Fit::transpose); };
  // Called once by hand, because the signal is connected after the initial selection and would not
  // report it.
  enable_transpose();
  connect(fit_, &QComboBox::currentIndexChanged, this, enable_transpose);

  auto* form = new QFormLayout;
  form->addRow("&Format:", format_);
  form->addRow("F&ingering:", fingering_);
  form->addRow("&Tuning:", tuning_);
  form->addRow("&Capo:", capo_);
  form->addRow("F&it:", fit_);
  form->addRow("T&ranspose:", transpose_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Only the caption changes; the button keeps its Ok role and still emits accepted.
  buttons->button(QDialogButtonBox::Ok)->setText("&Export...");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
}

score::ConvertOptions ExportDialog::options() const {
  // Starting from the copy keeps the fields this dialog has no control for.
  score::ConvertOptions options = start_;
  options.format = chosen<Format>(format_);
  options.fingering = chosen<Strategy>(fingering_);
  options.tuning = tuning_->currentText().toStdString();
  options.capo = capo_->value();
  options.fit = chosen<Fit>(fit_);
  // The disabled box keeps its number, so it is read only for Fit::transpose: 5 entered before
  // switching to "None" comes back as 0.
  options.transpose = options.fit == Fit::transpose ? transpose_->value() : 0;
  return options;
}

}  // namespace fretwright::win
