#pragma once
// The weights of the fingering's cost terms (see fingering_cost.h for what
// each term counts).
//
// Fitted, not chosen, one set each for nylon-string, steel-string and electric guitars (the General MIDI program
// tells them apart): scripts/fit_fingering_weights.sh runs, for each set on the parts of its programs, a coordinate
// search (each weight in turn scaled by 4, 2, 1.4, 1.1 and their inverses, kept when the share of notes on the
// guitarist's string rises) over the human tabs of ../shared/tabs, each part with its own tuning and capo, the
// figure being the mean of three: all notes, the parts whose human mean fret is 5 or more, and the classical parts.
// It also fits on all sources but one and measures on that one, to show how far the weights carry over to
// guitarists not in the set. Refit after changing a term; paste the weights it prints here. The descent is local:
// --start sets a weight before it, to descend from another point. The weights below were reached by descents
// started from the weights before with narrowing at 1; then with nylon.move=2 and nylon.position=0.1; then with
// electric.move=0.3 and electric.stretch=0.6; then, when steel-string guitars got their own set, with that set
// equal to the one acoustic set of the first of these fits; they are where a plain descent from them stays. Their
// figures: all 86.4 %, fret >= 5 77.4 %, classical 85.1 %; each source held out (fitted on the others; fitted on
// all): alphaTab 77.3 % (79.2 %), FreeDark 89.1 % (91.3 %), PyGuitarPro 83.3 % (83.3 %), autotab 97.1 % (97.1 %),
// gp-classical-guitar 84.7 % (85.1 %).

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
};

// Nylon-string guitars (program 24): classical technique, positions
// changed freely.
inline constexpr FingeringWeights nylon_weights{
    .move = 0.7143,
    .shift = 0.004101,
    .position = 0.0007971,
    .home = 0,
    .fret = 0.1,
    .stretch = 7.273,
    .open_high = 0.01302,
    .crossing = 0.007232,
    .cut = 2.857,
    .melody_cut = 5.6,
    .barre = 0.5,
    .string_run = 0.05903,
    .string_leap = -0.005682,
    .ring = 0.0398,
    .ring_quarters = 3.635,
    .moved_pitch = 2.546,
    .moved_quarters = 44.8,
    .high = 0.392,
    .high_from = 10,
    .narrowing = 2,
};

// Steel-string guitars (program 25), and parts of any other or no program.
inline constexpr FingeringWeights steel_weights{
    .move = 16,
    .shift = 0.008202,
    .position = 0.1,
    .home = 0,
    .fret = 0.1,
    .stretch = 8,
    .open_high = 0.0004385,
    .crossing = 0.03182,
    .cut = 128,
    .melody_cut = 2,
    .barre = 0.5,
    .string_run = -2.644,
    .string_leap = 1.232,
    .ring = 0.0398,
    .ring_quarters = 0.909,
    .moved_pitch = 0.5,
    .moved_quarters = 32,
    .high = 0,
    .high_from = 12,
    .narrowing = 4,
};

// Electric guitars (programs 26 to 31): played in boxes and moveable shapes.
inline constexpr FingeringWeights electric_weights{
    .move = 0.3,
    .shift = 14.17,
    .position = 0.0275,
    .home = 1,
    .fret = 0.025,
    .stretch = 0.6,
    .open_high = 0.5434,
    .crossing = 0.22,
    .cut = 8,
    .melody_cut = 2,
    .barre = 0.5,
    .string_run = -0.002348,
    .string_leap = -0.055,
    .ring = 0.1513,
    .ring_quarters = 2.314,
    .moved_pitch = 25.14,
    .moved_quarters = 6.915,
    .high = 0.04546,
    .high_from = 12,
    .narrowing = 0.1375,
};

inline constexpr const FingeringWeights& weights_for_program(int program) {
  return program >= 26 && program <= 31 ? electric_weights : program == 24 ? nylon_weights : steel_weights;
}

}  // namespace fretwright::score
