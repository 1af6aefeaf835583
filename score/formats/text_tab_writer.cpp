/*
 * Writes a fingered score as plain text: a heading for the piece, then for each part its tuning
 * and its tab in lines of limited width. For a part with strings and notes, write_text_tab builds
 * the row names, measures and chord labels, has lay_out_tab place the cells, and passes the result
 * to write_systems. That fills a System measure by measure and flushes it to the output when the
 * next one does not fit. The chord indices in the cells refer to the same label list, so layout
 * and writing must be given the same one.
 */
#include "score/formats/text_tab_writer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <vector>

#include "score/fit.h"
#include "score/formats/chord_naming.h"
#include "score/formats/number_text.h"
#include "score/formats/piece_out.h"
#include "score/formats/tempo.h"
#include "score/formats/text_tab_layout.h"
#include "score/measures.h"
#include "score/text_encoding.h"

namespace fretwright::score {
namespace {

constexpr int narrowest_width = 20;

// Rows of one system: the rows share the body's width; above them the chord
// line with names at their cells' columns, and above that the bar numbers.
class System {
 public:
  System(const std::vector<std::string>& row_names, int width)
      : rows_(row_names.size()), prefix_(row_names.empty() ? 0 : row_names.front().size() + 1) {
    for (std::size_t r = 0; r < rows_.size(); ++r) rows_[r] = row_names[r] + "|";
    // Long row names cannot squeeze the body below 10 columns, even if the line then runs past the
    // width.
    room_ = std::max<int>(width - static_cast<int>(prefix_), narrowest_width / 2);
  }

  // Read from the first row, which stands for all of them because dashes and bars go to every row
  // alike.
  int used() const { return static_cast<int>(rows_.empty() ? 0 : rows_.front().size() - prefix_); }
  int room() const { return room_ - used(); }
  bool empty() const { return used() == 0; }

