/*
 * Writes a fingered score as alphaTex: the score's own data first, then a lone dot, then one track
 * for each part. A TrackWriter lays out its part and names its chords when it is built, then
 * write() goes through the bars once for each voice. All tracks share one RhythmGrid, so their
 * bars have the same lengths. Text is appended to the buffer of one PieceOut, which is flushed
 * after each bar; when that fails, the voice breaks off and no further track is begun.
 */
#include "score/formats/alphatex_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <vector>

#include "midi/pitch_names.h"
#include "score/formats/chord_naming.h"
#include "score/formats/number_text.h"
#include "score/formats/piece_out.h"
#include "score/formats/rhythm_layout.h"
#include "score/formats/tempo.h"
#include "score/names.h"
#include "score/text_encoding.h"

namespace fretwright::score {

namespace {

// A quoted string: the text as UTF-8 without control characters, with its
// backslashes and quotes escaped.
void append_quoted(std::string& out, std::string_view file_bytes) {
  out += '"';
  // Going byte by byte is sound in UTF-8: no byte of a longer character equals a quote or a
  // backslash.
  for (const char c : text_to_utf8(file_bytes)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

void append_note_name(std::string& out, int pitch) {
  out += midi::pitch_name(pitch, midi::OctaveNumbering::middle_c_4);
}

long per_minute(std::uint32_t microseconds_per_quarter) { return beats_per_minute(microseconds_per_quarter); }

// The duration numbers alphaTex knows: 1 a whole, 2 a half, ..., -2 a breve.
void append_duration(std::string& out, int type) {
  if (type < 0) {
    out += "-2";
    return;
  }
  // The number is two to the power of the type: type 2 gives 4, a quarter. Types above 8 are
  // written as 256.
  append_number(out, 1L << std::min(type, 8));
}

class TrackWriter {
 public:
  TrackWriter(PieceOut& pieces, const FingeredScore& score, const RhythmGrid& grid, std::size_t index, bool tab_only)
      : pieces_(pieces),
        out_(pieces.text()),
        score_(score),
        grid_(grid),
        part_(score.parts[index]),
        first_track_(index == 0),
        tab_only_(tab_only),
        layout_(lay_out_part(part_, grid)),
        values_(straight_values(grid.divisions())) {
    std::size_t near = grid_.measures().size();
    for (const ChordLabel& label : name_chords(part_, score.meter_map, score.division, score.key_map)) {
      // Onsets are moved onto the grid so that they can be compared with the events, which are
      // placed in grid ticks too.
      chord_marks_.push_back({grid_.position(label.onset, near), chord_display_name(label)});
    }
  }

  void write() {
    out_ += "\\track ";
    append_quoted(out_, part_.part.name.empty() ? std::string_view("Guitar") : std::string_view(part_.part.name));
    out_ += tab_only_ ? "\n\\staff {tabs}\n\\tuning" : "\n\\staff {score tabs}\n\\tuning";
    const auto& open = part_.instrument.open_pitches;
    // alphaTex names the highest string first, so the list is walked from its end.
    for (auto pitch = open.rbegin(); pitch != open.rend(); ++pitch) {
      out_ += ' ';
      append_note_name(out_, *pitch);
    }
    out_ += '\n';
    if (part_.instrument.capo > 0) {
      out_ += "\\capo ";
      append_number(out_, part_.instrument.capo);
      out_ += '\n';
    }
    bool two_voices = false;
    for (const RhythmEvent& event : layout_.events) two_voices = two_voices || event.voice == 2;
    // Voice markers are written only when some event belongs to voice 2; a part with one voice
    // goes without.
    for (int voice = 1; voice <= (two_voices ? 2 : 1); ++voice) {
      if (two_voices) out_ += "\\voice\n";
      write_voice(voice);
    }
  }

 private:
  struct TimedValue {
    NoteValue value;
    Tick duration;
  };

  static std::vector<TimedValue> straight_values(int divisions) {
    std::vector<TimedValue> values;
    for (int type = -1; type <= 8; ++type) {
      for (int dots = 1; dots >= 0; --dots) {
        const NoteValue value{static_cast<std::int8_t>(type), static_cast<std::int8_t>(dots), 0};
        // Values that come to no ticks at this resolution are left out, so write_rests takes
        // something off the length with each rest.
        if (const Tick duration = value_duration(value, divisions); duration > 0) values.push_back({value, duration});
      }
    }
    std::sort(values.begin(), values.end(),
              [](const TimedValue& a, const TimedValue& b) { return a.duration > b.duration; });
    return values;
  }

  // Each voice is written from the first bar to the last, so the places in the tempo, chord and
  // key lists start afresh here.
  void write_voice(int voice) {
    std::size_t next_tempo = 0;
    std::size_t next_chord = 0;
    KeyWalk keys(score_.key_map, grid_);
    std::size_t tempo_measure = grid_.measures().size();  // where the tempo map's lookups stand
    for (std::size_t m = 0; m < grid_.measures().size(); ++m) {
      const GridMeasure& measure = grid_.measures()[m];
      const Tick measure_end = measure.start + measure.length;
      // A time signature is written in the first bar and wherever it differs from the bar before.
      if (m == 0 || measure.held_numerator != grid_.measures()[m - 1].held_numerator ||
          measure.held_denominator != grid_.measures()[m - 1].held_denominator) {
        out_ += "\\ts ";
        append_number(out_, measure.held_numerator);
        out_ += ' ';
        append_number(out_, measure.held_denominator);
        out_ += ' ';
      }
      write_key(measure, m == 0, keys);
      // Tempo belongs to the whole score: the first track's first voice holds it.
      long tempo = 0;
      // All changes up to the bar's end are used up and the last one counts, written at the start
      // of the bar even if it falls in the middle.
      while (next_tempo < score_.tempo_map.size() &&
             grid_.position(score_.tempo_map[next_tempo].tick, tempo_measure) < measure_end) {
        tempo = per_minute(score_.tempo_map[next_tempo++].microseconds_per_quarter);
      }
      // The first bar is left out because the header carries the opening tempo. Tempos are
      // compared as whole beats per minute, so a change too small to alter that number is not
      // written.
      if (first_track_ && voice == 1 && tempo > 0 && m > 0 && tempo != tempo_) {
        out_ += "\\tempo ";
        append_number(out_, tempo);
        out_ += ' ';
      }
      if (tempo > 0) tempo_ = tempo;
      const RhythmMeasure& laid = layout_.measures[m];
      bool any = false;
      for (std::uint32_t e = laid.first_event; e < laid.first_event + laid.event_count; ++e) {
        const RhythmEvent& event = layout_.events[e];
        if (event.voice != voice) continue;
        any = true;
        std::string_view chord_name;
        if (voice == 1) {
          // A chord name goes to the event during which it begins: one at tick 240 of the bar
          // lands on an event from 0 to 480. If several begin there, the last is kept, and names
          // under a whole-bar rest are used up unwritten.
          while (next_chord < chord_marks_.size() &&
                 chord_marks_[next_chord].first < measure.start + event.offset + event.duration) {
            // This is a view into chord_marks_, which must not change while a voice is being
            // written.
            chord_name = chord_marks_[next_chord++].second;
          }
        }
        if (event.measure_rest) {
          write_rests(measure.length);
        } else {
          write_beat(event, chord_name);
        }
      }
      // A voice with no events in this bar still has to fill it, or its later bars would not line
      // up with the other voice.
      if (!any) write_rests(measure.length);
      out_ += "|\n";
      if (!pieces_.flush()) return;
    }
  }

  // The signature of the key that holds at the measure's start, where it changes.
  void write_key(const GridMeasure& measure, bool first, KeyWalk& keys) {
    // The first bar of each voice states the key if the score has any, even when it is C;
    // key_fifths_ is reset because the voice before left its last key there.
    bool changed = first && !score_.key_map.empty();
    if (first) key_fifths_ = 0;
    while (const KeyChange* key = keys.next_by(measure.start)) {
      // Clamping keeps the index into the 15 names valid: -3 becomes index 4, Eb, and 2 becomes
      // index 9, D.
      const int fifths = std::clamp(key->fifths, -7, 7);
      changed = changed || fifths != key_fifths_;
      key_fifths_ = fifths;
    }
    if (!changed) return;
    static constexpr std::array<const char*, 15> names = {"Cb", "Gb", "Db", "Ab", "Eb", "Bb", "F", "C",
                                                          "G",  "D",  "A",  "E",  "B",  "F#", "C#"};
    out_ += "\\ks ";
    out_ += names[static_cast<std::size_t>(key_fifths_ + 7)];
    out_ += ' ';
  }

  // A silent bar's rests, longest first; a broken file's endless last bar
  // gets no more than a bound of them.
  void write_rests(Tick length) {
    // Takes the longest value that fits, again and again: a bar of five quarters becomes a whole
    // and a quarter rest. What is left below the shortest value is not written.
    int written = 0;
    for (const TimedValue& value : values_) {
      while (length >= value.duration && written < rest_limit) {
        write_rest(value.value);
        length -= value.duration;
        ++written;
      }
    }
  }

  static constexpr int rest_limit = 64;

  void write_rest(const NoteValue& value) {
    out_ += "r.";
    append_duration(out_, value.type);
    if (value.dots > 0) out_ += "{d}";
    out_ += ' ';
  }

  // Writes a beat as fret.string pairs, then the duration and its effects: fret 3 on string 2 with
  // an open string 1, as a dotted quarter, is (3.2 0.1).4{d}. Brackets are needed only around two
  // notes or more.
  void write_beat(const RhythmEvent& event, std::string_view chord_name) {
    if (event.chord < 0) {
      out_ += 'r';
    } else {
      const RhythmChord& chord = layout_.chords[static_cast<std::size_t>(event.chord)];
      if (chord.count > 1) out_ += '(';
      for (std::uint32_t k = 0; k < chord.count; ++k) {
        const FingeredNote& note = part_.notes[layout_.chord_notes[chord.first + k]];
        if (k > 0) out_ += ' ';
        // A tied note takes the fret of the note before it.
        if (event.tied_from_previous) {
          out_ += '-';
        } else {
          append_number(out_, note.fret);
        }
        out_ += '.';
        append_number(out_, note.string);
      }
      if (chord.count > 1) out_ += ')';
    }
    out_ += '.';
    append_duration(out_, event.value.type);
    const bool dotted = event.value.dots > 0;
    if (dotted || event.value.tuplet != 0 || !chord_name.empty()) {
      out_ += '{';
      // Stays empty until something has been written, so the first effect has no space before it,
      // as in {d tu 3}.
      std::string_view separator;
      if (dotted) {
        out_ += "d";
        separator = " ";
      }
      if (event.value.tuplet != 0) {
        out_ += separator;
        out_ += "tu ";
        append_number(out_, event.value.tuplet);
        separator = " ";
      }
      if (!chord_name.empty()) {
        out_ += separator;
        out_ += "ch ";
        append_quoted(out_, chord_name);
      }
      out_ += '}';
    }
    out_ += ' ';
  }

  PieceOut& pieces_;
  std::string& out_;
  const FingeredScore& score_;
  const RhythmGrid& grid_;
  const FingeredPart& part_;
  bool first_track_;
  bool tab_only_;
  // Built from part_, so it must be declared after it: members are initialised in the order they
  // stand here.
  RhythmLayout layout_;
  std::vector<TimedValue> values_;
  std::vector<std::pair<Tick, std::string>> chord_marks_;
  long tempo_ = 0;
  int key_fifths_ = 0;
};

}  // namespace

bool write_alphatex(const FingeredScore& score, const FormatOptions& layout, const ByteSink& sink) {
  PieceOut pieces(sink);
  std::string& out = pieces.text();
  out += "\\title ";
  // Emptiness is judged on the converted text, so a title of nothing but control characters gives
  // way to the file's name. The raw bytes are passed on, since append_quoted converts them itself.
  append_quoted(out, text_to_utf8(score.title).empty() ? file_stem(score.file) : std::string_view(score.title));
  out += '\n';
  if (!text_to_utf8(score.composer).empty()) {
    out += "\\music ";
    append_quoted(out, score.composer);
    out += '\n';
  }
  for (const TextEvent& text : score.texts) {
    if (text.kind != TextEvent::Kind::copyright || text_to_utf8(text.bytes).empty()) continue;
    out += "\\copyright ";
    append_quoted(out, text.bytes);
    out += '\n';
    break;
  }
  if (!score.tempo_map.empty()) {
    out += "\\tempo ";
    append_number(out, per_minute(score.tempo_map.front().microseconds_per_quarter));
    out += '\n';
  }
  // The dot on its own closes the score's data in alphaTex.
  out += ".\n";
  const RhythmGrid grid(score, layout.quantize);
  for (std::size_t p = 0; p < score.parts.size() && pieces.ok(); ++p) {
    TrackWriter(pieces, score, grid, p, layout.tab_rhythm).write();
  }
  return pieces.finish();
}

std::string write_alphatex(const FingeredScore& score, const FormatOptions& layout) {
  // Goes through the streaming form above, so a change to the format is made in one place.
  return whole_document([&](const ByteSink& sink) { return write_alphatex(score, layout, sink); });
}

}  // namespace fretwright::score
