// The batch benchmark: generates a collection of MIDI files of mixed sizes,
// converts it with `fretwright batch -j 1` and with -j N on N CPUs, and prints
// the speed-up against the target of 0.7 x N and the peak memory.
//   fretwright_batch_bench [--fretwright PATH] [--data DIR] [--files N] [--jobs 1,2,4,8] [--runs N]
//                          [--format F]
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/midi_generator.h"

namespace fs = std::filesystem;

namespace {

struct Options {
  std::string fretwright = FRETWRIGHT_PATH;
  fs::path data = "bench-data";
  long files = 10000;
  std::vector<int> jobs = {1, 2, 4, 8};
  int runs = 3;
  std::string format = "musicxml";
};

// The exit status stays -1 and the figures stay 0 when fork or wait4 fails. A child ended by a
// signal also gives -1, but with its figures filled in.
struct Measured {
  int exit_status = -1;
  double wall_seconds = 0;
  double cpu_seconds = 0;
  long peak_rss_kib = 0;
};

// The CPUs this process may use, highest first (CPU 0 tends to take the
// system's interrupts).
std::vector<int> allowed_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> cpus;
  // main pins children to the front of this list, so a failed query still yields one entry, CPU 0.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return {0};
  for (int cpu = CPU_SETSIZE - 1; cpu >= 0; --cpu) {
    if (CPU_ISSET(cpu, &set)) cpus.push_back(cpu);
  }
  return cpus;
}

// Runs the program on the given CPUs; its peak memory is that of the whole
// process, all workers together.
Measured run_on(const std::vector<std::string>& argv, const std::vector<int>& cpus) {
  std::vector<char*> args;
  // The pointers lead into argv's own strings, so argv must live until the child has started. The
  // cast is needed because execv takes pointers to non-const char, and the list must end with a
  // null.
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  Measured result;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return result;
  if (pid == 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu : cpus) CPU_SET(cpu, &set);
    // The CPU set survives execv and is inherited by the threads the program starts, so it
    // confines all workers.
    sched_setaffinity(0, sizeof set, &set);
    execv(args[0], args.data());
    // Reached only when execv fails. _exit leaves without flushing the stdio buffers copied from
    // the parent, whose text could otherwise appear twice.
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return result;
  result.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
  };
  result.cpu_seconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  result.peak_rss_kib = usage.ru_maxrss;
  result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Mostly small files, some large: the note counts of a typical collection.
long notes_of_file(long index) {
  static constexpr long sizes[] = {150, 400, 800, 1500, 2500, 4000, 8000, 20000};
  static constexpr int weights[] = {20, 25, 20, 15, 10, 6, 3, 1};
  // The weights add up to 100, and 7919 leaves 19 modulo 100, which shares no factor with 100. Any
  // hundred files in a row therefore hit each value from 0 to 99 once and get exactly the listed
  // mix. Index 3 gives 57; less 20 and 25 that is 12, below the third weight, so the file is asked
  // for 800 notes.
  long pick = (index * 7919) % 100;
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    if (pick < weights[i]) return sizes[i];
    pick -= weights[i];
  }
  return sizes[0];
}

struct Collection {
  fs::path folder;
  long files = 0;
  long notes = 0;
  std::uintmax_t bytes = 0;
};

// A hundred files a folder; made once and kept for the next run.
Collection make_collection(const fs::path& data, long files) {
  Collection collection{data / ("batch-" + std::to_string(files)), files, 0, 0};
  const fs::path stamp = collection.folder / "complete";
  std::ifstream existing(stamp);
  // The stamp is written last, so a folder left by an interrupted run has none and is built again
  // from scratch. When both totals can be read, the files are reused without being opened.
  if (existing >> collection.notes >> collection.bytes) return collection;
  fs::remove_all(collection.folder);
  for (long i = 0; i < files; ++i) {
    const fs::path file = collection.folder / ("set" + std::to_string(i / 100)) / ("song" + std::to_string(i) + ".mid");
    // Files 0 to 99 go into set0 and 100 to 199 into set1; each folder is made when its first file
    // comes up.
    if (i % 100 == 0) fs::create_directories(file.parent_path());
    const fretwright::bench::GeneratedMidi midi =
        fretwright::bench::generate_midi(notes_of_file(i), static_cast<std::uint32_t>(i + 1));
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(midi.bytes.data()), static_cast<std::streamsize>(midi.bytes.size()));
    collection.notes += midi.notes;
    collection.bytes += midi.bytes.size();
  }
  std::ofstream(stamp) << collection.notes << ' ' << collection.bytes << '\n';
  return collection;
}

