#pragma once
// The weights of the fingering's cost terms (see fingering_cost.h for what
// each term counts).
//
// Fitted, not chosen, one set for acoustic and one for electric guitars
// (the General MIDI program tells them apart): scripts/fit_fingering_weights.sh
// runs, for each set on the parts of its programs, a coordinate search (each weight in turn scaled by 4, 2, 1.4, 1.1
// and their inverses, kept when the share of notes on the guitarist's string rises) over the human tabs of
// ../shared/tabs, each part with its own tuning and capo, the figure being the mean of three: all notes, the parts
// whose human mean fret is 5 or more, and the classical parts. It also fits on all sources but one and measures on
// that one, to show how far the weights carry over to guitarists not in the set. Refit after changing a term; paste
// the weights it prints here. The descent is local: --start sets a weight before it, to descend from another
// point; the weights below were reached by descents started from the weights before with narrowing at 1, then
// with acoustic.move=2 and acoustic.position=0.1, then with electric.move=0.3 and electric.stretch=0.6, and are
// where a plain descent from them stays. Their figures: all 85.3 %, fret >= 5 75.1 %, classical 84.7 %; each
// source held out (fitted on the others; fitted on all): alphaTab 77.2 % (78.2 %), FreeDark 87.2 % (89.4 %),
// PyGuitarPro 83.3 % (83.3 %), autotab 58.8 % (96.1 %), gp-classical-guitar 79.9 % (84.7 %).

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

// Nylon- and steel-string guitars (programs 24 and 25), and parts of any
// other or no program.
inline constexpr FingeringWeights acoustic_weights{
    .move = 2.857,
    .shift = 0.004101,
    .position = 0.0007971,
    .home = 0,
    .fret = 0.1,
    .stretch = 7.273,
    .open_high = 0.005011,
    .crossing = 0.0405,
    .cut = 4,
    .melody_cut = 4,
    .barre = 0.5,
    .string_run = -0.2361,
    .string_leap = -0.09091,
    .ring = 0.00995,
    .ring_quarters = 3.635,
    .moved_pitch = 3.564,
    .moved_quarters = 11.2,
    .high = 1.12,
    .high_from = 11,
    .narrowing = 2,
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
  return program >= 26 && program <= 31 ? electric_weights : acoustic_weights;
}

}  // namespace fretwright::score
