#include "playability.h"

#include <algorithm>
#include <cstdlib>

#include "fingering_cost.h"

namespace fretwright::score {

Playability measure_playability(const std::vector<FingeredNote>& notes, const Instrument& instrument,
                                const FingeringOptions& options) {
  Playability result;
  const int span = std::max(1, options.span);
  const int strings = static_cast<int>(std::min<std::size_t>(instrument.open_pitches.size(), 8));
  std::vector<std::int8_t> chord_strings;
  std::vector<std::int8_t> chord_frets;
  std::vector<int> pitches;
  long fret_sum = 0;
  int position = -1;
  for (std::size_t i = 0; i < notes.size();) {
    std::size_t end = i;
    chord_strings.clear();
    chord_frets.clear();
    pitches.clear();
    for (; end < notes.size() && notes[end].onset == notes[i].onset; ++end) {
      const FingeredNote& note = notes[end];
      chord_strings.push_back(static_cast<std::int8_t>(std::clamp(note.string - 1, 0, std::max(0, strings - 1))));
      chord_frets.push_back(static_cast<std::int8_t>(note.fret));
      pitches.push_back(note.pitch);
      result.notes_folded += note.folded;
      if (note.fret > 0) {
        ++result.fretted_notes;
        fret_sum += note.fret;
      }
    }
    const int count = static_cast<int>(end - i);
    ++result.chords;
    result.notes += count;
    const fingering::ChordShape shape = fingering::shape_of(chord_strings.data(), chord_frets.data(), count, span);
    if (shape.violation) {
      ++result.hard_violations;
      if (count <= strings && chord_fits_limits(pitches.data(), count, instrument, span)) ++result.avoidable_violations;
    }
    if (shape.min_fret >= 0) {
      if (position >= 0) {
        const int distance = std::abs(shape.min_fret - position);
        result.travel += distance;
        if (distance > fingering::shift_frets) ++result.shifts;
      }
      position = shape.min_fret;
    }
    i = end;
  }
  if (result.chords != 0) result.travel_per_chord = result.travel / static_cast<double>(result.chords);
  if (result.fretted_notes != 0) result.mean_fret = static_cast<double>(fret_sum) / static_cast<double>(result.fretted_notes);
  result.cost = fingering_cost(notes, instrument, options);
  return result;
}

Playability add_up(const std::vector<Playability>& parts) {
  Playability total;
  double fret_sum = 0;
  for (const Playability& p : parts) {
    total.chords += p.chords;
    total.notes += p.notes;
    total.notes_folded += p.notes_folded;
    total.hard_violations += p.hard_violations;
    total.avoidable_violations += p.avoidable_violations;
    total.shifts += p.shifts;
    total.cost += p.cost;
    total.travel += p.travel;
    total.fretted_notes += p.fretted_notes;
    fret_sum += p.mean_fret * static_cast<double>(p.fretted_notes);
  }
  if (total.chords != 0) total.travel_per_chord = total.travel / static_cast<double>(total.chords);
  if (total.fretted_notes != 0) total.mean_fret = fret_sum / static_cast<double>(total.fretted_notes);
  return total;
}

}  // namespace fretwright::score
