// Tab text: a track's header and its tab lines, three characters a column.
#include <algorithm>
#include <cstring>

#include "engine.h"

namespace fretwright {

namespace {

void put_cell(OutputStream& out, const char* cell) {
  out.put(cell[0]);
  out.put(cell[1]);
  out.put(cell[2]);
}

// "-%1d-" for 0 to 9, "-%2d" for 10 to 21, "---" for no fret.
void put_fret_cell(OutputStream& out, std::uint8_t fret) {
  if (fret == NO_FRET) {
    put_cell(out, "---");
  } else if (fret < 10) {
    out.put('-');
    out.put(static_cast<char>('0' + fret));
    out.put('-');
  } else {
    out.put('-');
    out.put(static_cast<char>('0' + fret / 10 % 10));
    out.put(static_cast<char>('0' + fret % 10));
  }
}

// " %c " with the channel as one hexadecimal digit, blanks for none.
void put_channel_cell(OutputStream& out, std::uint8_t channel) {
  if (channel == NO_CHANNEL) {
    put_cell(out, "   ");
    return;
  }
  out.put(' ');
  out.put(static_cast<char>(channel > 9 ? channel + 55 : channel + '0'));
  out.put(' ');
}

// The rows of strings 2 to 5 spell ZORV in the start and end columns.
constexpr const char* track_start_cells[6] = {"|--", "|Z-", "|O-", "|R-", "|V-", "|--"};
constexpr const char* track_end_cells[6] = {"--|", "-Z|", "-O|", "-R|", "-V|", "--|"};

void write_text_line(OutputStream& out, const char* label, const char* text) {
  if (text[0] == '\0') return;
  out.write(label);
  out.write(std::string_view(text, strnlen(text, track_text_size - 1)));
  out.write_line(".");
}

}  // namespace

void Engine::print_track(int index) {
  const TrackRecord* track = index < 0 ? nullptr : song_.track(static_cast<std::size_t>(index));
  if (track == nullptr) {
    reportf("Can't find track %d !", index + 1);
    return;
  }
  if (track->note_count == 0) return;

  if (!settings.raw_track_only) {
    output.print_line("Track %d:", index + 1);
    write_text_line(output, "Name: ", track->name);
    write_text_line(output, "Copyright Notice: ", track->copyright);
    write_text_line(output, "Text: ", track->text);
    write_text_line(output, "Instrument: ", track->instrument);
    output.print_line("Time Signature: %d/%d.", track->time_sig_numerator, track->time_sig_denominator);
  }
  output.write_line_end();

  if (grid_width() != std::max<int>(2, settings.tab_line_count)) prepare_grid();
  clear_grid();
  state_.current_ticks = 0;
  fill_marker(current_column, LABEL_TRACK_START);
  ++current_column;
  for (const NoteNode& note : song_.notes_of(*track)) {
    place_note(note.pitch, note.channel, note.mark, note.delta, track->time_sig_numerator,
               track->time_sig_denominator);
  }
  ++current_column;  // completes the last note's column
  if (current_column >= grid_width()) {
    write_tab_line();
    clear_grid();
  }
  fill_marker(current_column, LABEL_TRACK_END);
  ++current_column;
  write_tab_line();
}

int Engine::write_tab_line() {
  const int columns = std::clamp(current_column, 0, grid_width());
  const int last_possible = grid_width() - 1;
  for (int s = 0; s < 6; ++s) {
    for (int c = 0; c < columns; ++c) {
      const TabColumn& column = grid_column(c);
      switch (column.info_label) {
        case LABEL_NOTE:
          put_fret_cell(output, column.frets[s]);
          break;
        case LABEL_TOO_LOW:
          put_cell(output, s == 5 ? "-?-" : "---");
          break;
        case LABEL_NO_FRET:
          put_cell(output, s == 0 ? "-?-" : "---");
          break;
        case LABEL_BAR:
          if (c == last_possible)
            put_cell(output, "|  ");
          else if (c != 0)
            put_cell(output, "| |");
          else
            put_cell(output, bar_carried ? "  |" : "| |");
          break;
        case LABEL_TRACK_START:
          put_cell(output, track_start_cells[s]);
          break;
        case LABEL_TRACK_END:
          put_cell(output, track_end_cells[s]);
          break;
        default:
          reportf("Unknown internal info label %d.", column.info_label);
          return 0;
      }
    }
    output.write_line_end();
  }
  if (settings.show_channel_line) {
    for (int c = 0; c < columns; ++c) put_channel_cell(output, grid_column(c).channel);
    output.write_line_end();
  }
  if (settings.show_special_line) {
    for (int c = 0; c < columns; ++c) {
      output.put(' ');
      output.put(grid_column(c).mark);
      output.put(' ');
    }
    output.write_line_end();
  }
  if (settings.show_chord_line) write_chord_rows();
  output.write_line_end();
  if (settings.wait_for_return && wait_for_return_key && !stopped()) wait_for_return_key();
  bar_carried = false;
  return 1;
}

}  // namespace fretwright
