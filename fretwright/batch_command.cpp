// fretwright batch [options] SOURCE... --out DIR
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <istream>
#include <new>
#include <streambuf>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "fretwright/batch_output.h"
#include "fretwright/batch_pages.h"
#include "fretwright/batch_progress.h"
#include "fretwright/batch_report.h"
#include "fretwright/batch_runner.h"
#include "fretwright/batch_sources.h"
#include "fretwright/commands.h"
#include "fretwright/convert_options.h"
#include "fretwright/thread_count.h"

namespace fretwright::program {
namespace fs = std::filesystem;

namespace {

constexpr const char* batch_usage =
    "Usage: fretwright batch [options] SOURCE... --out DIR\n"
    "Converts every .mid, .midi and .kar file under the SOURCE folders (recursively), and every\n"
    "file named, into DIR with the folders mirrored, several files at a time. A SOURCE of -\n"
    "reads the paths to convert from standard input, one a line; a relative path stays at its\n"
    "place below DIR, absolute ones are placed below the deepest folder they all share.\n"
    "On a terminal a progress bar shows how far it is; otherwise only errors are printed.\n"
    "Exit status: 0 all converted, 1 some failed, 2 a usage error, 130 or 143 when stopped by\n"
    "Ctrl-C or SIGTERM (the files under way are finished, no output is left half-written).\n"
    "\n"
    "  --out DIR, -o DIR  where the outputs go (required)\n"
    "  -j N, --jobs N     files converted at once (default: the number of cores)\n"
    "  --report FILE      one JSON line a file: path, output, status (ok, failed, skipped),\n"
    "                     parts, notes, hard_violations, avoidable_violations, warnings,\n"
    "                     seconds, message\n"
    "  --resume           skip files whose output is newer than the file\n"
    "  --memory MB        most memory one job may take, by estimate, in MiB (default: three\n"
    "                     quarters of the memory, shared among the jobs); a file that would\n"
    "                     need more fails, and the batch goes on\n"
    "  -0, --null         the paths on standard input end in NUL bytes (find -print0)\n"
    "  --                 every argument after it is a SOURCE, even one starting with -\n"
    "\n"
    "The format is MusicXML unless --format names another. Web pages (html) share one copy of\n"
    "their renderer in DIR/fretwright-page/, and DIR/index.html lists them.\n"
    "\n";

// Bounds both a value given with -j and the default taken from the number of cores.
constexpr int max_jobs = 1024;

// Set by the signal handler, read by the workers: lock-free, so safe in a handler.
std::atomic<bool> stop_requested{false};
// Kept for the exit status, which is 128 plus this number: 130 for SIGINT (2) and 143 for SIGTERM
// (15).
std::atomic<int> stop_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

// The number is stored before the flag, so whoever sees the flag set also finds the signal that
// set it. A handler may do very little; these two lock-free stores are all it does.
extern "C" void request_stop(int signal_number) {
  stop_signal.store(signal_number);
  stop_requested.store(true);
}

// Ctrl-C and SIGTERM stop the batch after the files under way; a second one
// ends the process at once (SA_RESETHAND).
class StopOnSignals {
 public:
  // Installs the handler for both signals and keeps the previous actions, which the destructor
  // puts back. The object must therefore live as long as the batch is to end cleanly.
  StopOnSignals() {
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    // The first delivery of a signal puts its default action back, which is what lets a repeated
    // Ctrl-C end the process. SA_RESTART is not set, so a system call that a signal interrupts may
    // fail with EINTR and has to be retried by its caller.
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGINT, &action, &old_interrupt_);
    sigaction(SIGTERM, &action, &old_terminate_);
  }
  ~StopOnSignals() {
    sigaction(SIGINT, &old_interrupt_, nullptr);
    sigaction(SIGTERM, &old_terminate_, nullptr);
  }
  // A copy would restore the old actions a second time, and too early if it died first.
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  struct sigaction old_interrupt_ {};
  struct sigaction old_terminate_ {};
};

// Digits only, from `low` to `high`.
bool parse_count(const std::string& text, long low, long high, long& count) {
  // Nine digits at most keep the value below 1,000,000,000, which fits even a 32-bit long, so the
  // sum below cannot overflow. Empty text is refused here as well.
  if (text.empty() || text.size() > 9) return false;
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    // For "42" the value goes from 0 to 4 and then to 4 * 10 + 2 = 42. Leading zeros are accepted,
    // so "007" is 7.
    value = value * 10 + (c - '0');
  }
  if (value < low || value > high) return false;
  // Written only on success; a refused text leaves the caller's value as it was.
  count = value;
  return true;
}

