// The conversion benchmark: generates large MIDI files, converts each with
// fretzdos under several flag sets, and times two references in the same run
// (one large write of as many bytes, and parsing with python3-mido).
//   fretwright_bench [--fretzdos PATH] [--data DIR] [--runs N] [--python PATH] [--cpu N] [--no-mido]
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/child_process.h"
#include "bench/midi_generator.h"

namespace fs = std::filesystem;
using namespace fretwright::bench;

namespace {

struct Options {
  std::string fretzdos = FRETZDOS_PATH;
  fs::path data = "bench-data";
  int runs = 5;
  std::string python = "/usr/bin/python3";
  bool mido = true;
  int cpu = -1;  // the last CPU this process may use
};

struct FlagSet {
  const char* label;
  std::vector<std::string> flags;
};

struct Input {
  fs::path path;
  long notes;
  std::uintmax_t bytes;
};

// The result of one input under one flag set. It points into main's inputs and flag_sets, so
// neither vector may grow or go away while conversions are in use. The best figures come from the
// fastest counted run, while peak_kib is the largest of all runs, the warm-up included.
struct Conversion {
  const Input* input = nullptr;
  const FlagSet* flags = nullptr;
  std::uintmax_t output_bytes = 0;
  ChildResult best;
  long peak_kib = 0;
};

constexpr double mega = 1e6;

// Rounds to a whole number by adding a half and cutting, then builds the text from the last digit
// forward, with a comma before every third digit but the first: 1234.5 becomes 1235 and then
// 1,235.
std::string grouped(double value) {
  auto n = static_cast<long long>(value + 0.5);
  std::string digits = std::to_string(n);
  std::string out;
  int count = 0;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    if (count++ % 3 == 0 && count > 1) out.insert(out.begin(), ',');
    out.insert(out.begin(), *it);
  }
  return out;
}

Options parse_options(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--fretzdos") o.fretzdos = value();
    else if (a == "--data") o.data = value();
    else if (a == "--runs") o.runs = std::max(1, std::atoi(value().c_str()));
    else if (a == "--python") o.python = value();
    else if (a == "--no-mido") o.mido = false;
    else if (a == "--cpu") o.cpu = std::atoi(value().c_str());
    else {
      std::fprintf(stderr,
                   "usage: %s [--fretzdos PATH] [--data DIR] [--runs N] [--python PATH] [--cpu N] [--no-mido]\n",
                   argv[0]);
      std::exit(2);
    }
  }
  return o;
}

Input write_input(const fs::path& dir, long notes) {
  GeneratedMidi midi = generate_midi(notes);
  fs::path path = dir / ("notes-" + std::to_string(notes) + ".mid");
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(midi.bytes.data()), static_cast<std::streamsize>(midi.bytes.size()));
  out.close();
  return {path, midi.notes, midi.bytes.size()};
}

Conversion convert(const Options& o, const Input& input, const FlagSet& flags) {
  std::vector<std::string> argv{o.fretzdos};
  argv.insert(argv.end(), flags.flags.begin(), flags.flags.end());
  argv.push_back(input.path.string());
  // All conversions share this file and run_child truncates it at each start, so its size has to
  // be read before the next conversion begins.
  fs::path output = o.data / "fretzdos-output.tab";
  Conversion c;
  c.input = &input;
  c.flags = &flags;
  // Run 0 warms the caches; short runs are repeated for at least a second
  // in all, so that the best of them is not a run the machine interrupted.
  double total = 0;
  // With 5 runs asked for, at least 6 are started and 5 count. If those total less than a second,
  // the loop goes on: a conversion of 0.02 s is run about 50 times. Run 200 is the last that the
  // time rule alone can add.
  for (int run = 0; run <= o.runs || (total < 1.0 && run <= 200); ++run) {
    ChildResult r = run_child(argv, output.string(), o.cpu);
    total += r.wall_seconds;
    // Only status 1 is accepted from fretzdos. Any other, such as 127 from a failed exec or -1
    // from a signal, ends the benchmark.
    if (r.exit_status != 1) {
      std::fprintf(stderr, "fretzdos ended with status %d on %s\n", r.exit_status, input.path.c_str());
      std::exit(1);
    }
    c.peak_kib = std::max(c.peak_kib, r.peak_rss_kib);
    // Run 1 is taken without comparing, because the default best time of 0 could never be beaten.
    if (run == 1 || (run > 1 && r.wall_seconds < c.best.wall_seconds)) c.best = r;
  }
  c.output_bytes = fs::file_size(output);
  return c;
}

