// Fits the fingering's weights to human tabs (see score/fingering_weights.h):
// a coordinate search for the weights that put most notes on the
// guitarist's string, then the same fitted on all sources but one and
// measured on that one.
//   fretwright_fingering_fit TABS_FOLDER [--no-held-out] [--restarts N] [--keep TERM]...
//                            [--start SET.TERM=VALUE]... [--parts] [--explain PART]
// --parts prints each part's agreement at the start and stops; --explain PART prints, for each
// stretch of chords where PART's fingering differs from the guitarist's, what taking the
// guitarist's there would add to the cost, in all and by term (the change when the term's
// weight is 0: the cheapest hand positions change with it, so the terms need not add up), and stops.
// --keep leaves a term's weight as it is; --start sets one before the fit (SET: nylon, steel,
// electric or electric_lead), to descend from another point.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "score/fingering.h"
#include "score/fingering_style.h"
#include "score/fit.h"
#include "score/instrument.h"
#include "score/midi_file_reader.h"
#include "score/parts.h"

namespace {

using namespace fretwright::score;

struct HumanPart {
  std::string file;
  std::string source;
  std::string style;
  double mean_fret = 0;
  int program = -1;
  Instrument instrument;
  int division = 480;
  std::vector<std::vector<FingeredNote>> parts;
  std::map<std::pair<Tick, int>, int> strings;  // (onset, pitch) of the tab's unambiguous notes -> string
};

// The integers after `"key":` in `text` from `from`; the array's when it is one.
std::vector<long> numbers_after(const std::string& text, const std::string& key, std::size_t from, std::size_t* end) {
  std::vector<long> out;
  std::size_t at = text.find("\"" + key + "\"", from);
  if (at == std::string::npos) return out;
  at = text.find(':', at) + 1;
  while (at < text.size() && text[at] == ' ') ++at;
  const bool array = at < text.size() && text[at] == '[';
  if (array) ++at;
  while (at < text.size()) {
    char* stop = nullptr;
    const long value = std::strtol(text.c_str() + at, &stop, 10);
    if (stop == text.c_str() + at) break;
    out.push_back(value);
    at = static_cast<std::size_t>(stop - text.c_str());
    if (!array || text[at] != ',') break;
    ++at;
  }
  if (end != nullptr) *end = at;
  return out;
}

bool load_truth(const std::string& path, HumanPart& part) {
  std::ifstream in(path);
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  const std::vector<long> tuning = numbers_after(text, "tuning", 0, nullptr);
  const std::vector<long> capo = numbers_after(text, "capo", 0, nullptr);
  if (tuning.empty()) return false;
  std::string names;
  for (long pitch : tuning) names += note_name(static_cast<int>(pitch)) + " ";
  if (!make_instrument(names, 24, capo.empty() ? 0 : static_cast<int>(capo[0]), part.instrument)) return false;
  std::map<std::pair<Tick, int>, int> count;
  std::size_t at = text.find("\"notes\"");
  while (at != std::string::npos) {
    std::size_t end = 0;
    const std::vector<long> onset = numbers_after(text, "onset", at, &end);
    if (onset.empty()) break;
    const std::vector<long> pitch = numbers_after(text, "pitch", end, &end);
    const std::vector<long> string = numbers_after(text, "string", end, &end);
    if (pitch.empty() || string.empty()) break;
    const std::pair<Tick, int> key{onset[0], static_cast<int>(pitch[0])};
    if (++count[key] == 1) part.strings[key] = static_cast<int>(string[0]);
    at = end;
  }
  for (const auto& [key, n] : count)
    if (n > 1) part.strings.erase(key);
  return true;
}

std::vector<HumanPart> load(const std::string& folder) {
  std::vector<HumanPart> out;
  std::ifstream sources(folder + "/SOURCES.tsv");
  std::string line;
  std::getline(sources, line);
  while (std::getline(sources, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    for (std::string field; std::getline(row, field, '\t');) fields.push_back(field);
    if (fields.size() < 11) continue;
    HumanPart part;
    part.file = fields[0];
    part.source = fields[1];
    part.style = fields[6];
    part.mean_fret = std::atof(fields[10].c_str());
    const std::string base = folder + "/parts/" + part.file;
    Score score;
    if (!load_truth(base + ".truth.json", part) || !read_midi_file(base + ".mid", score)) {
      std::fprintf(stderr, "%s: left out\n", part.file.c_str());
      continue;
    }
    part.division = score.division;
    for (const Part& p : build_parts(score, {}).parts) {
      part.parts.push_back(fit_part(p, part.instrument, 0).notes);
      part.program = p.program;
    }
    if (part.parts.empty()) {
      std::fprintf(stderr, "%s: no notes, left out\n", part.file.c_str());
      continue;
    }
    out.push_back(std::move(part));
  }
  return out;
}

struct Tally {
  long same = 0;
  long compared = 0;
  double share() const { return compared > 0 ? 100.0 * static_cast<double>(same) / static_cast<double>(compared) : 0; }
};

Tally agreement(const HumanPart& part, const FingeringWeights& weights) {
  Tally tally;
  FingeringOptions options;
  options.division = part.division;
  options.weights = weights;
  std::map<std::pair<Tick, int>, int> seen;
  std::map<std::pair<Tick, int>, int> ours;
  for (const std::vector<FingeredNote>& notes : part.parts) {
    std::vector<FingeredNote> fingered = notes;
    finger_notes(fingered, part.instrument, options);
    for (const FingeredNote& note : fingered) {
      const std::pair<Tick, int> key{note.onset, note.pitch};
      if (++seen[key] == 1) ours[key] = note.string;
    }
  }
  for (const auto& [key, string] : part.strings) {
    if (seen[key] != 1) continue;
    ++tally.compared;
    tally.same += ours[key] == string;
  }
  return tally;
}

// The weights of nylon, steel and electric guitars and of electric lead lines, as weights_for_part picks them
// (each tab is one part).
constexpr std::array<const char*, 4> set_names = {"nylon", "steel", "electric", "electric_lead"};
using WeightSets = std::array<FingeringWeights, set_names.size()>;
std::size_t set_of(const HumanPart& part) {
  const FingeringWeights* w = &weights_for_part(part.program, part.parts.front());
  return w == &electric_lead_weights ? 3 : w == &electric_weights ? 2 : w == &steel_weights ? 1 : 0;
}

// The mean of the three figures the targets name, over the parts chosen.
double objective(const std::vector<HumanPart>& parts, const std::vector<bool>& chosen, const WeightSets& w,
                 std::array<double, 3>* figures = nullptr) {
  // The parts on a few threads, added up in order.
  std::vector<Tally> each(parts.size());
  std::vector<std::thread> threads;
  constexpr std::size_t thread_count = 4;
  for (std::size_t n = 0; n < thread_count; ++n)
    threads.emplace_back([&, n] {
      for (std::size_t i = n; i < parts.size(); i += thread_count)
        if (chosen[i]) each[i] = agreement(parts[i], w[set_of(parts[i])]);
    });
  for (std::thread& thread : threads) thread.join();
  Tally all, high, classical;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!chosen[i]) continue;
    const Tally& t = each[i];
    all.same += t.same;
    all.compared += t.compared;
    if (parts[i].mean_fret >= 5) {
      high.same += t.same;
      high.compared += t.compared;
    }
    if (parts[i].style == "classical") {
      classical.same += t.same;
      classical.compared += t.compared;
    }
  }
  if (figures != nullptr) *figures = {all.share(), high.share(), classical.share()};
  double sum = 0;
  int groups = 0;
  for (const Tally& t : {all, high, classical}) {
    if (t.compared == 0) continue;
    sum += t.share();
    ++groups;
  }
  return groups > 0 ? sum / groups : 0;
}