bool parse_jobs(const std::string& text, int& jobs) {
  long value = 0;
  if (!parse_count(text, 1, max_jobs, value)) return false;
  jobs = static_cast<int>(value);
  return true;
}

// Three quarters of the memory this process may use (the machine's, or its
// control group's when less), shared among the jobs.
std::size_t default_memory_per_job(int jobs) {
  unsigned long long total = static_cast<unsigned long long>(::sysconf(_SC_PHYS_PAGES)) *
                             static_cast<unsigned long long>(::sysconf(_SC_PAGESIZE));
  // This is the memory limit of a version 2 control group. Where the file does not exist, the
  // machine's memory stands.
  if (std::FILE* limit = std::fopen("/sys/fs/cgroup/memory.max", "r")) {
    unsigned long long group = 0;
    // A group without a limit holds the word "max", which does not parse as a number, so the total
    // is left alone. A limit above the machine's memory is ignored too.
    if (std::fscanf(limit, "%llu", &group) == 1 && group > 0 && group < total) total = group;
    std::fclose(limit);
  }
  // With 16 GiB and 4 jobs this is 16 / 4 * 3 = 12 GiB, and 3 GiB for each job. Dividing before
  // multiplying keeps the intermediate value small.
  const unsigned long long share = total / 4 * 3 / static_cast<unsigned long long>(std::max(1, jobs));
  // No job gets less than 256 MiB: 4 GiB shared by 32 jobs would be 96 MiB each, and the floor
  // applies instead.
  return static_cast<std::size_t>(std::max<unsigned long long>(share, 256ull << 20));
}

// A report that is one of the batch's own files would destroy it: an input,
// or an output the batch is about to write.
std::string report_clash(const fs::path& report, const std::vector<batch::BatchItem>& items, const fs::path& out_dir) {
  // Inputs are compared by device and inode, which finds the same file through a link or another
  // spelling of its path. Outputs may not exist yet, so they are compared by resolved path. The
  // result is the message to print, or empty when nothing clashes.
  struct stat target {};
  const bool exists = ::stat(report.c_str(), &target) == 0;
  std::error_code ignored;
  // The weak form accepts a path whose last components do not exist, as is usual for a new report.
  const fs::path where = fs::weakly_canonical(report, ignored);
  for (const batch::BatchItem& item : items) {
    struct stat input {};
    if (exists && ::stat(item.input.c_str(), &input) == 0 && input.st_dev == target.st_dev &&
        input.st_ino == target.st_ino) {
      return "the report " + report.string() + " is the input " + item.input.string() + "; it is left as it is";
    }
    // Comparing the bare file names first spares resolving the path of nearly every output. An
    // item with an empty output has nothing to compare.
    if (!item.output.empty() && item.output.filename() == report.filename() &&
        fs::weakly_canonical(out_dir / item.output, ignored) == where) {
      return "the report " + report.string() + " is the output of " + item.input.string();
    }
  }
  return {};
}

struct BatchArguments {
  CommandOptions options;
  std::vector<std::string> sources;
  std::string out_dir;
  std::string report;
  // 0 means that -j was not given; parse_jobs refuses 0, so it cannot come from the user.
  // conversion_options replaces it with the default.
  int jobs = 0;
  long memory_mb = 0;  // per job; 0 for the default
  bool resume = false;
  bool null_separated = false;
  bool help = false;
};

