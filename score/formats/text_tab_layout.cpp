#include "text_tab_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

namespace fretwright::score {
namespace {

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

Tick end_of(const FingeredNote& note) {
  if (note.onset > std::numeric_limits<Tick>::max() - std::max<Tick>(note.duration, 0)) {
    return std::numeric_limits<Tick>::max();
  }
  return note.onset + std::max<Tick>(note.duration, 0);
}

}  // namespace

TabLayout lay_out_tab(const FingeredPart& part, const std::vector<Measure>& measures, int division,
                      const std::vector<ChordLabel>& labels, int max_gap) {
  max_gap = std::max(2, max_gap);
  division = std::max(1, division);
  TabLayout layout;
  layout.rows = static_cast<int>(part.instrument.open_pitches.size());

  const std::vector<FingeredNote>& notes = part.notes;
  std::vector<std::size_t> order;
  order.reserve(notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    if (notes[i].string >= 1 && notes[i].string <= layout.rows) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return notes[a].onset < notes[b].onset; });

  // Notes of one onset on one string (only a fingering that breaks the hard
  // limits makes them) go into further cells right after the first.
  std::vector<int> on_row(static_cast<std::size_t>(layout.rows), 0);
  std::size_t next_note = 0;
  std::size_t next_label = 0;
  std::vector<std::pair<int, std::size_t>> by_cell;  // (cell of its onset, note)
  long empty_run = 0;
  Tick empty_extent = 0;

  const auto close_empty_run = [&] {
    if (empty_run == 0) return;
    TabMeasure measure;
    measure.first_cell = layout.cells.size();
    measure.empty_count = empty_run;
    // A lone empty measure keeps its time; the text of a run is drawn above it.
    measure.width = empty_run == 1 ? 1 + gap_columns(empty_extent, division, 1, max_gap)
                                   : static_cast<int>(std::to_string(empty_run).size()) + 12;
    layout.measures.push_back(measure);
    empty_run = 0;
  };

  for (std::size_t m = 0; m < measures.size(); ++m) {
    const Tick start = measures[m].start;
    const bool last = m + 1 == measures.size();
    const Tick stop = last ? std::numeric_limits<Tick>::max() : measures[m + 1].start;
    const Tick extent = last ? measures[m].length : stop - start;
    if (next_note == order.size() || notes[order[next_note]].onset >= stop) {
      ++empty_run;
      empty_extent = extent;
      if (last) close_empty_run();
      continue;
    }
    close_empty_run();

    TabMeasure measure;
    measure.first_cell = layout.cells.size();
    int column = 0;
    int width = 0;
    Tick previous_onset = start;
    Tick last_end = start;
    while (next_note < order.size() && notes[order[next_note]].onset < stop) {
      const Tick onset = notes[order[next_note]].onset;
      column = layout.cells.size() == measure.first_cell
                   ? 1 + gap_columns(onset - start, division, 0, max_gap)
                   : column + gap_columns(onset - previous_onset, division, width + 1, max_gap);
      previous_onset = onset;

      std::size_t group_end = next_note;
      while (group_end < order.size() && notes[order[group_end]].onset == onset) ++group_end;
      std::fill(on_row.begin(), on_row.end(), 0);
      by_cell.clear();
      for (std::size_t k = next_note; k < group_end; ++k) {
        by_cell.emplace_back(on_row[static_cast<std::size_t>(notes[order[k]].string - 1)]++, order[k]);
      }
      std::stable_sort(by_cell.begin(), by_cell.end(),
                       [](const auto& a, const auto& b) { return a.first < b.first; });
      while (next_label < labels.size() && labels[next_label].onset < onset) ++next_label;
      const int chord = next_label < labels.size() && labels[next_label].onset == onset ? labels[next_label].chord : -1;

      for (std::size_t k = 0; k < by_cell.size();) {
        TabCell cell;
        cell.column = k == 0 ? column : column + width + 1;
        cell.first_mark = layout.marks.size();
        cell.chord = k == 0 ? chord : -1;
        const int sub = by_cell[k].first;
        for (; k < by_cell.size() && by_cell[k].first == sub; ++k) {
          const FingeredNote& note = notes[by_cell[k].second];
          layout.marks.push_back({note.string - 1, note.fret});
          cell.width = std::max(cell.width, digits(note.fret));
          last_end = std::max(last_end, end_of(note));
        }
        cell.mark_count = layout.marks.size() - cell.first_mark;
        column = cell.column;
        width = cell.width;
        layout.cells.push_back(cell);
      }
      next_note = group_end;
    }
    measure.cell_count = layout.cells.size() - measure.first_cell;
    const Tick measure_end = last ? std::max(start + measures[m].length, last_end) : stop;
    measure.width = column + gap_columns(measure_end - previous_onset, division, width + 1, max_gap);
    layout.measures.push_back(measure);
  }
  return layout;
}

}  // namespace fretwright::score