// The string the guitarist's tab gives the note when it is another than the note's, else 0.
int tab_string(const HumanPart& part, const FingeredNote& note) {
  const auto it = part.strings.find({note.onset, note.pitch});
  if (it == part.strings.end() || it->second == note.string) return 0;
  return it->second >= 1 && it->second <= static_cast<int>(part.instrument.open_pitches.size()) ? it->second : 0;
}

// True when a note of notes[from, to) is on another string than the tab's.
bool differs_from_tab(const HumanPart& part, const std::vector<FingeredNote>& notes, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to; ++i)
    if (tab_string(part, notes[i]) != 0) return true;
  return false;
}

// Those notes on the tab's strings and frets.
void take_tab(const HumanPart& part, std::vector<FingeredNote>& notes, std::size_t from, std::size_t to) {
  const std::vector<std::uint8_t>& open = part.instrument.open_pitches;  // the lowest string first
  for (std::size_t i = from; i < to; ++i) {
    FingeredNote& note = notes[i];
    const int s = tab_string(part, note);
    if (s == 0) continue;
    note.string = s;
    note.fret = note.pitch - open[open.size() - static_cast<std::size_t>(s)] - part.instrument.capo;
  }
}

// In the order of their declaration, as print_weights writes them.
constexpr std::array<double FingeringWeights::*, 27> terms = {
    &FingeringWeights::move,         &FingeringWeights::shift,          &FingeringWeights::position,
    &FingeringWeights::home,         &FingeringWeights::fret,           &FingeringWeights::stretch,
    &FingeringWeights::open_high,    &FingeringWeights::crossing,       &FingeringWeights::cut,
    &FingeringWeights::melody_cut,   &FingeringWeights::barre,          &FingeringWeights::gap,
    &FingeringWeights::open_chord,   &FingeringWeights::off_grip,       &FingeringWeights::string_run,
    &FingeringWeights::string_leap,  &FingeringWeights::ring,           &FingeringWeights::ring_quarters,
    &FingeringWeights::moved_pitch,  &FingeringWeights::moved_quarters, &FingeringWeights::high,
    &FingeringWeights::high_from,    &FingeringWeights::narrowing,      &FingeringWeights::pattern,
    &FingeringWeights::pattern_step, &FingeringWeights::crossed,        &FingeringWeights::dyad_gap,
};
constexpr std::array<const char*, 27> names = {
    "move",       "shift",       "position",   "home",          "fret",        "stretch",        "open_high",
    "crossing",   "cut",         "melody_cut", "barre",         "gap",         "open_chord",     "off_grip",
    "string_run", "string_leap", "ring",       "ring_quarters", "moved_pitch", "moved_quarters", "high",
    "high_from",  "narrowing",   "pattern",    "pattern_step",  "crossed",     "dyad_gap",
};