// 0 when the arguments are good, else the usage error's status (printed).
int parse_batch_arguments(const std::vector<std::string>& args, BatchArguments& parsed) {
  // Gets an option's value from "--out=DIR" or from the argument after it. In the second case it
  // moves `i` onto that argument, so that it is not read again as a SOURCE. It returns false when
  // nothing follows; "--out=" returns true with an empty value, which the callers have to refuse.
  const auto value_of = [&](std::size_t& i, std::string_view name, std::string& value) {
    const std::string& arg = args[i];
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 && arg[name.size()] == '=') {
      value = arg.substr(name.size() + 1);
      return true;
    }
    if (i + 1 >= args.size()) return false;
    value = args[++i];
    return true;
  };
  // Matches the bare name or the name followed by "=". Looking at the character after the name
  // keeps "--output" from passing as "--out".
  const auto is = [](const std::string& arg, std::string_view name) {
    return arg == name || (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
                           name.substr(0, 2) == "--" && arg[name.size()] == '=');
  };
  const ArgumentStep source = [&](std::size_t& i) -> std::optional<int> {
    parsed.sources.push_back(args[i]);
    return std::nullopt;
  };
  const ArgumentStep own_option = [&](std::size_t& i) -> std::optional<int> {
    const std::string& arg = args[i];
    std::string value;
    if (is(arg, "--out") || arg == "-o") {
      if (!value_of(i, "--out", value) || value.empty()) return usage_error("batch", arg + " needs a folder");
      parsed.out_dir = value;
    } else if (is(arg, "--jobs") || arg == "-j" || (arg.size() > 2 && arg.compare(0, 2, "-j") == 0)) {
      // Only the joined form such as "-j4" has 'j' as its second character and more after it;
      // "--jobs" has '-' there. "-j4" gives "4", while "-j 4", "--jobs 4" and "--jobs=4" go
      // through value_of.
      if (arg.size() > 2 && arg[1] == 'j') {
        value = arg.substr(2);
      } else if (!value_of(i, "--jobs", value)) {
        return usage_error("batch", arg + " needs a number of jobs");
      }
      if (!parse_jobs(value, parsed.jobs)) {
        return usage_error("batch", "bad value \"" + value + "\" for -j (1 to " + std::to_string(max_jobs) + ")");
      }
    } else if (is(arg, "--report")) {
      if (!value_of(i, "--report", value) || value.empty()) return usage_error("batch", "--report needs a file name");
      parsed.report = value;
    } else if (is(arg, "--memory")) {
      if (!value_of(i, "--memory", value)) return usage_error("batch", "--memory needs a number of MiB");
      // The upper limit is 2^24 MiB, so turning it into bytes with a shift by 20 gives at most
      // 2^44, which a 64-bit size holds.
      if (!parse_count(value, 16, 1L << 24, parsed.memory_mb)) {
        return usage_error("batch", "bad value \"" + value + "\" for --memory (MiB a job, 16 to 16777216)");
      }
    } else if (arg == "--resume") {
      parsed.resume = true;
    } else if (arg == "-0" || arg == "--null") {
      parsed.null_separated = true;
    } else {
      return usage_error("batch", "unknown option \"" + arg + "\"");
    }
    return std::nullopt;
  };
  int status = 0;
  switch (walk_arguments(args, "batch", parsed.options, source, own_option, status)) {
    // Returns before the checks for SOURCE and --out, so that help can be asked for alone;
    // run_batch looks at the flag after the status.
    case ArgumentsEnd::help: parsed.help = true; return 0;
    case ArgumentsEnd::stopped: return status;
    case ArgumentsEnd::read: break;
  }
  if (parsed.sources.empty()) return usage_error("batch", "no SOURCE given (files, folders, or - for a list)");
  if (parsed.out_dir.empty()) return usage_error("batch", "no output folder given (--out DIR)");
  return 0;
}

// The converter's messages start with the file's name; the report and the
// error lines name the file already.
std::string without_name(const std::string& message, const std::string& name) {
  // The length must exceed the name and ": " together, so what remains is never empty. With the
  // name "a.mid", "a.mid: bad header" becomes "bad header"; a message that starts in another way
  // is returned unchanged.
  if (message.size() > name.size() + 2 && message.compare(0, name.size(), name) == 0 &&
      message.compare(name.size(), 2, ": ") == 0) {
    return message.substr(name.size() + 2);
  }
  return message;
}

}  // namespace

