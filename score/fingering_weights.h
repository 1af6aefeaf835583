#pragma once
// The weights of the fingering's cost terms (see fingering_cost.h for what
// each term counts).
//
// Fitted, not chosen, one set each for nylon-string, steel-string and electric guitars (the General MIDI program
// tells them apart) and one for electric guitars' lead lines (weights_for_part, fingering_style.h):
// scripts/fit_fingering_weights.sh runs, for each set on the parts it fingers, a coordinate
// search (each weight in turn scaled by 4, 2, 1.4, 1.1 and their inverses, kept when the share of notes on the
// guitarist's string rises) over the human tabs of ../shared/tabs, each part with its own tuning and capo, the
// figure being the mean of three: all notes, the parts whose human mean fret is 5 or more, and the classical parts.
// It also fits on all sources but one and measures on that one, to show how far the weights carry over to
// guitarists not in the set. Refit after changing a term; paste the weights it prints here. The descent is local:
// --start sets a weight before it, to descend from another point, and --keep leaves a term alone. The weights
// below were reached in steps, each a descent from the weights before: with narrowing at 1; with nylon.move=2 and
// nylon.position=0.1; with electric.move=0.3 and electric.stretch=0.6; with steel-string guitars' own set equal to
// the one acoustic set before it; then, when the chord terms came, with gap=1 and off_grip=0.5 in every set,
// then with open_chord=2 in every set; then the electric set from its weights before the chord terms with only
// those free (--keep the others), each from 0.5; then a plain descent of everything, where a plain descent stays;
// then, when the pattern terms came, with pattern=0.3 and pattern_step=3 in every set, then with steel.pattern=1
// and electric.pattern_step=1, of which the nylon and steel sets were kept (the electric set that descent reached
// fingers two of the passages its tests hold as no guitarist would, so it stayed as it was, the terms at 0); then,
// when lead lines got a set of their own, both electric sets from the electric set before, descended until a plain
// descent stays (the fit keeps the terms the search's bounds need at 0 or above); `crossed` was then set, not
// fitted, to 20 in both electric sets: the tabs' rock parts cross a chord's voices twice in 6,983 chords, so
// the fit barely sees the term, and without it a rhythm part's sixths came out as 3/0 4/14. `dyad_gap`, a two-note
// chord's `gap` (each set's `gap` before), was then set, not fitted, to 1 in the electric set (the others keep their
// `gap`): descents from 0.3, 1 and 12.6 leave it anywhere from 0.86 to 3.1 at figures within 0.1 point, and at 12.6 a
// rhythm part's sixths and octaves went up and down the neck on neighbouring strings; fitted alone on all sources
// but one, it loses at most 0.1 point on the one left out. Their figures: all 90.3 %, fret >= 5 82.0 %, classical
// 86.7 %; each source held out (fitted on the others, before `crossed`; fitted on all): alphaTab 87.0 % (88.2 %),
// FreeDark 89.8 % (94.1 %), PyGuitarPro 90.5 % (90.5 %), autotab 90.2 % (90.2 %), gp-classical-guitar 86.6 %
// (86.7 %).

#include "score/score.h"