// One write() of `bytes` bytes into a fresh file, as the output path's limit.
double time_one_write(const fs::path& path, std::uintmax_t bytes, int runs) {
  // Filled before the clock starts, so that allocating and touching the memory does not count as
  // writing.
  std::vector<char> buffer(bytes, '-');
  double best = 1e9;
  for (int run = 0; run <= runs; ++run) {
    auto start = std::chrono::steady_clock::now();
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) return 0;
    std::size_t done = 0;
    // write may take fewer bytes than it is offered, so the rest is sent in further calls.
    while (done < buffer.size()) {
      ssize_t n = write(fd, buffer.data() + done, buffer.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    close(fd);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (run > 0) best = std::min(best, seconds);
  }
  return best;
}

// Seconds python3-mido takes to parse the file, or a negative number.
double time_mido(const Options& o, const Input& input) {
  fs::path result = o.data / "mido-seconds.txt";
  // The script starts its own clock after importing mido, so neither interpreter start-up nor the
  // import counts. It prints the seconds, which run_child sends to the result file.
  ChildResult r = run_child({o.python, "-c",
                             "import sys, time, mido\n"
                             "start = time.perf_counter()\n"
                             "mido.MidiFile(sys.argv[1])\n"
                             "print(time.perf_counter() - start)\n",
                             input.path.string()},
                            result.string(), o.cpu);
  // Python exits with a non-zero status when mido is not installed or the file cannot be parsed;
  // main then reports that it did not run.
  if (r.exit_status != 0) return -1;
  std::ifstream in(result);
  double seconds = -1;
  in >> seconds;
  return seconds;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

std::string cpu_model() {
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("model name", 0) == 0) {
      auto colon = line.find(':');
      // Skips the colon and the space after it. The first matching line is used, so the name is
      // that of the first CPU listed.
      if (colon != std::string::npos) return line.substr(colon + 2);
    }
  }
  return "unknown CPU";
}

}  // namespace

// A row of figures a conversion.
void print_conversions(const std::vector<Conversion>& conversions) {
  std::printf("%-18s %10s %7s  %-12s %8s %8s %8s %12s %8s %8s %8s\n", "input", "notes", "in MB", "flags", "out MB",
              "seconds", "cpu s", "notes/s", "in MB/s", "out MB/s", "peak MB");
  for (const Conversion& c : conversions) {
    double s = c.best.wall_seconds;
    std::printf("%-18s %10s %7.2f  %-12s %8.2f %8.3f %8.3f %12s %8.1f %8.1f %8.1f\n", c.input->path.filename().c_str(),
                grouped(static_cast<double>(c.input->notes)).c_str(), static_cast<double>(c.input->bytes) / mega,
                c.flags->label, static_cast<double>(c.output_bytes) / mega, s, c.best.cpu_seconds,
                grouped(static_cast<double>(c.input->notes) / s).c_str(),
                static_cast<double>(c.input->bytes) / mega / s, static_cast<double>(c.output_bytes) / mega / s,
                static_cast<double>(c.peak_kib) * 1024 / mega);
  }
}

// The same number of bytes written in one call, the floor the conversions stand against.
void print_write_reference(const Options& o, const std::vector<Conversion>& conversions) {
  std::printf("\n\nreference: one write() of as many bytes to the same kind of file\n");
  for (const Conversion& c : conversions) {
    double s = time_one_write(o.data / "write-reference.out", c.output_bytes, o.runs);
    std::printf("  %8.2f MB  %8.4f s  %8.1f MB/s   (output of %s %s: fretzdos %.1f MB/s)\n",
                static_cast<double>(c.output_bytes) / mega, s, static_cast<double>(c.output_bytes) / mega / s,
                c.input->path.filename().c_str(), c.flags->label,
                static_cast<double>(c.output_bytes) / mega / c.best.wall_seconds);
  }
  fs::remove(o.data / "write-reference.out");
}

