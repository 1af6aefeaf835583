// Tab text: a track's header and its tab lines, three characters a column.
#include <algorithm>
#include <cstring>

#include "tab_writer.h"

#include "placement.h"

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

void TabWriter::write_track_header(int index, const TrackRecord& track) {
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
  if (track->note_count == 0) return;
  write_track_header(index, *track);
  placement.start_track();
  for (const NoteNode& note : song.notes_of(*track)) {
    placement.place_note(note.pitch, note.channel, note.mark, note.delta, track->time_sig_numerator,
                         track->time_sig_denominator);
  }
  placement.finish_track();
}

int TabWriter::write_tab_line(const TabLine& line) {
  for (int s = 0; s < 6; ++s) {
    int c = 0;
    for (const TabColumn& column : line.columns) {
      switch (column.info_label) {
        case LABEL_NOTE:
          put_fret_cell(output_, column.frets[s]);
          break;
        case LABEL_TOO_LOW:
          put_cell(output_, s == 5 ? "-?-" : "---");
          break;
        case LABEL_NO_FRET:
          put_cell(output_, s == 0 ? "-?-" : "---");
          break;
        case LABEL_BAR:
          if (c == line.last_possible_column)
            put_cell(output_, "|  ");
          else if (c != 0)
            put_cell(output_, "| |");
          else
            put_cell(output_, line.bar_carried ? "  |" : "| |");
          break;
        case LABEL_TRACK_START:
          put_cell(output_, track_start_cells[s]);
          break;
        case LABEL_TRACK_END:
          put_cell(output_, track_end_cells[s]);
          break;
        default:
          reporter_.reportf("Unknown internal info label %d.", column.info_label);
          return 0;
      }
      ++c;
    }
    output_.write_line_end();
  }
  if (settings_.show_channel_line) {
    for (const TabColumn& column : line.columns) put_channel_cell(output_, column.channel);
    output_.write_line_end();
  }
  if (settings_.show_special_line) {
    for (const TabColumn& column : line.columns) {
      output_.put(' ');
      output_.put(column.mark);
      output_.put(' ');
    }
    output_.write_line_end();
  }
  if (settings_.show_chord_line) chords_.write_chord_rows(output_, line.columns);
  output_.write_line_end();
  if (settings_.wait_for_return && wait_for_return_key_ && !reporter_.stopped()) wait_for_return_key_();
  return 1;
}

}  // namespace fretwright
