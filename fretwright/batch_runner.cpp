/*
 * Spreads the conversions over threads and brings their outcomes through one queue to the calling
 * thread, which counts them and calls the observer. Workers claim indexes from an atomic counter,
 * so no item is taken twice. The mutex guards the queue and workers_running, and collecting ends
 * once no worker runs and the queue is drained. Outcomes reach the observer in the order the files
 * finish, not in item order.
 */
#include "fretwright/batch_runner.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "fretwright/batch_output.h"

namespace fretwright::batch {
namespace fs = std::filesystem;
namespace {

// A missing output or an unreadable time gives false, and so do equal times; the file is then
// converted again.
bool output_is_newer(const fs::path& input, const fs::path& output) {
  std::error_code error;
  const fs::file_time_type output_time = fs::last_write_time(output, error);
  if (error) return false;
  const fs::file_time_type input_time = fs::last_write_time(input, error);
  return !error && output_time > input_time;
}

FileOutcome convert_one(const BatchItem& item, const RunSettings& settings, const Converter& convert, int writer) {
  FileOutcome outcome;
  outcome.input = item.input;
  outcome.output = item.output;
  // Starts as failed, so the early returns and the catch blocks below need only set a message.
  outcome.status = FileStatus::failed;
  if (!item.error.empty()) {
    outcome.message = item.error;
    return outcome;
  }
  const fs::path output = settings.out_dir / item.output;
  if (settings.resume && output_is_newer(item.input, output)) {
    outcome.status = FileStatus::skipped;
    outcome.message = "output is newer than the input";
    return outcome;
  }
  std::error_code error;
  // equivalent compares the files themselves, so links are seen through. It must come before any
  // writing, which would destroy the input.
  if (fs::exists(output, error) && fs::equivalent(item.input, output, error)) {
    outcome.message = "the output would replace the input";
    return outcome;
  }

  const auto start = std::chrono::steady_clock::now();
  const DocumentOutput write = [&](const DocumentProducer& produce) {
    std::string write_error;
    if (write_complete_file(output, produce, writer, write_error)) return true;
    outcome.message = write_error;
    return false;
  };
  // An exception leaving a thread's function would end the whole process, so it becomes this
  // file's message.
  try {
    if (convert(item.input, write, outcome)) outcome.status = FileStatus::ok;
  } catch (const std::bad_alloc&) {
    outcome.message = "out of memory converting it";
  } catch (const std::exception& e) {
    outcome.message = e.what();
  }
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return outcome;
}

}  // namespace

BatchSummary convert_all(const std::vector<BatchItem>& items, const RunSettings& settings, const Converter& convert,
                         const std::atomic<bool>& stop, BatchObserver& observer) {
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable changed;
  std::deque<FileOutcome> finished;
  int workers_running = 0;

  const std::size_t wanted = static_cast<std::size_t>(settings.jobs > 0 ? settings.jobs : 1);
  // 8 jobs for 3 items give 3 workers. No items still give one, which finds nothing to do and
  // ends.
  const std::size_t worker_count = std::max<std::size_t>(1, std::min(wanted, items.size()));
  std::vector<std::thread> workers;
  workers.reserve(worker_count);
  // Set before any thread starts, as each worker takes itself off this count when it ends.
  workers_running = static_cast<int>(worker_count);
  const auto work = [&](std::size_t w) {
    while (!stop.load()) {
      const std::size_t i = next.fetch_add(1);
      if (i >= items.size()) break;
      FileOutcome outcome = convert_one(items[i], settings, convert, static_cast<int>(w));
      {
        const std::lock_guard<std::mutex> guard(lock);
        finished.push_back(std::move(outcome));
      }
      changed.notify_one();
    }
    {
      const std::lock_guard<std::mutex> guard(lock);
      --workers_running;
    }
    changed.notify_one();
  };
  for (std::size_t w = 0; w < worker_count; ++w) {
    try {
      workers.emplace_back(work, w);
    } catch (const std::system_error&) {
      // The system gives no more threads: the ones running share the work.
      const std::lock_guard<std::mutex> guard(lock);
      // Takes off those that never started: with 8 wanted and a failure at w = 3, 5 go and 3
      // remain.
      workers_running -= static_cast<int>(worker_count - w);
      break;
    }
  }
  // With no thread at all, the calling thread converts everything first, and the observer hears of
  // it only afterwards.
  if (workers.empty()) {
    workers_running = 1;
    work(0);
  }

  BatchSummary summary;
  std::deque<FileOutcome> batch;
  for (bool done = false; !done;) {
    {
      std::unique_lock<std::mutex> guard(lock);
      // The time limit keeps tick coming while long files are under way and nothing finishes.
      changed.wait_for(guard, std::chrono::milliseconds(100),
                       [&] { return !finished.empty() || workers_running == 0; });
      // Swapping empties the queue in one short step, so the observer runs without the lock and
      // does not hold up the workers.
      batch.swap(finished);
      // A round that still brought outcomes is never the last; they are reported before the loop
      // ends.
      done = workers_running == 0 && batch.empty();
    }
    for (const FileOutcome& outcome : batch) {
      switch (outcome.status) {
        case FileStatus::ok: ++summary.ok; break;
        case FileStatus::failed: ++summary.failed; break;
        case FileStatus::skipped: ++summary.skipped; break;
      }
      observer.file_done(outcome);
    }
    batch.clear();
    observer.tick();
  }
  for (std::thread& worker : workers) worker.join();
  summary.not_started = static_cast<long>(items.size()) - summary.ok - summary.failed - summary.skipped;
  return summary;
}

}  // namespace fretwright::batch