namespace {

// The conversion each file gets: the cores the workers leave finger its parts, and each worker has
// its share of the memory.
score::ConvertOptions conversion_options(BatchArguments& parsed) {
  // Also writes the default number of jobs back into `parsed`, so it must run before run_batch
  // copies that number into its settings.
  const int cores = usable_cores();
  if (parsed.jobs == 0) parsed.jobs = std::min(cores, max_jobs);
  score::ConvertOptions convert = parsed.options.convert;
  // With 8 cores, 3 jobs get 8 / 3 = 2 threads each, and 16 jobs would get 0, which is raised to
  // 1. By default there are as many jobs as cores, up to max_jobs, so each has one thread unless
  // there are more cores than that.
  convert.threads = std::max(1, cores / parsed.jobs);
  convert.memory_budget =
      parsed.memory_mb > 0 ? static_cast<std::size_t>(parsed.memory_mb) << 20 : default_memory_per_job(parsed.jobs);
  return convert;
}

bool make_output_folder(const fs::path& out_dir) {
  std::error_code folder_error;
  // The return value is false for a folder that already exists, so the error code and is_directory
  // decide instead.
  fs::create_directories(out_dir, folder_error);
  if (!folder_error && fs::is_directory(out_dir)) return true;
  std::fprintf(stderr, "fretwright batch: cannot create output folder %s: %s\n", batch::printable(out_dir).c_str(),
               folder_error.message().c_str());
  return false;
}

// One file of the batch: fingered, counted into `outcome`, its document handed to `output`.
bool convert_one(const score::ConvertOptions& convert, batch::BatchPages* pages, const fs::path& input,
                 const batch::DocumentOutput& output, batch::FileOutcome& outcome) {
  const std::string name = input.string();
  const score::ConvertResult result = score::finger_file(name, convert);
  // `pages` is null unless the format is HTML. The part summaries are recorded here, while the
  // score is at hand, for the index written at the end of the batch.
  if (pages != nullptr && result.status) pages->converted(outcome.output, result.score);
  // Counted before the status is looked at, so a failed file reports its warnings too.
  outcome.warnings = static_cast<long>(result.score.warnings.size());
  if (!result.status) {
    outcome.message = without_name(result.status.message(), name);
    outcome.message += max_input_hint(name, convert);
    return false;
  }
  outcome.parts = static_cast<long>(result.score.parts.size());
  // These sums add to what `outcome` already holds, so the caller must pass one whose counts start
  // at zero.
  for (const score::FingeredPart& part : result.score.parts) {
    outcome.notes += part.playability.notes;
    outcome.hard_violations += part.playability.hard_violations;
    outcome.avoidable_violations += part.playability.avoidable_violations;
  }
  // The document is not built here: `output` gets a function that writes it into whatever sink it
  // is given, and its answer decides whether the file counts as converted.
  return output([&](const score::ByteSink& sink) {
    try {
      // A page's link to the shared renderer depends on how deep its output lies, so the layout is
      // made per file; other formats use the common one.
      const score::FormatOptions layout =
          pages != nullptr ? pages->layout_for(convert.layout, outcome.output) : convert.layout;
      return score::write_document(result.score, convert.format, layout, sink);
    } catch (const std::bad_alloc&) {
      // Caught here so that one document too large for the memory fails alone and the exception
      // does not leave the producer.
      return false;  // reported as a document that could not be made
    }
  });
}

// The line a terminal gets at the end, and the batch's status.
int end_of_batch(const batch::BatchSummary& summary, std::size_t items, bool terminal,
                 std::chrono::steady_clock::time_point start, bool written) {
  if (terminal) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "%ld converted, %ld failed, %ld skipped in %.1f s\n", summary.ok, summary.failed,
                 summary.skipped, seconds);
  }
  // A stop takes precedence over failures, so a stopped batch returns 130 or 143 even when files
  // had failed.
  if (stop_requested.load()) {
    std::fprintf(stderr, "fretwright batch: stopped; %ld of %zu files not converted\n", summary.not_started, items);
    return 128 + stop_signal.load();
  }
  // `written` covers the report and the index: losing either fails the batch even if every file
  // was converted.
  return summary.failed > 0 || !written ? status_failed : status_ok;
}

// Standard input as a stream, read only when a list is asked for. (std::cin
// would cost every process the set-up of the standard streams.)
class StdinBuffer : public std::streambuf {
 protected:
  // The stream calls this when its buffer is used up. It refills up to 4096 bytes and points the
  // get area at them; nothing read, whether at the end or on an error, ends the stream.
  int_type underflow() override {
    const std::size_t got = std::fread(buffer_, 1, sizeof buffer_, stdin);
    if (got == 0) return traits_type::eof();
    setg(buffer_, buffer_, buffer_ + got);
    // The conversion keeps a byte of 0xFF from being taken for the end-of-file value, which a
    // plain signed char would allow.
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  char buffer_[4096];
};

}  // namespace

