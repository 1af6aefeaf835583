/*
 * Places a part's fret numbers in columns, walking the measures and the notes sorted by onset side
 * by side in one pass. Measures without notes gather into a run, which is closed as one measure
 * before the next measure with notes or at the end. In a measure with notes, each onset becomes
 * one or more cells, whose column follows from the time since the onset before. Measures point
 * into one shared list of cells and cells into one shared list of marks, so both must be appended
 * in order.
 */
#include "score/formats/text_tab_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace fretwright::score {
namespace {

// Counts a minus sign as a character too, since the count is the width the number takes in the
// row.
int digits(int fret) {
  char buffer[16];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, fret);
  return static_cast<int>(result.ptr - buffer);
}

// Characters for `ticks` of time, at least `at_least`, at most the gap limit.
int gap_columns(Tick ticks, int division, int at_least, int max_gap) {
  const double sixteenths = static_cast<double>(std::max<Tick>(ticks, 0)) * 4.0 / division;
  const double wanted = std::min(std::round(sixteenths), static_cast<double>(max_gap));
  return std::max(at_least, static_cast<int>(wanted));
}

// Stops at the largest tick instead of overflowing, and takes a negative duration as zero.
Tick end_of(const FingeredNote& note) {
  if (note.onset > std::numeric_limits<Tick>::max() - std::max<Tick>(note.duration, 0)) {
    return std::numeric_limits<Tick>::max();
  }
  return note.onset + std::max<Tick>(note.duration, 0);
}

// Good for one build(): the cursors next_note_ and next_label_ only move forward, and the result
// is moved out. It keeps references to the notes, measures and labels, which must outlive it.
class TabLayoutBuilder {
 public:
  TabLayoutBuilder(const FingeredPart& part, const std::vector<Measure>& measures, int division,
                   const std::vector<ChordLabel>& labels, int max_gap)
      : notes_(part.notes),
        measures_(measures),
        labels_(labels),
        division_(std::max(1, division)),
        max_gap_(std::max(2, max_gap)) {
    layout_.rows = static_cast<int>(part.instrument.open_pitches.size());
    order_.reserve(notes_.size());
    for (std::size_t i = 0; i < notes_.size(); ++i) {
      // Notes on a string the part does not have are dropped here, so string - 1 is a valid row
      // from here on.
      if (notes_[i].string >= 1 && notes_[i].string <= layout_.rows) order_.push_back(i);
    }
    const auto by_onset = [&](std::size_t a, std::size_t b) { return notes_[a].onset < notes_[b].onset; };
    if (!std::is_sorted(order_.begin(), order_.end(), by_onset))
      std::stable_sort(order_.begin(), order_.end(), by_onset);
    on_row_.assign(static_cast<std::size_t>(layout_.rows), 0);
  }

  TabLayout build() {
    for (std::size_t m = 0; m < measures_.size(); ++m) {
      const bool last = m + 1 == measures_.size();
      // The last measure has no end, so notes past its written length still land in it.
      const Tick stop = last ? std::numeric_limits<Tick>::max() : measures_[m + 1].start;
      if (next_note_ == order_.size() || notes_[order_[next_note_]].onset >= stop) {
        if (empty_run_ == 0) empty_first_ = m;
        ++empty_run_;
        // Overwritten by each measure of a run, which does no harm because close_empty_run uses it
        // only for a run of one.
        empty_extent_ = last ? measures_[m].length : stop - measures_[m].start;
        if (last) close_empty_run();
        continue;
      }
      // The run must go out first: measures are appended in order, and started() compares each
      // time signature with the one before.
      close_empty_run();
      lay_out_measure(m, stop, last);
    }
    return std::move(layout_);
  }

 private:
  TabMeasure started(std::size_t m) {
    TabMeasure measure;
    measure.first_cell = layout_.cells.size();
    measure.number = static_cast<long>(m + 1);
    measure.numerator = measures_[m].numerator;
    measure.denominator = measures_[m].denominator;
    measure.shows_meter = m == 0 || measure.numerator != shown_numerator_ || measure.denominator != shown_denominator_;
    shown_numerator_ = measure.numerator;
    shown_denominator_ = measure.denominator;
    return measure;
  }

  void close_empty_run() {
    if (empty_run_ == 0) return;
    TabMeasure measure = started(empty_first_);
    measure.empty_count = empty_run_;
    // A lone empty measure keeps its time; the text of a run is drawn above it.
    measure.width = empty_run_ == 1 ? 1 + gap_columns(empty_extent_, division_, 1, max_gap_)
                                    : static_cast<int>(std::to_string(empty_run_).size()) + 12;
    layout_.measures.push_back(measure);
    empty_run_ = 0;
  }

