// Tab text: a track's header and its tab lines, three characters a column.
#include "engine/tab_writer.h"

#include <algorithm>
#include <cstring>

#include "engine/placement.h"

namespace fretwright {

namespace {

// The three characters of a fret cell: "-%1d-" for 0 to 9, "-%2d" for 10
// to 21, "---" for no fret.
struct FretCells {
  // Indexed by the raw fret byte, so 256 entries leave no value out of range. The cells have no
  // terminator and are copied as exactly three characters.
  char cell[256][3];
  constexpr FretCells() : cell() {
    for (int fret = 0; fret < 256; ++fret) {
      char* c = cell[fret];
      // Tested first, as 129 would otherwise come out as the digits "-29".
      if (fret == NO_FRET) {
        c[0] = c[1] = c[2] = '-';
      } else if (fret < 10) {
        c[0] = '-';
        c[1] = static_cast<char>('0' + fret);
        c[2] = '-';
      } else {
        c[0] = '-';
        // The second remainder keeps this to one digit: 21 gives '2' and '1', and a value of 100
        // or more loses its hundreds.
        c[1] = static_cast<char>('0' + fret / 10 % 10);
        c[2] = static_cast<char>('0' + fret % 10);
      }
    }
  }
};
constexpr FretCells fret_cells;

// The rows of strings 2 to 5 spell ZORV in the start and end columns.
constexpr const char* track_start_cells[6] = {"|--", "|Z-", "|O-", "|R-", "|V-", "|--"};
constexpr const char* track_end_cells[6] = {"--|", "-Z|", "-O|", "-R|", "-V|", "--|"};

// An empty text writes nothing, label included. The length is capped at 99, so the read stays
// inside the record's array even without a terminator.
void write_text_line(OutputStream& out, const char* label, const char* text) {
  if (text[0] == '\0') return;
  out.write(label);
  out.write(std::string_view(text, strnlen(text, track_text_size - 1)));
  out.write_line(".");
}

}  // namespace

void TabWriter::write_track_header(int index, const TrackRecord& track) {
  // With raw_track_only set, the header is just the line end below.
  if (!settings_.raw_track_only) {
    output_.print_line("Track %d:", index + 1);
    write_text_line(output_, "Name: ", track.name);
    write_text_line(output_, "Copyright Notice: ", track.copyright);
    write_text_line(output_, "Text: ", track.text);
    write_text_line(output_, "Instrument: ", track.instrument);
    output_.print_line("Time Signature: %d/%d.", track.time_sig_numerator, track.time_sig_denominator);
  }
  output_.write_line_end();
}

void TabWriter::print_track(int index, const Song& song, Placement& placement) {
  const TrackRecord* track = index < 0 ? nullptr : song.track(static_cast<std::size_t>(index));
  if (track == nullptr) {
    reporter_.reportf("Can't find track %d !", index + 1);
    return;
  }
  // A track without notes leaves no trace in the output: neither a header nor the start and end
  // columns.
  if (track->note_count == 0) return;
  write_track_header(index, *track);
  placement.start_track();
  // Every note of the track is placed under the one time signature held in its record. Full lines
  // come back to write_tab_line() during this loop, and the last one from finish_track().
  for (const NoteNode& note : song.notes_of(*track)) {
    placement.place_note(note.pitch, note.channel, note.mark, note.delta, track->time_sig_numerator,
                         track->time_sig_denominator);
  }
  placement.finish_track();
}

void TabWriter::prepare_lines(int columns) {
  // A negative count becomes 0 here; cast directly, it would turn into a huge size.
  const auto count = static_cast<std::size_t>(columns > 0 ? columns : 0);
  row_buffer(count);
  chords_.prepare_lines(count);
}

char* TabWriter::row_buffer(std::size_t columns) {
  // Six string rows of three characters a column and a line end each; the
  // channel and special rows reuse the first. Grows to the widest line.
  const std::size_t size = 6 * (3 * columns + 2);
  // The buffer never shrinks, so a pointer into it holds until a wider line is asked for. A line
  // of 26 columns takes 6 * (78 + 2) = 480 bytes.
  if (row_.size() < size) row_.resize(size);
  return row_.data();
}

void TabWriter::write_row(const char* end) {
  output_.write(std::string_view(row_.data(), static_cast<std::size_t>(end - row_.data())));
}

// Lays the six rows end to end in one buffer: string s starts at s * row_length, and column c is 3
// * c characters further on. With 26 columns a row is 80 characters, so string 2 at column 4
// starts at 172.
int TabWriter::write_tab_line(const TabLine& line) {
  const std::size_t columns = line.columns.size();
  const std::size_t row_length = 3 * columns + 2;
  char* rows = row_buffer(columns);
  // One pass over the columns fills all six string rows.
  int c = 0;
  for (const TabColumn& column : line.columns) {
    char* cell = rows + 3 * static_cast<std::size_t>(c);
    const auto put = [&](int s, const char* text) {
      std::memcpy(cell + static_cast<std::size_t>(s) * row_length, text, 3);
    };
    switch (column.info_label) {
      case LABEL_NOTE:
        for (int s = 0; s < 6; ++s) put(s, fret_cells.cell[column.frets[s]]);
        break;
      case LABEL_TOO_LOW:
        // The question mark stands on the lowest string for a note that is too low, and on the
        // highest string for LABEL_NO_FRET.
        for (int s = 0; s < 5; ++s) put(s, "---");
        put(5, "-?-");
        break;
      case LABEL_NO_FRET:
        put(0, "-?-");
        for (int s = 1; s < 6; ++s) put(s, "---");
        break;
      case LABEL_BAR: {
        // A bar in the last possible column is split over two lines: "|  " ends this one and "  |"
        // opens the next, where bar_carried is set. A bar in column 0 that was not carried is
        // drawn whole, like those in the middle.
        const char* bar = c == line.last_possible_column ? "|  " : c != 0 ? "| |" : line.bar_carried ? "  |" : "| |";
        for (int s = 0; s < 6; ++s) put(s, bar);
        break;
      }
      case LABEL_TRACK_START:
        for (int s = 0; s < 6; ++s) put(s, track_start_cells[s]);
        break;
      case LABEL_TRACK_END:
        for (int s = 0; s < 6; ++s) put(s, track_end_cells[s]);
        break;
      default:
        // Only the first string's finished cells go out, with no line end: a bad label in column 3
        // leaves nine characters. The other five rows and the lines below them are dropped.
        write_row(cell);  // the first row's cells before it stay
        reporter_.reportf("Unknown internal info label %d.", column.info_label);
        return 0;
    }
    ++c;
  }
  for (std::size_t s = 0; s < 6; ++s) {
    char* end = rows + s * row_length + 3 * columns;
    end[0] = '\r';
    end[1] = '\n';
  }
  // The six rows must be written before the optional lines below, which overwrite the start of the
  // same buffer.
  output_.write(std::string_view(rows, 6 * row_length));
  if (settings_.show_channel_line) {
    // " %c " with the channel as one hexadecimal digit, blanks for none.
    char* out = row_buffer(columns);
    for (const TabColumn& column : line.columns) {
      out[0] = ' ';
      // Channel 10 gives 10 + 55 = 65, 'A', and 15 gives 'F'; 0 to 9 become their own digits.
      out[1] = column.channel == NO_CHANNEL
                   ? ' '
                   : static_cast<char>(column.channel > 9 ? column.channel + 55 : column.channel + '0');
      out[2] = ' ';
      out += 3;
    }
    *out++ = '\r';
    *out++ = '\n';
    write_row(out);
  }
  if (settings_.show_special_line) {
    char* out = row_buffer(columns);
    for (const TabColumn& column : line.columns) {
      out[0] = ' ';
      out[1] = column.mark;
      out[2] = ' ';
      out += 3;
    }
    *out++ = '\r';
    *out++ = '\n';
    write_row(out);
  }
  if (settings_.show_chord_line) chords_.write_chord_rows(output_, line.columns);
  output_.write_line_end();
  // The wait comes after the whole line is written, and is skipped when no callback is set or the
  // run has been stopped.
  if (settings_.wait_for_return && wait_for_return_key_ && !reporter_.stopped()) wait_for_return_key_();
  return 1;
}

}  // namespace fretwright