// Every check that can refuse the batch as a whole comes before the first conversion: arguments,
// output folder, report clash, opening the report and, for pages, writing the renderer. The files
// are then converted, and the progress, the report and the index are finished in that order.
int run_batch(const std::vector<std::string>& args) {
  BatchArguments parsed;
  if (const int status = parse_batch_arguments(args, parsed); status != 0) return status;
  if (parsed.help) {
    std::fputs(batch_usage, stdout);
    std::fputs(convert_options_usage().data(), stdout);
    return status_ok;
  }
  const score::ConvertOptions convert = conversion_options(parsed);
  if (!make_output_folder(parsed.out_dir)) return status_failed;

  batch::SourceOptions source_options;
  // The output names end in the suffix of the chosen format, so the format must be settled before
  // the sources are collected.
  source_options.suffix = score::format_suffix(convert.format);
  source_options.null_separated = parsed.null_separated;
  StdinBuffer stdin_buffer;
  std::istream standard_input(&stdin_buffer);
  const std::vector<batch::BatchItem> items = batch::collect_sources(parsed.sources, standard_input, source_options);
  if (!parsed.report.empty()) {
    // Must come before the report is opened, since by then an input of the same name could already
    // be lost.
    if (const std::string clash = report_clash(parsed.report, items, parsed.out_dir); !clash.empty()) {
      std::fprintf(stderr, "fretwright batch: %s\n", batch::printable(clash).c_str());
      return status_failed;
    }
  }
  // What an earlier run killed before it could clean up.
  batch::remove_stale_temporaries(parsed.out_dir);

  // From here on a signal lets the batch end cleanly: the outputs under
  // way are finished, the report holds every file done.
  stop_requested.store(false);
  // Installed after the sources are collected, so Ctrl-C while a list is being read from standard
  // input still has the effect it had before. It is declared ahead of the report and the progress
  // and is therefore destroyed after them.
  const StopOnSignals stop_on_signals;
  batch::ReportFile report;
  std::string report_error;
  if (!parsed.report.empty() && !report.open(parsed.report, report_error)) {
    std::fprintf(stderr, "fretwright batch: %s\n", batch::printable(report_error).c_str());
    return status_failed;
  }

  const bool pages = convert.format == score::Format::html;
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  // Outcomes pass along a chain: for pages, page_set records each one and hands it on to this
  // object, which was given the report; for other formats they come here directly.
  batch::BatchProgress progress(stderr, terminal, static_cast<long>(items.size()), report);
  // The index name is chosen from the complete list of items, so that the index never takes the
  // name of a page the batch writes.
  batch::BatchPages page_set(parsed.out_dir, batch::index_name(items), progress);
  // Written before any page, because every page refers to these files.
  if (pages && !page_set.write_renderer(report_error)) {
    std::fprintf(stderr, "fretwright batch: %s\n", batch::printable(report_error).c_str());
    return status_failed;
  }
  // Captures by reference, so the options and page_set must outlive convert_all, as they do here.
  const batch::Converter converter = [&](const fs::path& input, const batch::DocumentOutput& output,
                                         batch::FileOutcome& outcome) {
    return convert_one(convert, pages ? &page_set : nullptr, input, output, outcome);
  };

  batch::RunSettings settings;
  settings.out_dir = parsed.out_dir;
  settings.jobs = parsed.jobs;
  settings.resume = parsed.resume;
  const auto start = std::chrono::steady_clock::now();
  // The two observers are different classes, and the conditional needs one common type; the cast
  // to their base supplies it.
  const batch::BatchSummary summary = batch::convert_all(
      items, settings, converter, stop_requested, pages ? static_cast<batch::BatchObserver&>(page_set) : progress);
  // Ends the progress display before any of the messages below is printed.
  progress.finish();
  const bool report_written = report.finish(report_error);
  if (!report_written) std::fprintf(stderr, "fretwright batch: %s\n", batch::printable(report_error).c_str());
  std::string index_error;
  // Tried even when the report could not be finished or the batch was stopped, so the index lists
  // the files that were done. Other formats have no index and count as written.
  const bool index_written = !pages || page_set.write_index(index_error);
  if (!index_written) std::fprintf(stderr, "fretwright batch: %s\n", batch::printable(index_error).c_str());
  return end_of_batch(summary, items.size(), terminal, start, report_written && index_written);
}

}  // namespace fretwright::program