// Terms the search's pruning bounds need at 0 or above (keeps_floors): the fit keeps them there.
bool kept_nonnegative(std::size_t t) {
  FingeringWeights w = nylon_weights;
  w.*terms[t] = -1;
  return !keeps_floors(w);
}

// How the weights are searched: restarts, and the terms left as they are (a bit per term).
struct Search {
  int restarts = 0;
  std::uint32_t kept = 0;
  bool moves(std::size_t term) const { return (kept >> term & 1u) == 0; }
};

// Each weight in turn scaled by the steps, kept when the figure rises, until no step pays.
double descend(const std::vector<HumanPart>& parts, const std::vector<bool>& chosen, WeightSets& sets, std::size_t set,
               double best, const Search& search, bool verbose) {
  FingeringWeights& w = sets[set];
  for (double step : {4.0, 2.0, 1.4, 1.1}) {
    for (int round = 0; round < 4; ++round) {
      bool better = false;
      for (std::size_t t = 0; t < terms.size(); ++t) {
        if (!search.moves(t)) continue;
        const double now = w.*terms[t];
        std::vector<double> tries = {now * step, now / step};
        if (now == 0) tries = {0.05, -0.05};
        if (terms[t] == &FingeringWeights::narrowing && now == 0) tries = {0.5, 1.0};
        if (terms[t] == &FingeringWeights::moved_quarters && now == 0) tries = {4.0, 16.0, 64.0};
        if (terms[t] == &FingeringWeights::string_run || terms[t] == &FingeringWeights::string_leap)
          tries.push_back(-now);
        if (terms[t] == &FingeringWeights::home || terms[t] == &FingeringWeights::high_from) tries = {now + 1, now - 1};
        for (double value : tries) {
          if (value < 0 && kept_nonnegative(t)) continue;
          const double kept = w.*terms[t];
          w.*terms[t] = value;
          const double score = objective(parts, chosen, sets);
          if (score > best + 1e-9) {
            best = score;
            better = true;
            if (verbose) std::fprintf(stderr, "  %zu %-13s %8.4f  -> %.3f\n", set, names[t], value, best);
          } else {
            w.*terms[t] = kept;
          }
        }
      }
      if (!better) break;
    }
  }
  return best;
}