  void lay_out_measure(std::size_t m, Tick stop, bool last) {
    const Tick start = measures_[m].start;
    TabMeasure measure = started(m);
    column_ = 0;
    width_ = 0;
    Tick previous_onset = start;
    Tick last_end = start;
    while (next_note_ < order_.size() && notes_[order_[next_note_]].onset < stop) {
      const Tick onset = notes_[order_[next_note_]].onset;
      // The first cell stands one dash or more after the bar line. Later ones keep at least a dash
      // after the number before: a sixteenth after fret 12 asks for 1 column but gets 3.
      column_ = layout_.cells.size() == measure.first_cell
                    ? 1 + gap_columns(onset - start, division_, 0, max_gap_)
                    : column_ + gap_columns(onset - previous_onset, division_, width_ + 1, max_gap_);
      previous_onset = onset;
      last_end = std::max(last_end, place_onset(onset));
    }
    measure.cell_count = layout_.cells.size() - measure.first_cell;
    // Notes that ring past the end of the last measure widen it, up to the gap limit.
    const Tick measure_end = last ? std::max(start + measures_[m].length, last_end) : stop;
    measure.width = column_ + gap_columns(measure_end - previous_onset, division_, width_ + 1, max_gap_);
    layout_.measures.push_back(measure);
  }

  // The cells of one onset at `column_`. Notes of one onset on one string
  // (only a fingering that breaks the hard limits makes them) go into
  // further cells right after the first. Returns where the last of them ends.
  Tick place_onset(Tick onset) {
    std::size_t group_end = next_note_;
    while (group_end < order_.size() && notes_[order_[group_end]].onset == onset) ++group_end;
    std::fill(on_row_.begin(), on_row_.end(), 0);
    by_cell_.clear();
    for (std::size_t k = next_note_; k < group_end; ++k) {
      // The counter of the row gives each note its cell. Frets 3 and 5 both on string 2 get cells
      // 0 and 1, while a note on string 1 shares cell 0 with the 3.
      by_cell_.emplace_back(on_row_[static_cast<std::size_t>(notes_[order_[k]].string - 1)]++, order_[k]);
    }
    const auto by_sub_cell = [](const auto& a, const auto& b) { return a.first < b.first; };
    // Brings the notes of one cell together, which the loop below relies on to fill a cell in a
    // single run.
    if (!std::is_sorted(by_cell_.begin(), by_cell_.end(), by_sub_cell))
      std::stable_sort(by_cell_.begin(), by_cell_.end(), by_sub_cell);
    int chord = -1;
    while (next_label_ < labels_.size() && labels_[next_label_].onset <= onset) chord = static_cast<int>(next_label_++);

    Tick last_end = onset;
    for (std::size_t k = 0; k < by_cell_.size();) {
      TabCell cell;
      cell.column = k == 0 ? column_ : column_ + width_ + 1;
      cell.first_mark = layout_.marks.size();
      cell.chord = k == 0 ? chord : -1;
      const int sub = by_cell_[k].first;
      for (; k < by_cell_.size() && by_cell_[k].first == sub; ++k) {
        const FingeredNote& note = notes_[by_cell_[k].second];
        layout_.marks.push_back({note.string - 1, note.fret});
        cell.width = std::max(cell.width, digits(note.fret));
        last_end = std::max(last_end, end_of(note));
      }
      cell.mark_count = layout_.marks.size() - cell.first_mark;
      column_ = cell.column;
      width_ = cell.width;
      layout_.cells.push_back(cell);
    }
    next_note_ = group_end;
    return last_end;
  }

  const std::vector<FingeredNote>& notes_;
  const std::vector<Measure>& measures_;
  const std::vector<ChordLabel>& labels_;
  int division_;
  int max_gap_;
  TabLayout layout_;
  std::vector<std::size_t> order_;  // notes on a string of the part, by onset
  std::vector<int> on_row_;
  std::vector<std::pair<int, std::size_t>> by_cell_;  // (cell of its onset, note)
  std::size_t next_note_ = 0;
  std::size_t next_label_ = 0;
  long empty_run_ = 0;
  std::size_t empty_first_ = 0;
  Tick empty_extent_ = 0;
  int column_ = 0;  // of the last cell placed in the measure
  int width_ = 0;   // of the last cell placed
  int shown_numerator_ = 0;
  int shown_denominator_ = 0;
};

}  // namespace

TabLayout lay_out_tab(const FingeredPart& part, const std::vector<Measure>& measures, int division,
                      const std::vector<ChordLabel>& labels, int max_gap) {
  return TabLayoutBuilder(part, measures, division, labels, max_gap).build();
}

}  // namespace fretwright::score
