#include "score/document_bound.h"

#include <algorithm>
#include <limits>

#include "score/measures.h"

namespace fretwright::score {

namespace {

Tick note_end(const Note& note) {
  const Tick duration = std::max<Tick>(1, note.duration);
  return note.onset > std::numeric_limits<Tick>::max() - duration ? std::numeric_limits<Tick>::max()
                                                                  : note.onset + duration;
}

}  // namespace

DocumentCut find_cut(const std::vector<Part>& parts, const std::vector<MeterChange>& meter_map, int division,
                     const DocumentBound& bound, std::size_t& part_measures) {
  DocumentCut result;
  part_measures = 0;
  Tick end = 0;
  std::size_t notes = 0;
  for (const Part& part : parts) {
    notes += part.notes.size();
    for (const Note& note : part.notes) end = std::max(end, note_end(note));
  }
  result.allowed = bound.measures + bound.per_note * notes;
  // Every measure costs each part at least one, so no more than these can fit; a note far out
  // (at tick 2^40, say) then costs no measures beyond them.
  const std::size_t fitting = result.allowed / std::max<std::size_t>(1, parts.size()) + 2;
  const std::vector<Measure> measures =
      measures_until(meter_map, std::max(1, division), end, std::min<std::size_t>(fitting, 1u << 20));
  // The measure of `tick`, found from `near` (that of a tick a little before): forward a few, else by halves.
  const auto measure_of = [&](Tick tick, std::size_t near) {
    if (near < measures.size() && measures[near].start <= tick) {
      for (int steps = 0; steps < 8; ++steps, ++near) {
        if (near + 1 == measures.size() || tick < measures[near + 1].start) return near;
      }
    }
    const auto after =
        std::upper_bound(measures.begin(), measures.end(), tick, [](Tick t, const Measure& m) { return t < m.start; });
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(0, after - measures.begin() - 1));
  };

  // Differences from one measure to the next: of the notes sounding, and of the parts with any.
  std::vector<long long> sounding(measures.size() + 1, 0);
  std::vector<long long> busy(measures.size() + 1, 0);
  for (const Part& part : parts) {
    std::size_t run_first = 0;
    std::size_t run_last = 0;
    bool in_run = false;
    std::size_t near = 0;
    for (const Note& note : part.notes) {
      const std::size_t first = near = measure_of(note.onset, near);
      const std::size_t last = measure_of(note_end(note) - 1, first);
      ++sounding[first];
      --sounding[last + 1];
      // Onsets come in order, so the measures with notes form runs.
      if (in_run && first <= run_last + 1) {
        run_last = std::max(run_last, last);
        continue;
      }
      if (in_run) {
        ++busy[run_first];
        --busy[run_last + 1];
      }
      run_first = first;
      run_last = last;
      in_run = true;
    }
    if (in_run) {
      ++busy[run_first];
      --busy[run_last + 1];
    }
  }

  long long notes_now = 0;
  long long busy_now = 0;
  for (std::size_t m = 0; m < measures.size(); ++m) {
    notes_now += sounding[m];
    busy_now += busy[m];
    const auto here = static_cast<std::size_t>(notes_now + static_cast<long long>(parts.size()) - busy_now);
    if (m > 0 && part_measures + here > result.allowed) {
      result.cut = true;
      result.kept = m;
      result.tick = measures[m].start;
      return result;
    }
    part_measures += here;
  }
  result.kept = measures.size();
  return result;
}

void cut_parts(std::vector<Part>& parts, Tick at) {
  for (Part& part : parts) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < part.notes.size(); ++i) {
      Note note = part.notes[i];
      if (note.onset >= at) continue;
      note.duration = std::min(note.duration, at - note.onset);
      part.notes[kept] = note;
      if (i < part.voices.size()) part.voices[kept] = part.voices[i];
      ++kept;
    }
    part.notes.resize(kept);
    if (part.voices.size() > kept) part.voices.resize(kept);
  }
}

std::string cut_warning(const DocumentCut& cut) {
  return "the document stops after measure " + std::to_string(cut.kept) + " (at tick " + std::to_string(cut.tick) +
         "): the whole file would fill more than the " + std::to_string(cut.allowed) +
         " part-measures a document may hold (one for each note sounding in a measure)";
}

}  // namespace fretwright::score
