#pragma once
// Where the fret numbers of one part stand in text tab: measures of cells,
// one cell a column of simultaneous notes, spaced by the time between them.
#include <cstddef>
#include <vector>

#include "score/formats/chord_naming.h"
#include "score/measures.h"
#include "score/score.h"

namespace fretwright::score {

struct TabMark {
  int row = 0;  // 0 = string 1, the highest
  int fret = 0;
};

struct TabCell {
  int column = 0;  // from the start of the measure's body
  int width = 1;   // characters of its widest fret number
  std::size_t first_mark = 0;
  std::size_t mark_count = 0;
  int chord = -1;  // a label starts here: index into the labels laid out
};

struct TabMeasure {
  std::size_t first_cell = 0;
  std::size_t cell_count = 0;
  int width = 0;             // characters of the body, without the closing bar line
  long empty_count = 0;      // > 1: a run of empty measures drawn as one
  long number = 1;           // of its (first) measure, from 1
  bool shows_meter = false;  // the time signature starts or changes here
  int numerator = 4;
  int denominator = 4;
};

struct TabLayout {
  int rows = 0;
  std::vector<TabMeasure> measures;
  std::vector<TabCell> cells;
  std::vector<TabMark> marks;
};

// One character a sixteenth note, but never less than a blank dash between
// two cells and never more than `max_gap` characters for one gap, so that
// long rests stay short. Runs of empty measures become one measure. A label
// goes to the first cell at or after its onset.
TabLayout lay_out_tab(const FingeredPart& part, const std::vector<Measure>& measures, int division,
                      const std::vector<ChordLabel>& labels, int max_gap);

}  // namespace fretwright::score