// The descent from the weights given, then from `restarts` points around the best so far (each
// weight scaled by a factor between 1/2 and 2, the same for the same seed): the best of all. The
// restarts raise the figures fitted on and lower those held out, so none by default.
FingeringWeights fit_set(const std::vector<HumanPart>& parts, const std::vector<bool>& chosen, WeightSets sets,
                         std::size_t set, const Search& search, bool verbose) {
  double best = descend(parts, chosen, sets, set, objective(parts, chosen, sets), search, verbose);
  std::mt19937 random(20 + static_cast<unsigned>(set));
  std::uniform_real_distribution<double> exponent(-1.0, 1.0);
  for (int restart = 0; restart < search.restarts; ++restart) {
    WeightSets tried = sets;
    FingeringWeights& w = tried[set];
    for (std::size_t t = 0; t < terms.size(); ++t) {
      const double factor = std::exp2(exponent(random));
      if (!search.moves(t)) continue;
      if (terms[t] == &FingeringWeights::home) w.home = std::max(0.0, std::round(w.home + 2 * (factor - 1)));
      else w.*terms[t] *= factor;
    }
    const double score = descend(parts, chosen, tried, set, objective(parts, chosen, tried), search, false);
    if (verbose) std::fprintf(stderr, "  %zu restart %d -> %.3f (best %.3f)\n", set, restart, score, best);
    if (score > best + 1e-9) {
      best = score;
      sets = tried;
    }
  }
  return sets[set];
}

// Each set fitted on the chosen parts of its programs.
WeightSets fit(const std::vector<HumanPart>& parts, const std::vector<bool>& chosen, WeightSets sets,
               const Search& search, bool verbose) {
  WeightSets out = sets;
  for (std::size_t set = 0; set < sets.size(); ++set) {
    std::vector<bool> mine(parts.size());
    bool any = false;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      mine[i] = chosen[i] && set_of(parts[i]) == set;
      any = any || mine[i];
    }
    if (any) out[set] = fit_set(parts, mine, sets, set, search, verbose);
  }
  return out;
}

void print_weights(const char* name, const FingeringWeights& w) {
  std::printf("inline constexpr FingeringWeights %s{\n", name);
  for (std::size_t t = 0; t < terms.size(); ++t) std::printf("    .%s = %.4g,\n", names[t], w.*terms[t]);
  std::printf("};\n");
}

// The index of a term by name; terms.size() when there is none.
std::size_t term_named(const std::string& name) {
  std::size_t t = 0;
  while (t < names.size() && name != names[t]) ++t;
  return t;
}

// "nylon.move=2" into `sets`; false when it names no set or term.
bool set_start(const std::string& text, WeightSets& sets) {
  const std::size_t dot = text.find('.');
  const std::size_t equals = text.find('=');
  if (dot == std::string::npos || equals == std::string::npos || equals < dot) return false;
  const std::string set = text.substr(0, dot);
  const std::size_t t = term_named(text.substr(dot + 1, equals - dot - 1));
  std::size_t which = 0;
  while (which < set_names.size() && set != set_names[which]) ++which;
  if (which == set_names.size() || t == terms.size()) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str() + equals + 1, &end);
  if (end == text.c_str() + equals + 1 || *end != 0) return false;
  sets[which].*terms[t] = value;
  return true;
}