int main(int argc, char** argv) {
  Options o = parse_options(argc, argv);
  // Settled before any child starts, since convert and time_mido pass this number on as the CPU to
  // pin to.
  if (o.cpu < 0) o.cpu = last_allowed_cpu();
  fs::create_directories(o.data);
  // The order matters: later code takes index 0 as the 100,000-note file and index 1 as the
  // 1,000,000-note file, and the printed labels name these sizes.
  const std::vector<long> sizes{100000, 1000000};
  const std::vector<FlagSet> flag_sets{{"(default)", {}}, {"-h -l -s -a", {"-h", "-l", "-s", "-a"}}};

  std::vector<Input> inputs;
  // All inputs are written before the first conversion, because growing the vector later would
  // leave the pointers held by the conversions dangling.
  for (long n : sizes) inputs.push_back(write_input(o.data, n));

  std::vector<Conversion> conversions;
  for (const Input& input : inputs)
    for (const FlagSet& flags : flag_sets) conversions.push_back(convert(o, input, flags));

  std::printf("FRETWRIGHT benchmark: %s\n", o.fretzdos.c_str());
  std::printf("on CPU %d alone (%s), best of %d or more runs; MB = 1,000,000 bytes\n\n", o.cpu, cpu_model().c_str(),
              o.runs);
  print_conversions(conversions);

  // Relies on the loop above storing all flag sets of one input before the next input. With two
  // flag sets, the larger file under the second is at 1 * 2 + 1 = 3.
  auto find = [&](std::size_t input, std::size_t flags) -> const Conversion& {
    return conversions[input * flag_sets.size() + flags];
  };
  std::printf("\nratio of the 1,000,000-note run to the 100,000-note run:");
  std::vector<double> ratios;
  for (std::size_t f = 0; f < flag_sets.size(); ++f) {
    // Ten times the notes should take ten times as long, so a ratio near 10 means the time grows
    // linearly.
    ratios.push_back(find(1, f).best.wall_seconds / find(0, f).best.wall_seconds);
    std::printf("%s %s %.2f", f == 0 ? "" : ",", flag_sets[f].label, ratios.back());
  }
  print_write_reference(o, conversions);

  // -1 marks a file without a mido time. It stays so under --no-mido, and the comparison among the
  // targets is then left out.
  std::vector<double> mido_seconds(inputs.size(), -1);
  if (o.mido) {
    std::printf("\nreference: python3-mido, mido.MidiFile(path) only (parsing, no conversion)\n");
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      mido_seconds[i] = time_mido(o, inputs[i]);
      if (mido_seconds[i] < 0) {
        std::printf("  %-18s python3-mido did not run (%s)\n", inputs[i].path.filename().c_str(), o.python.c_str());
        continue;
      }
      std::printf("  %-18s %8.3f s %12s notes/s;", inputs[i].path.filename().c_str(), mido_seconds[i],
                  grouped(static_cast<double>(inputs[i].notes) / mido_seconds[i]).c_str());
      for (std::size_t f = 0; f < flag_sets.size(); ++f)
        std::printf("%s fretzdos %s %.0fx faster", f == 0 ? "" : ",", flag_sets[f].label,
                    mido_seconds[i] / find(i, f).best.wall_seconds);
      std::printf("\n");
    }
  }

  const Conversion& all_rows = find(1, 1);
  long peak = 0;
  for (const Conversion& c : conversions) peak = std::max(peak, c.peak_kib);
  double peak_mb = static_cast<double>(peak) * 1024 / mega;
  std::printf("\ntargets (one core):\n");
  std::printf("  1,000,000 notes with -h -l -s -a in 0.10 s:       %.3f s   %s\n", all_rows.best.wall_seconds,
              verdict(all_rows.best.wall_seconds <= 0.10));
  if (mido_seconds[1] > 0) {
    double slowest = 0;
    // The slowest flag set decides, so the factor holds for each of them: 20 s for mido against
    // 0.1 s gives 200x.
    for (std::size_t f = 0; f < flag_sets.size(); ++f) slowest = std::max(slowest, find(1, f).best.wall_seconds);
    double factor = mido_seconds[1] / slowest;
    std::printf("  at least 100x faster than python3-mido parsing:   %.0fx    %s\n", factor, verdict(factor >= 100));
  }
  // Every flag set has to lie within the range; one ratio outside it misses the target.
  bool linear = std::all_of(ratios.begin(), ratios.end(), [](double r) { return r >= 9 && r <= 11; });
  std::printf("  1,000,000 / 100,000 time ratio 9 to 11:           %.2f to %.2f  %s\n",
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
              verdict(linear));
  // Peak memory is the largest of all conversions, in decimal megabytes: 11 MB is about 10,742
  // KiB.
  std::printf("  peak memory at most 11 MB:                        %.1f MB   %s\n", peak_mb, verdict(peak_mb <= 11));
  // Only the scratch outputs are removed; the generated MIDI files stay in the data folder and are
  // rewritten by the next start.
  fs::remove(o.data / "fretzdos-output.tab");
  fs::remove(o.data / "mido-seconds.txt");
  return 0;
}
