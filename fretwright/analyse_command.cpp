// fretwright analyse [options] FILE.mid...
#include <cstdio>

#include "fretwright/commands.h"
#include "fretwright/convert_options.h"
#include "fretwright/thread_count.h"
#include "score/playability.h"
#include "score/text_encoding.h"

namespace fretwright::program {

namespace {

constexpr const char* analyse_usage =
    "Usage: fretwright analyse [options] FILE.mid...\n"
    "Fingers every guitar part of each file with each strategy (optimal, nearest, lowest) and\n"
    "prints their playability side by side: chords, notes, notes folded, hard violations (a\n"
    "chord over the span, two notes on one string, more than four fingers), avoidable\n"
    "violations (hard violations of chords that can be played within the limits), hand travel\n"
    "per chord, shifts (moves of the hand of more than 3 frets), mean fret and cost.\n"
    "With several files a table of all of them follows.\n"
    "\n"
    "  --total           print only the table of all files\n"
    "\n";

// The order here is shared by index with the columns of print_table, whose header names optimal,
// nearest and lowest by hand. Reordering or adding a strategy means changing both, along with
// every array of 3 and loop to 3 below.
constexpr score::Strategy strategies[] = {score::Strategy::optimal, score::Strategy::nearest, score::Strategy::lowest};

// The columns come as a reference to an array of exactly three, so passing an array of another
// length does not compile.
void print_table(const char* title, const score::Playability (&columns)[3]) {
  std::printf("%s\n", title);
  std::printf("  %-22s %12s %12s %12s\n", "", "optimal", "nearest", "lowest");
  // The accessor is a generic parameter because the fields may differ in type; each value goes
  // through double, so that one test can choose the print format.
  const auto row = [&](const char* label, auto value) {
    std::printf("  %-22s", label);
    for (const score::Playability& p : columns) {
      const double v = static_cast<double>(value(p));
      // A whole value prints without decimals and any other with three: 12 gives "12" and 2.5
      // gives "2.500". The test looks at the value and not the field, so a mean fret of exactly 5
      // prints as "5".
      if (v == static_cast<double>(static_cast<long>(v)) && v < 1e15) {
        std::printf(" %12ld", static_cast<long>(v));
      } else {
        std::printf(" %12.3f", v);
      }
    }
    std::printf("\n");
  };
  row("chords", [](const score::Playability& p) { return p.chords; });
  row("notes", [](const score::Playability& p) { return p.notes; });
  row("notes folded", [](const score::Playability& p) { return p.notes_folded; });
  row("hard violations", [](const score::Playability& p) { return p.hard_violations; });
  row("avoidable violations", [](const score::Playability& p) { return p.avoidable_violations; });
  row("notes cut short", [](const score::Playability& p) { return p.notes_cut_short; });
  row("travel per chord", [](const score::Playability& p) { return p.travel_per_chord; });
  row("shifts", [](const score::Playability& p) { return p.shifts; });
  row("mean fret", [](const score::Playability& p) { return p.mean_fret; });
  row("cost", [](const score::Playability& p) { return p.cost; });
}

}  // namespace

// Runs each file through finger_file once per strategy, prints a table per part, and keeps the
// file totals for the closing table. A file that fails is reported and left out, and the remaining
// files are still analysed.
int run_analyse(const std::vector<std::string>& args) {
  CommandOptions options;
  std::vector<std::string> inputs;
  bool total_only = false;
  const ArgumentStep operand = [&](std::size_t& i) -> std::optional<int> {
    inputs.push_back(args[i]);
    return std::nullopt;
  };
  const ArgumentStep own_option = [&](std::size_t& i) -> std::optional<int> {
    if (args[i] != "--total") return usage_error("analyse", "unknown option \"" + args[i] + "\"");
    total_only = true;
    return std::nullopt;
  };
  int status_to_end = status_ok;
  switch (walk_arguments(args, "analyse", options, operand, own_option, status_to_end)) {
    // Help is answered before the check for input files, so it works with no file named.
    case ArgumentsEnd::help:
      std::fputs(analyse_usage, stdout);
      std::fputs(convert_options_usage().data(), stdout);
      return status_ok;
    case ArgumentsEnd::stopped: return status_to_end;
    case ArgumentsEnd::read: break;
  }
  if (inputs.empty()) return usage_error("analyse", "no MIDI file given");
  // Files are analysed one after another, so each conversion may use all the usable cores.
  options.convert.threads = usable_cores();
  // As a JSON document would hold it: every note, the file uncut.
  options.convert.format = score::Format::json;
  // One list of file totals per strategy. A file enters all three lists or none, which keeps the
  // columns of the closing table comparable.
  std::vector<score::Playability> all[3];
  int status = status_ok;
  long files_read = 0;
  for (const std::string& input : inputs) {
    score::FingeredScore fingered[3];
    bool ok = true;
    for (int s = 0; s < 3 && ok; ++s) {
      // A fresh copy for each strategy, so that only the fingering differs between the three runs.
      score::ConvertOptions convert = options.convert;
      convert.fingering = strategies[s];
      score::ConvertResult result = score::finger_file(input, convert);
      if (!result.status) {
        std::fprintf(stderr, "fretwright: %s%s\n", result.status.message().c_str(),
                     std::string(max_input_hint(input, convert)).c_str());
        // Nothing sets the status back, so one failed file decides the exit status even when later
        // ones succeed.
        status = status_failed;
        ok = false;
        break;
      }
      fingered[s] = std::move(result.score);
    }
    // Also drops the strategies that had already succeeded for this file; nothing of it is printed
    // on standard output or added to the totals.
    if (!ok) continue;
    ++files_read;
    score::Playability file_totals[3];
    for (int s = 0; s < 3; ++s) {
      file_totals[s] = fingered[s].playability;
      all[s].push_back(file_totals[s]);
    }
    if (total_only) continue;
    // The counts, titles and list of parts are taken from the first strategy's result and stand
    // for all three columns.
    const std::size_t parts = fingered[0].parts.size();
    const std::size_t skipped = fingered[0].skipped.size();
    std::printf("%s: %zu %s, %zu %s skipped\n", input.c_str(), parts, parts == 1 ? "part" : "parts", skipped,
                skipped == 1 ? "track" : "tracks");
    for (std::size_t p = 0; p < fingered[0].parts.size(); ++p) {
      const score::FingeredPart& part = fingered[0].parts[p];
      std::string title = "part " + std::to_string(p + 1);
      if (!part.part.name.empty()) title += " (" + score::text_to_utf8(part.part.name) + ")";
      // Channels are held from 0 and shown from 1, so a stored 0 reads "channel 1".
      title += ", channel " + std::to_string(part.part.channel + 1);
      if (part.shift != 0) title += ", shifted " + std::to_string(part.shift);
      score::Playability columns[3];
      for (int s = 0; s < 3; ++s)
        columns[s] = p < fingered[s].parts.size() ? fingered[s].parts[p].playability : score::Playability{};
      print_table(title.c_str(), columns);
    }
    if (fingered[0].parts.size() > 1) print_table("all parts", file_totals);
    std::printf("\n");
  }
  // With --total this table is the only one printed, so it appears even for a single file. The
  // title counts the files read, which is less than the files named when some failed.
  if (inputs.size() > 1 || total_only) {
    score::Playability columns[3];
    for (int s = 0; s < 3; ++s) columns[s] = score::add_up(all[s]);
    const std::string title = "all files (" + std::to_string(files_read) + " read)";
    print_table(title.c_str(), columns);
  }
  return status;
}

}  // namespace fretwright::program
