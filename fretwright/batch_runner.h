#pragma once
// Converts the files of a batch in parallel: worker threads take the next
// file from a shared counter, each file on its own, and hand what happened
// back to the calling thread, which reports it.
#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fretwright/batch_report.h"
#include "fretwright/batch_sources.h"
#include "score/formats/format.h"

namespace fretwright::batch {

struct RunSettings {
  std::filesystem::path out_dir;
  int jobs = 1;
  bool resume = false;  // skip a file whose output is newer than it
};

// Writes one file's document as it is made: `produce` hands it to the sink it
// is given. False when it could not be written, the reason in the outcome.
using DocumentProducer = std::function<bool(const score::ByteSink& sink)>;
using DocumentOutput = std::function<bool(const DocumentProducer& produce)>;

// Converts `input` and writes its document through `output`; fills the counts
// of `outcome`, and its message when it returns false. Called on several
// threads at once.
using Converter =
    std::function<bool(const std::filesystem::path& input, const DocumentOutput& output, FileOutcome& outcome)>;

// Told of every file, on the thread that runs the batch.
class BatchObserver {
 public:
  virtual ~BatchObserver() = default;
  virtual void file_done(const FileOutcome& outcome) = 0;
  virtual void tick() {}  // several times a second while the batch runs
};

struct BatchSummary {
  long ok = 0;
  long failed = 0;
  long skipped = 0;
  long not_started = 0;  // left when `stop` was set
};

// Once `stop` is set no further file is started; the files under way are
// finished, so that only complete outputs remain.
BatchSummary convert_all(const std::vector<BatchItem>& items, const RunSettings& settings, const Converter& convert,
                         const std::atomic<bool>& stop, BatchObserver& observer);

}  // namespace fretwright::batch
