/*
 * Rates how playable a fingered part is by walking it chord by chord, a chord being the adjacent
 * notes that share an onset. Each chord is checked together with the notes still held from earlier
 * ones, and then replaces them on its own strings in the Sounding record. That record carries over
 * from chord to chord, so the notes must come ordered by onset. Counts build up in one
 * Playability, the averages follow at the end, and add_up joins the results of several parts.
 */
#include "score/playability.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "score/fingering_cost.h"

namespace fretwright::score {

namespace {

// The last note on each string (index 0 = highest).
struct Sounding {
  // The tick at which the string's note ends; 0 until the string is first played.
  std::array<Tick, 8> until{};
  std::array<int, 8> fret{};
  std::array<int, 8> pitch{};
};

// One chord: its notes (a doubled note once), whether it breaks a hard
// limit with the fretted notes still held, and whether some fingering of
// all of them keeps within the limits.
void measure_chord(const std::vector<FingeredNote>& notes, std::size_t first, std::size_t end, int strings, int span,
                   Tick legato, const Instrument& instrument, Sounding& sounding, Playability& result) {
  std::array<std::int8_t, 8> chord_strings{};
  std::array<std::int8_t, 8> chord_frets{};
  // Room for eight chord notes followed by the held notes of the other strings.
  std::array<int, 16> pitches{};
  int count = 0;
  std::uint32_t used = 0;
  const Tick onset = notes[first].onset;
  // A note counts as held only if it ends after this tick. With an onset of 480 and a legato of
  // 30, one ending at 510 is over and one ending at 511 is held.
  const Tick held_after = onset + legato;
  bool overfull = false;
  for (std::size_t i = first; i < end; ++i) {
    const FingeredNote& note = notes[i];
    // Strings are numbered from 1 in the notes. The clamp keeps the index inside the arrays, and
    // the inner max keeps its bounds in order when there are no strings.
    const int s = std::clamp(note.string - 1, 0, std::max(0, strings - 1));
    bool doubled = false;
    for (int k = 0; k < count && !doubled; ++k)
      doubled = chord_strings[static_cast<std::size_t>(k)] == s && pitches[static_cast<std::size_t>(k)] == note.pitch;
    if (doubled) continue;
    if (count == 8) {
      overfull = true;
      continue;
    }
    const auto at = static_cast<std::size_t>(count++);
    chord_strings[at] = static_cast<std::int8_t>(s);
    chord_frets[at] = static_cast<std::int8_t>(note.fret);
    pitches[at] = note.pitch;
    used |= 1u << s;
    const auto slot = static_cast<std::size_t>(s);
    // Striking the same fret again cuts nothing short. The record still describes earlier chords
    // here, because this chord is entered only after all checks.
    if (sounding.until[slot] > held_after && sounding.fret[slot] != note.fret) ++result.notes_cut_short;
  }
  const fingering::ChordShape shape = fingering::shape_of(chord_strings.data(), chord_frets.data(), count, span, false);
  // The fretted notes still held on the other strings take fingers too.
  int low = shape.min_fret;
  int high = shape.max_fret;
  int fingers = shape.fingers;
  int all = count;
  for (int s = 0; s < strings; ++s) {
    const auto slot = static_cast<std::size_t>(s);
    // A string the chord uses has its old note replaced, and an open string takes no finger, so
    // neither adds to the hand.
    if ((used >> s & 1u) != 0 || sounding.until[slot] <= held_after || sounding.fret[slot] <= 0) continue;
    low = low < 0 ? sounding.fret[slot] : std::min(low, sounding.fret[slot]);
    high = std::max(high, sounding.fret[slot]);
    ++fingers;
    if (all < static_cast<int>(pitches.size())) pitches[static_cast<std::size_t>(all++)] = sounding.pitch[slot];
  }
  // The loop above took one finger for each held note. A recount matters only when that total is
  // over the limit and the stretch fits, since too wide a stretch is a violation whatever the
  // fingers.
  if (fingers > fingering::max_fingers && high - low <= span && all > count) {
    std::uint32_t held = 0;
    for (int s = 0; s < strings; ++s)
      if ((used >> s & 1u) == 0 && sounding.until[static_cast<std::size_t>(s)] > held_after) held |= 1u << s;
    fingers = fingering::fingers_with_held(
        chord_strings.data(), chord_frets.data(), count, held,
        [&](int s) { return sounding.fret[static_cast<std::size_t>(s)]; }, span);
  }
  const bool held_too_many = high - low > span || fingers > fingering::max_fingers;
  if (shape.violation || overfull || held_too_many) {
    ++result.hard_violations;
    // A chord that breaks the limits by itself is tried again alone, otherwise with the held
    // notes: three chord notes and two held ones make five pitches. The chord's own pitches come
    // first in the array, so the count alone selects them.
    const int checked = shape.violation || overfull ? count : all;
    if (checked <= strings && checked <= 8 && chord_fits_limits(pitches.data(), checked, instrument, span))
      ++result.avoidable_violations;
  }
  // A chord that cannot be played with the held notes lets them go: they
  // sound no longer and count against no later chord.
  if (held_too_many)
    for (int s = 0; s < strings; ++s)
      if ((used >> s & 1u) == 0 && sounding.fret[static_cast<std::size_t>(s)] > 0)
        sounding.until[static_cast<std::size_t>(s)] = std::min(sounding.until[static_cast<std::size_t>(s)], onset);
  std::uint32_t set = 0;  // strings given a note of this chord: a doubled note keeps the longer end
  for (std::size_t i = first; i < end; ++i) {
    const int s = std::clamp(notes[i].string - 1, 0, std::max(0, strings - 1));
    const auto slot = static_cast<std::size_t>(s);
    const Tick until = notes[i].onset + notes[i].duration;
    // The first note on a string overwrites the earlier chord's end, even with a sooner one; later
    // notes of this chord can only extend it.
    sounding.until[slot] = (set >> s & 1u) != 0 ? std::max(sounding.until[slot], until) : until;
    sounding.fret[slot] = notes[i].fret;
    sounding.pitch[slot] = notes[i].pitch;
    set |= 1u << s;
  }
}

}  // namespace

Playability measure_playability(const std::vector<FingeredNote>& notes, const Instrument& instrument,
                                const FingeringOptions& options) {
  return measure_playability(notes, instrument, options, fingering_cost(notes, instrument, options));
}

// For a caller that already has the cost, which is passed through unchanged.
Playability measure_playability(const std::vector<FingeredNote>& notes, const Instrument& instrument,
                                const FingeringOptions& options, double cost) {
  Playability result;
  const int span = std::max(1, options.span);
  // The limit of eight matches the fixed arrays in Sounding and measure_chord.
  const int strings = static_cast<int>(std::min<std::size_t>(instrument.open_pitches.size(), 8));
  Sounding sounding;
  long fret_sum = 0;
  // The lowest fretted fret of the latest chord that had one; -1 before the first.
  int position = -1;
  for (std::size_t i = 0; i < notes.size();) {
    std::size_t end = i;
    int min_fret = -1;
    for (; end < notes.size() && notes[end].onset == notes[i].onset; ++end) {
      const FingeredNote& note = notes[end];
      result.notes_folded += note.folded;
      if (note.fret > 0) {
        ++result.fretted_notes;
        fret_sum += note.fret;
        if (min_fret < 0 || note.fret < min_fret) min_fret = note.fret;
      }
    }
    ++result.chords;
    result.notes += static_cast<long>(end - i);
    measure_chord(notes, i, end, strings, span, fingering::legato_ticks(options.division), instrument, sounding,
                  result);
    // A chord of open strings leaves the hand where it was: lowest frets 3, open, 7 give a travel
    // of 4. The first fretted chord sets the position without any travel.
    if (min_fret >= 0) {
      if (position >= 0) {
        const int distance = std::abs(min_fret - position);
        result.travel += distance;
        if (distance > fingering::shift_frets) ++result.shifts;
      }
      position = min_fret;
    }
    i = end;
  }
  if (result.chords != 0) result.travel_per_chord = result.travel / static_cast<double>(result.chords);
  if (result.fretted_notes != 0)
    result.mean_fret = static_cast<double>(fret_sum) / static_cast<double>(result.fretted_notes);
  result.cost = cost;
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
    total.notes_cut_short += p.notes_cut_short;
    // Turns each mean back into a sum, so that parts weigh by their fretted notes: means of 2 over
    // 10 notes and 5 over 30 give 170 / 40 = 4.25, not 3.5.
    fret_sum += p.mean_fret * static_cast<double>(p.fretted_notes);
  }
  if (total.chords != 0) total.travel_per_chord = total.travel / static_cast<double>(total.chords);
  if (total.fretted_notes != 0) total.mean_fret = fret_sum / static_cast<double>(total.fretted_notes);
  return total;
}

}  // namespace fretwright::score