  void put_dashes(int count) {
    for (std::string& row : rows_) row.append(static_cast<std::size_t>(count), '-');
  }
  void put_bar() {
    for (std::string& row : rows_) row.push_back('|');
  }
  // Writes `text` over the dashes at body column `column` of `row`.
  void put_over(int row, int column, std::string_view text) {
    std::string& line = rows_[static_cast<std::size_t>(row)];
    const std::size_t at = prefix_ + static_cast<std::size_t>(column);
    if (at + text.size() <= line.size()) {
      std::copy(text.begin(), text.end(), line.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
      line.replace(at, text.size(), text);
    }
  }
  void put_label(int column, std::string_view text) { put_text(label_, label_end_, column, text); }
  // A bar number that would run into the one before is left out; a time
  // signature never is.
  void put_number(int column, std::string_view text, bool always) {
    // numbers_end_ is one past a blank after the last text, so a number is kept only if a space
    // stays before it.
    if (!always && prefix_ + static_cast<std::size_t>(column) < numbers_end_) return;
    put_text(numbers_, numbers_end_, column, text);
  }

  // Appends the system and starts a fresh one.
  void flush(std::string& out) {
    if (empty()) return;
    if (!numbers_.empty()) out.append(numbers_).push_back('\n');
    if (!label_.empty()) out.append(label_).push_back('\n');
    for (std::string& row : rows_) {
      out.append(row).push_back('\n');
      // Cuts the row back to its name and first bar line, ready for the next system.
      row.resize(prefix_);
    }
    out.push_back('\n');
    label_.clear();
    label_end_ = 0;
    numbers_.clear();
    numbers_end_ = 0;
  }

 private:
  void put_text(std::string& line, std::size_t& end, int column, std::string_view text) {
    // Text that would hit the one before moves right instead. With a prefix of 2, "Am7" at column
    // 0 ends the line at 5 and sets the end to 6, so a label for column 2 starts at 6 rather than
    // 4.
    const std::size_t at = std::max(prefix_ + static_cast<std::size_t>(column), end);
    if (line.size() < at) line.resize(at, ' ');
    line.append(text);
    end = line.size() + 1;
  }

  std::vector<std::string> rows_;
  std::size_t prefix_;
  int room_ = 0;
  std::string label_;
  std::size_t label_end_ = 0;
  std::string numbers_;
  std::size_t numbers_end_ = 0;
};

// "1", or "1 (3/4)" where the time signature starts or changes.
std::string measure_heading(const TabMeasure& measure) {
  std::string text = std::to_string(measure.number);
  if (measure.shows_meter) {
    text += " (" + std::to_string(measure.numerator) + "/" + std::to_string(measure.denominator) + ")";
  }
  return text;
}

// Writes the columns [from, to) of a measure's body at the end of the system. A measure cut over
// several lines gets its number with the first stretch and its closing bar line with the last.
void write_measure_part(System& system, const TabLayout& layout, const std::vector<ChordLabel>& labels,
                        const TabMeasure& measure, int from, int to) {
  // Taken before the dashes are added, so that it marks where this stretch begins.
  const int base = system.used();
  if (from == 0) system.put_number(base, measure_heading(measure), measure.shows_meter);
  system.put_dashes(to - from);
  for (std::size_t c = measure.first_cell; c < measure.first_cell + measure.cell_count; ++c) {
    const TabCell& cell = layout.cells[c];
    if (cell.column < from || cell.column >= to) continue;
    for (std::size_t k = cell.first_mark; k < cell.first_mark + cell.mark_count; ++k) {
      char digits[20];
      const char* end = put_number(digits, layout.marks[k].fret);
      system.put_over(layout.marks[k].row, base + cell.column - from,
                      std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }
    if (cell.chord >= 0) {
      system.put_label(base + cell.column - from, chord_display_name(labels[static_cast<std::size_t>(cell.chord)]));
    }
  }
  if (measure.empty_count > 1) {
    // Starts one column in; the layout made the run wide enough for this wording, so a longer text
    // needs more width there.
    system.put_label(base + 1, std::to_string(measure.empty_count) + " bars rest");
  }
  if (to == measure.width) system.put_bar();
}

// Measures go on a line while they fit; one wider than a line is cut before
// a cell, so no fret number is ever split.
void write_systems(const TabLayout& layout, const std::vector<ChordLabel>& labels,
                   const std::vector<std::string>& row_names, int width, PieceOut& pieces) {
  std::string& out = pieces.text();
  System system(row_names, width);
  std::vector<int> breaks;
  for (const TabMeasure& measure : layout.measures) {
    // Hands on finished text between measures and gives up on the part once the output fails.
    if (!pieces.flush()) return;
    // The extra 1 is the closing bar line, which the measure's width leaves out.
    if (measure.width + 1 > system.room() && !system.empty()) system.flush(out);
    if (measure.width + 1 <= system.room()) {
      write_measure_part(system, layout, labels, measure, 0, measure.width);
      continue;
    }
    breaks.clear();
    for (std::size_t c = measure.first_cell; c < measure.first_cell + measure.cell_count; ++c) {
      if (layout.cells[c].column > 0) breaks.push_back(layout.cells[c].column);
    }
    // The end of the measure closes the list, so there is a break after `from` for as long as the
    // loop runs.
    breaks.push_back(measure.width);
    int from = 0;
    std::size_t next = 0;
    while (from < measure.width) {
      while (next < breaks.size() && breaks[next] <= from) ++next;
      std::size_t take = next;
      // Only the stretch that reaches the end of the measure pays for a bar line.
      const auto cost = [&](std::size_t b) { return breaks[b] - from + (breaks[b] == measure.width ? 1 : 0); };
      while (take + 1 < breaks.size() && cost(take + 1) <= system.room()) ++take;
      if (cost(take) > system.room() && !system.empty()) {
        system.flush(out);
        continue;
      }
      // If not even the nearest break fits on an empty line, the stretch is written past the
      // width, so `from` still moves on.
      write_measure_part(system, layout, labels, measure, from, breaks[take]);
      from = breaks[take];
      // After the last stretch the system stays open, and the next measure may share its line.
      if (from < measure.width) system.flush(out);
    }
  }
  system.flush(out);
}

void write_part_header(const FingeredPart& part, std::size_t number, std::string& out) {
  out += "Part ";
  append_number(out, static_cast<long long>(number));
  const std::string name = text_to_utf8(part.part.name);
  if (!name.empty()) out += ": " + name;
  out += '\n';

  std::string names;
  for (std::uint8_t pitch : part.instrument.open_pitches) {
    if (!names.empty()) names += ' ';
    names += note_name(pitch);
  }
  out += "Tuning: " + names;
  const std::string tuning_name = text_to_utf8(part.instrument.tuning_name);
  // The name in brackets is left out when it only repeats the notes.
  if (!tuning_name.empty() && tuning_name != names) out += " (" + tuning_name + ")";
  out += '\n';
  if (part.instrument.capo != 0) {
    out += "Capo: ";
    append_number(out, part.instrument.capo);
    out += '\n';
  }
  if (part.shift != 0) {
    out += "Transposed: ";
    if (part.shift > 0) out += '+';
    append_number(out, part.shift);
    out += " semitones\n";
  }
}

}  // namespace

bool write_text_tab(const FingeredScore& score, const FormatOptions& layout, const ByteSink& sink) {
  const int width = std::max(layout.width, narrowest_width);
  PieceOut pieces(sink);
  std::string& out = pieces.text();
  const std::string file = text_to_utf8(score.file);
  if (!file.empty()) out += file + '\n';
  if (const std::string title = text_to_utf8(score.title); !title.empty()) out += "Title: " + title + '\n';
  if (const std::string composer = text_to_utf8(score.composer); !composer.empty()) {
    out += "Composer: " + composer + '\n';
  }
  if (!score.tempo_map.empty() && score.tempo_map.front().microseconds_per_quarter > 0) {
    out += "Tempo: ";
    append_number(out, beats_per_minute(score.tempo_map.front().microseconds_per_quarter));
    out += '\n';
  }
  if (!out.empty()) out += '\n';

  for (std::size_t p = 0; p < score.parts.size() && pieces.ok(); ++p) {
    const FingeredPart& part = score.parts[p];
    write_part_header(part, p + 1, out);
    out += '\n';

    const std::vector<std::uint8_t>& open = part.instrument.open_pitches;
    // A part without strings or notes keeps its header and gets no tab.
    if (open.empty() || part.notes.empty()) continue;
    std::vector<std::string> row_names;
    std::size_t name_width = 0;
    for (std::size_t r = 0; r < open.size(); ++r) {
      // Row 0 is string 1, whose pitch is the last in open_pitches, so the names run backwards.
      row_names.push_back(note_name(open[open.size() - 1 - r]));
      name_width = std::max(name_width, row_names.back().size());
    }
    for (std::string& name : row_names) name.resize(name_width, ' ');

    Tick end = 0;
    for (const FingeredNote& note : part.notes) {
      // Counts a note without length as one tick, so that the end lies past its onset: at 1920 it
      // gives 1921, just inside the measure that starts there.
      const Tick duration = std::max<Tick>(note.duration, 1);
      end =
          std::max(end, note.onset > std::numeric_limits<Tick>::max() - duration ? note.onset : note.onset + duration);
    }
    const std::vector<Measure> measures = measures_until(score.meter_map, std::max(1, score.division), end);
    // A gap never takes more than half a line, so a cell and the gap after it fit one.
    const int room = width - static_cast<int>(name_width) - 1;
    const std::vector<ChordLabel> labels = name_chords(part, score.meter_map, score.division, score.key_map);
    // With a width of 80 and names of 2 characters the room is 77, and half of it, 38, is cut to
    // 24. At a width of 40 the limit is 37 / 2 = 18.
    const TabLayout tab = lay_out_tab(part, measures, score.division, labels, std::clamp(room / 2, 2, 24));
    write_systems(tab, labels, row_names, width, pieces);
  }
  return pieces.finish();
}

// Goes through the sink version, so both give the same text.
std::string write_text_tab(const FingeredScore& score, const FormatOptions& layout) {
  return whole_document([&](const ByteSink& sink) { return write_text_tab(score, layout, sink); });
}

}  // namespace fretwright::score