namespace fretwright::score {

struct FingeringWeights {
  double move = 0.0;         // each fret the index finger moves, scaled by the time for it
  double shift = 0.0;        // any change of position, scaled by the time for it
  double position = 0.0;     // each fret between the position and `home`, for every chord
  double home = 0.0;         // the position the guitar is mostly played in (0: the nut)
  double fret = 0.0;         // each fret of every fretted note
  double stretch = 0.0;      // each fret a note lies outside the four frets of the position
  double open_high = 0.0;    // each open note, per fret of the position the hand is in
  double crossing = 0.0;     // each string the mean string of a chord moves
  double cut = 0.0;          // a note stopped by the next note on its string while it should sound
  double melody_cut = 0.0;   // on top of `cut`, when the stopped note is the top of its chord
  double barre = 0.0;        // a finger laid across strings at one fret
  double gap = 0.0;          // each string a chord of three or more notes leaves out between its lowest and highest
  double open_chord = 0.0;   // each open note of a chord of two or more notes
  double off_grip = 0.0;     // a chord of three or more notes fingered as no common grip (fingering_grips.h)
  double string_run = 0.0;   // a single note on the string of the single note before it, a step of at most
                             // `max_run_step` semitones from it (a bonus when negative)
  double string_leap = 0.0;  // the same, a leap further away (an arpeggio crosses the strings and rings)
  double ring = 0.0;         // a string struck again at another fret within `ring_quarters` of its last note,
                             // in full at once, less the later (a guitarist lets an arpeggio ring)
  double ring_quarters = 1.0;
  double moved_pitch = 0.0;     // a pitch struck again on another string than the one it last sounded on
  double moved_quarters = 0.0;  // a pitch counts for `moved_pitch` this long after it sounded (0: ever after)
  double high = 0.0;            // for every chord, the square of the frets its position lies above `high_from`
  double high_from = 12.0;      // (where the neck meets the body)
  double narrowing = 0.0;       // each fret 2^(-narrowing/12) as wide as the one below (0: all alike, 1: as on the
                                // instrument); moves and stretches are measured in widths of the first fret
  double pattern = 0.0;         // a single note of a repeated figure off the string of its note one figure earlier
  double pattern_step = 0.0;    // the same, its step across the strings from the chord before unlike that one's
  double crossed = 0.0;         // a chord with a higher note on a lower string than a lower note
  double dyad_gap = 0.0;        // `gap` for a chord of two notes (sixths and octaves skip a string)
};

// Nylon-string guitars (program 24): classical technique, positions
// changed freely.
inline constexpr FingeringWeights nylon_weights{
    .move = 0.7857,
    .shift = 0.05053,
    .position = 0.0001993,
    .home = 0,
    .fret = 0.1,
    .stretch = 20.78,
    .open_high = 0.01432,
    .crossing = 0.001808,
    .cut = 0.7143,
    .melody_cut = 7.84,
    .barre = 0.5,
    .gap = 0.5,
    .open_chord = 0,
    .off_grip = 3.306,
    .string_run = 0.118,
    .string_leap = -0.04546,
    .ring = 0.00995,
    .ring_quarters = 3.998,
    .moved_pitch = 2.546,
    .moved_quarters = 89.6,
    .high = 0.308,
    .high_from = 9,
    .narrowing = 1.1,
    .pattern = 0.3,
    .pattern_step = 3,
    .crossed = 0,
    .dyad_gap = 0.5,
};

// Steel-string guitars (program 25), and parts of any other or no program.
inline constexpr FingeringWeights steel_weights{
    .move = 16,
    .shift = 0.008202,
    .position = 0.05,
    .home = 0,
    .fret = 0.1,
    .stretch = 8,
    .open_high = 0.0004385,
    .crossing = 0.1273,
    .cut = 128,
    .melody_cut = 2,
    .barre = 0.5,
    .gap = 0.25,
    .open_chord = -0.05,
    .off_grip = 0.5,
    .string_run = -2.644,
    .string_leap = 0.1078,
    .ring = 0.1592,
    .ring_quarters = 0.8264,
    .moved_pitch = 0.08929,
    .moved_quarters = 8,
    .high = 0,
    .high_from = 12,
    .narrowing = 5.091,
    .pattern = 4,
    .pattern_step = 9.429,
    .crossed = 0,
    .dyad_gap = 0.25,
};

// Electric guitars (programs 26 to 31): played in boxes and moveable shapes.
inline constexpr FingeringWeights electric_weights{
    .move = 0.3,
    .shift = 7.085,
    .position = 0.0275,
    .home = 3,
    .fret = 0.025,
    .stretch = 0.6,
    .open_high = 0.1764,
    .crossing = 0.2662,
    .cut = 8,
    .melody_cut = 2,
    .barre = 0.5,
    .gap = 12.57,
    .open_chord = 0.1136,
    .off_grip = 128,
    .string_run = -0.001174,
    .string_leap = 1.6,
    .ring = 0.3026,
    .ring_quarters = 0.1446,
    .moved_pitch = 2.041,
    .moved_quarters = 6.915,
    .high = 0.1273,
    .high_from = 11,
    .narrowing = 0.55,
    .pattern = 0,
    .pattern_step = 0,
    .crossed = 20,
    .dyad_gap = 1,
};

// An electric guitar's lead line (is_lead_line, fingering_style.h): single
// notes sung along the strings high up the neck, where a rhythm part's
// chords and riffs stay in their shapes lower down.
inline constexpr FingeringWeights electric_lead_weights{
    .move = 0.3,
    .shift = 14.17,
    .position = 0.0275,
    .home = 1,
    .fret = 0.0275,
    .stretch = 0.5455,
    .open_high = 0.988,
    .crossing = 0.22,
    .cut = 32,
    .melody_cut = 2,
    .barre = 0.5,
    .gap = 1.571,
    .open_chord = 0.02841,
    .off_grip = 128,
    .string_run = -0.001174,
    .string_leap = -0.1,
    .ring = 0.1513,
    .ring_quarters = 2.314,
    .moved_pitch = 6.285,
    .moved_quarters = 6.915,
    .high = 0.04546,
    .high_from = 13,
    .narrowing = 0.3025,
    .pattern = 0,
    .pattern_step = 0,
    .crossed = 20,
    .dyad_gap = 1.571,
};

// Weights under which no term of a step but the run of a string adds less
// than zero, and besides no position, stretch, move or open string: the
// search's pruning bounds and floors hold only then (without them every move
// is worked out in full, several times slower).
constexpr bool keeps_bounds(const FingeringWeights& w) {
  return w.ring >= 0 && w.moved_pitch >= 0 && w.pattern >= 0 && w.pattern_step >= 0 && w.cut >= 0 &&
         w.melody_cut >= 0 && w.crossing >= 0;
}
constexpr bool keeps_floors(const FingeringWeights& w) {
  return keeps_bounds(w) && w.position >= 0 && w.high >= 0 && w.stretch >= 0 && w.open_high >= 0 && w.move >= 0 &&
         w.shift >= 0;
}
static_assert(keeps_floors(nylon_weights) && keeps_floors(steel_weights) && keeps_floors(electric_weights) &&
              keeps_floors(electric_lead_weights));

inline constexpr const FingeringWeights& weights_for_program(int program) {
  return is_electric_guitar(program) ? electric_weights : program == 24 ? nylon_weights : steel_weights;
}

}  // namespace fretwright::score
