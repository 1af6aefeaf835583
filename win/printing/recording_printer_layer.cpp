/*
 * Plays scripted print dialogs and records what is sent to the devices it creates. Each device
 * gets its own entry in the layer's jobs and writes there, while a set of faults decides which of
 * its calls fail. Devices hold a reference to the layer and count themselves in live_devices, so
 * the layer must outlive them.
 */
#include "recording_printer_layer.h"

namespace fretwright::win {
namespace {

class RecordingDevice : public PrinterDevice {
 public:
  // The faults are copied here, so changing them on the layer affects only devices created later.
  RecordingDevice(RecordingPrinterLayer& layer, std::size_t job)
      : layer_(layer), job_(job), faults_(layer.faults) {
    ++layer_.live_devices;
  }
  ~RecordingDevice() override { --layer_.live_devices; }

  bool start_document(std::string_view job_name) override {
    if (faults_.start_document) return false;
    job().document_name = job_name;
    job().started = true;
    return true;
  }

  bool end_page() override {
    // Counted before comparing, so a fault of 0 never matches. With 2, the second call fails and
    // the third succeeds again; a failed call leaves the open page as it is.
    if (++end_page_calls_ == faults_.end_page_call) return false;
    job().pages.push_back(std::move(job().open_page));
    // A vector that has been moved from has no promised content, so it is emptied explicitly.
    job().open_page.clear();
    return true;
  }

  bool end_document() override {
    if (faults_.end_document) return false;
    job().ended = true;
    return true;
  }

  bool physical_page_size(PageSize& size) override {
    if (faults_.page_size) return false;
    size = layer_.page_size;
    return true;
  }

  TextMetrics text_metrics() override { return layer_.metrics; }

  bool draw_text(int x, int y, std::string_view text) override {
    if (++draw_calls_ == faults_.draw_call) return false;
    job().open_page.push_back(PrintedText{x, y, std::string(text)});
    return true;
  }

 private:
  // Looked up by index each time, because adding a job may move the vector's elements and leave a
  // stored reference dangling.
  RecordedJob& job() { return layer_.jobs[job_]; }

  RecordingPrinterLayer& layer_;
  std::size_t job_;
  DeviceFaults faults_;
  int end_page_calls_ = 0;
  int draw_calls_ = 0;
};

}  // namespace

bool RecordingPrinterLayer::show_print_dialog(PrintDialogRecord& record) {
  // Recorded before the outcome is applied, since a confirm overwrites the names and settings.
  dialog_calls.push_back(DialogCall{record.flags, record.owner, record.copies, record.names,
                                    record.settings.has_value()});
  DialogScript script;
  if (!dialog_scripts.empty()) {
    script = dialog_scripts.front();
    dialog_scripts.pop_front();
  }
  last_error_ = 0;
  switch (script.outcome) {
    case DialogScript::Outcome::cancel:
      return false;
    case DialogScript::Outcome::fail:
      last_error_ = script.error;
      return false;
    case DialogScript::Outcome::confirm:
      break;
  }
  record.names = script.names;
  record.settings = PrinterSettings{};
  return true;
}

std::unique_ptr<PrinterDevice> RecordingPrinterLayer::create_device(const PrinterNames& names,
                                                                    const PrinterSettings* settings) {
  if (fail_create_device) return nullptr;
  jobs.push_back(RecordedJob{});
  jobs.back().names = names;
  jobs.back().had_settings = settings != nullptr;
  return std::make_unique<RecordingDevice>(*this, jobs.size() - 1);
}

}  // namespace fretwright::win