int explain(const HumanPart& part, const FingeringWeights& weights) {
  FingeringOptions options;
  options.division = part.division;
  options.weights = weights;
  for (const std::vector<FingeredNote>& given : part.parts) {
    std::vector<FingeredNote> ours = given;
    finger_notes(ours, part.instrument, options);
    std::stable_sort(ours.begin(), ours.end(),
                     [](const FingeredNote& a, const FingeredNote& b) { return a.onset < b.onset; });
    const double base = fingering_cost(ours, part.instrument, options);
    // Stretches of onsets that differ, joined when less than a quarter apart.
    std::size_t i = 0;
    while (i < ours.size()) {
      std::size_t end = i;
      while (end < ours.size() && ours[end].onset == ours[i].onset) ++end;
      if (!differs_from_tab(part, ours, i, end)) {
        i = end;
        continue;
      }
      std::size_t last = end;
      for (std::size_t j = end; j < ours.size();) {
        std::size_t k = j;
        while (k < ours.size() && ours[k].onset == ours[j].onset) ++k;
        if (ours[j].onset - ours[last - 1].onset > part.division) break;
        if (differs_from_tab(part, ours, j, k)) last = k;
        j = k;
      }
      std::vector<FingeredNote> tab = ours;
      take_tab(part, tab, i, last);
      const double delta = fingering_cost(tab, part.instrument, options) - base;
      std::printf("%8ld..%-8ld %3zu notes  +%.3f:", static_cast<long>(ours[i].onset),
                  static_cast<long>(ours[last - 1].onset), last - i, delta);
      for (std::size_t t = 0; t < terms.size(); ++t) {
        FingeringOptions without = options;
        without.weights.*terms[t] = 0;
        if (terms[t] == &FingeringWeights::ring_quarters || terms[t] == &FingeringWeights::moved_quarters ||
            terms[t] == &FingeringWeights::high_from || terms[t] == &FingeringWeights::home ||
            terms[t] == &FingeringWeights::narrowing)
          continue;
        const double d =
            delta - (fingering_cost(tab, part.instrument, without) - fingering_cost(ours, part.instrument, without));
        if (std::fabs(d) >= 0.01) std::printf(" %s %+.2f", names[t], d);
      }
      std::printf("\n");
      i = last;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool held_out = true;
  bool each_part = false;
  std::string explained;
  Search search;
  WeightSets now = {nylon_weights, steel_weights, electric_weights, electric_lead_weights};
  const char* folder = nullptr;
  bool usage = false;
  for (int a = 1; a < argc && !usage; ++a) {
    const std::string arg = argv[a];
    if (arg == "--no-held-out") {
      held_out = false;
    } else if (arg == "--parts") {
      each_part = true;
    } else if (arg == "--explain" && a + 1 < argc) {
      explained = argv[++a];
    } else if (arg == "--restarts" && a + 1 < argc) {
      search.restarts = std::max(0, std::atoi(argv[++a]));
    } else if (arg == "--keep" && a + 1 < argc) {
      const std::size_t t = term_named(argv[++a]);
      usage = t == terms.size();
      if (!usage) search.kept |= 1u << t;
    } else if (arg == "--start" && a + 1 < argc) {
      usage = !set_start(argv[++a], now);
    } else if (folder == nullptr && arg[0] != '-') {
      folder = argv[a];
    } else {
      usage = true;
    }
  }
  if (folder == nullptr || usage) {
    std::fprintf(stderr,
                 "usage: %s TABS_FOLDER [--no-held-out] [--restarts N] [--keep TERM]... [--start SET.TERM=VALUE]... "
                 "[--parts] [--explain PART]\n",
                 argv[0]);
    return 2;
  }
  const std::vector<HumanPart> parts = load(folder);
  if (parts.empty()) {
    std::fprintf(stderr, "%s: no parts\n", folder);
    return 1;
  }
  const std::vector<bool> every(parts.size(), true);
  std::array<double, 3> figures{};
  objective(parts, every, now, &figures);
  std::printf("now:    all %.1f %%, mean fret >= 5 %.1f %%, classical %.1f %%\n", figures[0], figures[1], figures[2]);
  if (!explained.empty()) {
    for (const HumanPart& part : parts)
      if (part.file == explained) return explain(part, now[set_of(part)]);
    std::fprintf(stderr, "%s: no part %s\n", folder, explained.c_str());
    return 1;
  }
  if (each_part) {
    for (const HumanPart& part : parts) {
      const Tally tally = agreement(part, now[set_of(part)]);
      std::printf("%-42s %-9s %-8s %5ld %5.1f %%\n", part.file.c_str(), part.style.c_str(), set_names[set_of(part)],
                  tally.compared, tally.share());
    }
    return 0;
  }
  const WeightSets all = fit(parts, every, now, search, true);
  objective(parts, every, all, &figures);
  std::printf("fitted: all %.1f %%, mean fret >= 5 %.1f %%, classical %.1f %%\n", figures[0], figures[1], figures[2]);
  std::fflush(stdout);

  // Each source measured with the weights fitted without it, beside those fitted on all.
  std::set<std::string> sources;
  for (const HumanPart& part : parts) sources.insert(part.source);
  if (held_out) std::printf("held out (fitted on the other sources, measured on this one):\n");
  for (const std::string& source : sources) {
    if (!held_out) break;
    std::vector<bool> train(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) train[i] = parts[i].source != source;
    const WeightSets held = fit(parts, train, now, search, false);
    Tally fitted, unseen;
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (train[i]) continue;
      const Tally a = agreement(parts[i], all[set_of(parts[i])]);
      const Tally b = agreement(parts[i], held[set_of(parts[i])]);
      fitted.same += a.same;
      fitted.compared += a.compared;
      unseen.same += b.same;
      unseen.compared += b.compared;
    }
    std::printf("  %-48s %6ld notes: %.1f %% (fitted on all: %.1f %%)\n", source.c_str(), unseen.compared,
                unseen.share(), fitted.share());
    std::fflush(stdout);
  }
  for (std::size_t set = 0; set < set_names.size(); ++set)
    print_weights((std::string(set_names[set]) + "_weights").c_str(), all[set]);
  return 0;
}