bool parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    if (arg == "--fretwright") {
      options.fretwright = value;
    } else if (arg == "--data") {
      options.data = value;
    } else if (arg == "--files") {
      options.files = std::max(1L, std::strtol(value.c_str(), nullptr, 10));
    } else if (arg == "--runs") {
      options.runs = std::max(1, std::atoi(value.c_str()));
    } else if (arg == "--format") {
      options.format = value;
    } else if (arg == "--jobs") {
      options.jobs.clear();
      std::stringstream list(value);
      for (std::string n; std::getline(list, n, ',');) options.jobs.push_back(std::max(1, std::atoi(n.c_str())));
      // The speed-up needs a one-job time to compare with, so 1 is put in front when the list
      // lacks it: 2,4 becomes 1,2,4.
      if (std::find(options.jobs.begin(), options.jobs.end(), 1) == options.jobs.end()) {
        options.jobs.insert(options.jobs.begin(), 1);
      }
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s [--fretwright PATH] [--data DIR] [--files N] [--jobs 1,2,4,8] [--runs N] [--format F]\n",
                 argv[0]);
    return 2;
  }
  const std::vector<int> cpus = allowed_cpus();
  const Collection collection = make_collection(options.data, options.files);
  std::printf("FRETWRIGHT batch benchmark: %s\n", options.fretwright.c_str());
  std::printf("%ld files, %ld notes, %.1f MB of MIDI (%s); --format %s; best of %d runs; %zu CPUs allowed\n\n",
              collection.files, collection.notes, static_cast<double>(collection.bytes) / 1e6,
              collection.folder.c_str(), options.format.c_str(), options.runs, cpus.size());
  std::printf("%5s %5s %9s %9s %10s %12s %8s %8s %9s %9s  %s\n", "jobs", "cpus", "seconds", "cpu s", "files/s",
              "notes/s", "speedup", "target", "peak MB", "MB/job", "");
  // The child shares this standard output, so buffered text must go out first to stay ahead of
  // anything it prints.
  std::fflush(stdout);

  const fs::path out = options.data / "batch-out";
  double single = 0;
  bool all_met = true;
  for (int jobs : options.jobs) {
    // Workers can outnumber CPUs: with 4 CPUs allowed, 8 jobs run on all 4 and -j 8 is still
    // passed.
    const int used = std::min<int>(jobs, static_cast<int>(cpus.size()));
    const std::vector<int> on(cpus.begin(), cpus.begin() + used);
    Measured best;
    for (int run = 0; run < options.runs; ++run) {
      // Each run writes into a fresh folder. The removal is not timed, because run_on starts the
      // clock itself.
      fs::remove_all(out);
      const Measured m = run_on({options.fretwright, "batch", "-j", std::to_string(jobs), "--format", options.format,
                                 collection.folder.string(), "--out", out.string()},
                                on);
      if (m.exit_status != 0) {
        std::fprintf(stderr, "fretwright batch ended with status %d\n", m.exit_status);
        return 1;
      }
      // The whole record is kept, so CPU time and peak memory belong to the fastest run and are
      // not the lowest of each column.
      if (run == 0 || m.wall_seconds < best.wall_seconds) best = m;
    }
    if (jobs == 1) single = best.wall_seconds;
    const double speedup = single / best.wall_seconds;
    // For 4 jobs the target is 2.8: if one job takes 10 s, four may take about 3.57 s. The one-job
    // row counts as met, being its own reference.
    const double target = 0.7 * jobs;
    const bool met = jobs == 1 || speedup >= target;
    all_met = all_met && met;
    const double peak_mb = static_cast<double>(best.peak_rss_kib) * 1024 / 1e6;
    std::printf("%5d %5d %9.3f %9.3f %10.0f %12.0f %8.2f %8.2f %9.1f %9.1f  %s\n", jobs, used, best.wall_seconds,
                best.cpu_seconds, static_cast<double>(collection.files) / best.wall_seconds,
                static_cast<double>(collection.notes) / best.wall_seconds, speedup, jobs == 1 ? 1.0 : target, peak_mb,
                peak_mb / jobs,
                jobs == 1 ? ""
                : met     ? "met"
                          : "MISSED");
    std::fflush(stdout);
  }
  fs::remove_all(out);
  std::printf("\ntarget: -j N on N CPUs at least 0.7 x N times as fast as -j 1: %s\n", all_met ? "met" : "MISSED");
  return 0;
}
