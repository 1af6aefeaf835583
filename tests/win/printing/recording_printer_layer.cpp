/*
 * Stands in for a printer in tests. show_dialog takes the next script and keeps its printer as the
 * current choice; create_job copies that choice into a new record and returns a job that writes
 * into the record. Records stay in the layer after their job objects are gone, so a test can read
 * them then. A job refers to its layer until its destructor has run, so the layer must outlive it.
 */
#include "tests/win/printing/recording_printer_layer.h"

#include <cmath>

namespace fretwright::win {
namespace {

// The layer's metrics hold for 10 points: a height of 10 at 12.5 points gives 12.5, which rounds
// to 13.
int scaled(int value, double points) { return static_cast<int>(std::lround(value * points / 10.0)); }

class RecordingJob : public PrintJob {
 public:
  // The faults are copied here, so a change to the layer's faults affects jobs created later, not
  // this one.
  RecordingJob(RecordingPrinterLayer& layer, std::size_t job) : layer_(layer), job_(job), faults_(layer.faults) {
    ++layer_.live_jobs;
  }
  ~RecordingJob() override { --layer_.live_jobs; }

  bool start_document(std::string_view job_name) override {
    if (faults_.start_document) return false;
    job().document_name = job_name;
    job().started = true;
    return true;
  }

  bool end_page() override {
    // The count includes the failing call, so a fault at 2 fails the second call and lets a third
    // succeed. The failed call leaves the open page as it is, and later text is added to it.
    if (++end_page_calls_ == faults_.end_page_call) return false;
    job().pages.push_back(std::move(job().open_page));
    // A moved-from vector has no guaranteed contents, so it is emptied before the next page is
    // drawn.
    job().open_page.clear();
    return true;
  }

  bool end_document() override {
    if (faults_.end_document) return false;
    job().ended = true;
    return true;
  }

  bool text_area(PageSize& size) override {
    if (faults_.text_area) return false;
    size = layer_.text_area;
    return true;
  }

  TextMetrics use_font(double points) override {
    job().points = points;
    const TextMetrics& at_10 = layer_.metrics;
    return TextMetrics{scaled(at_10.height, points), scaled(at_10.ascent, points),
                       scaled(at_10.external_leading, points), scaled(at_10.advance, points)};
  }

  bool draw_text(int x, int y, std::string_view text) override {
    if (++draw_calls_ == faults_.draw_call) return false;
    job().open_page.push_back(PrintedText{x, y, std::string(text)});
    return true;
  }

 private:
  // Looked up by index at each use, because a later create_job may grow the vector and move its
  // records, which would leave a stored reference dangling.
  RecordedJob& job() { return layer_.jobs[job_]; }

  RecordingPrinterLayer& layer_;
  std::size_t job_;
  JobFaults faults_;
  int end_page_calls_ = 0;
  int draw_calls_ = 0;
};

}  // namespace

bool RecordingPrinterLayer::show_dialog(PrintDialogForm form) {
  // Recorded before the script is applied, so the call shows the printer the dialog started from.
  dialog_calls.push_back(DialogCall{form, owner_, choice_});
  DialogScript script;
  if (!dialog_scripts.empty()) {
    script = dialog_scripts.front();
    dialog_scripts.pop_front();
  }
  // Cleared first, so a cancel or confirm after a failed dialog reports 0 and not the old code.
  last_error_ = 0;
  switch (script.outcome) {
    case DialogScript::Outcome::cancel: return false;
    case DialogScript::Outcome::fail: last_error_ = script.error; return false;
    case DialogScript::Outcome::confirm: break;
  }
  choice_ = script.names;
  return true;
}

std::unique_ptr<PrintJob> RecordingPrinterLayer::create_job() {
  if (fail_create_job) return nullptr;
  jobs.push_back(RecordedJob{});
  jobs.back().names = choice_;
  return std::make_unique<RecordingJob>(*this, jobs.size() - 1);
}

}  // namespace fretwright::win
