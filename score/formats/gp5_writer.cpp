#include "score/formats/gp5_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "midi/chord_table.h"
#include "score/formats/chord_naming.h"
#include "score/formats/rhythm_layout.h"
#include "score/formats/tempo.h"
#include "score/instrument.h"
#include "score/names.h"
#include "score/text_encoding.h"

namespace fretwright::score {

namespace {

// Durations are counted in units of a 48th of a quarter: a 64th is 3 units, a
// triplet 64th 2, so every value the format holds is a whole number of them.
constexpr Tick units_a_quarter = 48;
// The format's finest values are 64ths: finer grids are written on this one.
constexpr int finest_quantize = 64;
constexpr std::size_t flush_size = std::size_t{1} << 16;
// What one-byte-length fields hold.
constexpr std::size_t short_text_limit = 255;
constexpr std::size_t track_name_field = 40;
constexpr std::size_t chord_name_field = 21;
constexpr std::size_t chord_name_limit = 20;
constexpr std::size_t notice_line_limit = 1000;
constexpr int default_program = 25;  // steel-string guitar, for a part without a program change
constexpr int percussion_channel = 9;

struct BeatValue {
  Tick units = 0;
  std::int8_t code = 0;  // -2 whole, -1 half, 0 quarter ... 4 a 64th
  bool dotted = false;
  bool triplet = false;
};

// Every value a beat can have, longest first.
constexpr std::array<BeatValue, 20> beat_values = {{
    {288, -2, true, false}, {192, -2, false, false}, {144, -1, true, false}, {128, -2, false, true},
    {96, -1, false, false}, {72, 0, true, false},    {64, -1, false, true},  {48, 0, false, false},
    {36, 1, true, false},   {32, 0, false, true},    {24, 1, false, false},  {18, 2, true, false},
    {16, 1, false, true},   {12, 2, false, false},   {9, 3, true, false},    {8, 2, false, true},
    {6, 3, false, false},   {4, 3, false, true},     {3, 4, false, false},   {2, 4, false, true},
}};

// Any length but one unit is a sum of the values above (they include 2 and 3).
bool fillable(Tick units) { return units == 0 || units >= 2; }

// The value of `written` when the format holds it exactly at `units`.
const BeatValue* exact_value(const NoteValue& written, Tick units) {
  for (const BeatValue& value : beat_values) {
    if (value.units == units && value.triplet == (written.tuplet != 0) && value.dotted == (written.dots == 1) &&
        written.dots <= 1 && value.code == written.type - 2) {
      return &value;
    }
  }
  return nullptr;
}

// The longest value of the preferred kind that leaves a length the values can
// still fill; of either kind when none does.
const BeatValue& next_value(Tick remaining, bool triplet) {
  for (int pass = 0; pass < 2; ++pass) {
    for (const BeatValue& value : beat_values) {
      if (pass == 0 && value.triplet != triplet) continue;
      if (value.units <= remaining && fillable(remaining - value.units)) return value;
    }
  }
  return beat_values.back();
}

// The longest prefix of valid UTF-8 `text` of at most `limit` bytes that ends
// between characters.
std::string_view cut_utf8(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The file's bytes in little-endian fields, handed to the sink in large pieces.
class Gp5Out {
 public:
  explicit Gp5Out(const ByteSink& sink) : sink_(sink) { buffer_.reserve(flush_size + 4096); }

  void byte(int value) { buffer_.push_back(static_cast<char>(static_cast<unsigned>(value) & 0xFFu)); }
  void zeros(std::size_t count) { buffer_.append(count, '\0'); }
  void int16(int value) {
    byte(value);
    byte(value >> 8);
  }
  void int32(std::int64_t value) {
    const auto bits = static_cast<std::uint32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
    for (int shift = 0; shift < 32; shift += 8) byte(static_cast<int>(bits >> shift));
  }
  // A length byte, then a field of `field` bytes.
  void field_text(std::string_view utf8, std::size_t field) {
    const std::string_view text = cut_utf8(utf8, field);
    byte(static_cast<int>(text.size()));
    buffer_.append(text);
    zeros(field - text.size());
  }
  // The length plus one as four bytes, the length as one, then the text.
  void short_text(std::string_view utf8) {
    const std::string_view text = cut_utf8(utf8, short_text_limit);
    int32(static_cast<std::int64_t>(text.size()) + 1);
    byte(static_cast<int>(text.size()));
    buffer_.append(text);
  }
  // The length as four bytes, then the text.
  void long_text(std::string_view utf8) {
    const std::string_view text = cut_utf8(utf8, INT32_MAX);
    int32(static_cast<std::int64_t>(text.size()));
    buffer_.append(text);
  }

  void flush_when_full() {
    if (buffer_.size() >= flush_size) flush();
  }
  bool finish() {
    flush();
    return ok_;
  }

 private:
  void flush() {
    if (ok_ && !buffer_.empty()) ok_ = sink_(buffer_);
    buffer_.clear();
  }

  const ByteSink& sink_;
  std::string buffer_;
  bool ok_ = true;
};

// One beat as written: a piece of a rhythm event, or of a measure's rest.
struct Beat {
  Tick offset = 0;  // units from the start of the measure
  BeatValue value;
  std::int32_t chord = -1;  // into RhythmLayout::chords; -1 for a rest
  bool tied = false;        // its notes continue the beat before
};

struct Mark {
  Tick position = 0;  // in grid divisions
  std::uint32_t value = 0;
};

class Gp5Writer {
 public:
  Gp5Writer(const FingeredScore& score, const RhythmGrid& grid, Gp5Out& out)
      : score_(score), grid_(grid), out_(out), unit_scale_(units_a_quarter / std::max(1, grid.divisions())) {
    layouts_.reserve(score.parts.size());
    for (const FingeredPart& part : score.parts) layouts_.push_back(lay_out_part(part, grid));
    chords_.resize(score.parts.size());
    chord_marks_.resize(score.parts.size());
    for (std::size_t p = 0; p < score.parts.size(); ++p) {
      chords_[p] = name_chords(score.parts[p], score.meter_map, score.division, score.key_map);
      for (std::size_t c = 0; c < chords_[p].size(); ++c) {
        chord_marks_[p].push_back({grid.position(chords_[p][c].onset), static_cast<std::uint32_t>(c)});
      }
    }
    for (const TempoChange& change : score.tempo_map) {
      if (change.microseconds_per_quarter == 0) continue;
      const Tick at = grid.position(change.tick);
      if (!tempo_marks_.empty() && tempo_marks_.back().position == at) tempo_marks_.pop_back();
      tempo_marks_.push_back({at, per_minute(change.microseconds_per_quarter)});
    }
    assign_channels();
  }

  void write() {
    write_header();
    write_measure_headers();
    for (std::size_t p = 0; p < score_.parts.size(); ++p) write_track(p);
    out_.byte(0);
    write_measures();
  }

 private:
  static std::uint32_t per_minute(std::uint32_t microseconds_per_quarter) {
    return static_cast<std::uint32_t>(std::min(999L, beats_per_minute(microseconds_per_quarter)));
  }

  // Parts keep their channel unless another part with another program holds
  // it; channel 10 would make readers take the track for drums.
  void assign_channels() {
    std::array<int, 16> program_on{};
    program_on.fill(-1);
    for (const FingeredPart& part : score_.parts) {
      const int program = part.part.program >= 0 && part.part.program <= 127 ? part.part.program : default_program;
      int channel = std::clamp(part.part.channel, 0, 15);
      const auto takes = [&](int c) {
        return c != percussion_channel && (program_on[c] < 0 || program_on[c] == program);
      };
      if (!takes(channel)) {
        // One with the same program, else the first free one.
        int found = -1;
        for (int c = 0; c < 16 && found < 0; ++c)
          if (c != percussion_channel && program_on[static_cast<std::size_t>(c)] == program) found = c;
        for (int c = 0; c < 16 && found < 0; ++c)
          if (c != percussion_channel && program_on[static_cast<std::size_t>(c)] < 0) found = c;
        channel = found >= 0 ? found : 0;
      }
      if (program_on[channel] < 0) program_on[channel] = program;
      channels_.push_back(channel);
    }
    programs_ = program_on;
  }

  void write_header() {
    out_.field_text("FICHIER GUITAR PRO v5.10", 30);
    // Title, subtitle, artist, album, words, music, copyright, tab, instructions.
    out_.short_text(text_to_utf8(file_stem(score_.file)));
    for (int i = 0; i < 5; ++i) out_.short_text("");
    std::string copyright;
    std::vector<std::string> notices;
    for (const TextEvent& text : score_.texts) {
      if (text.kind == TextEvent::Kind::copyright && copyright.empty()) copyright = text_to_utf8(text.bytes);
      if (text.kind == TextEvent::Kind::text && notices.size() < notice_line_limit) {
        std::string line = text_to_utf8(text.bytes);
        if (!line.empty()) notices.push_back(std::move(line));
      }
    }
    out_.short_text(copyright);
    out_.short_text("fretwright");
    out_.short_text("");
    out_.int32(static_cast<std::int64_t>(notices.size()));
    for (const std::string& line : notices) out_.short_text(line);

    write_lyrics();
    // The sound engine's master volume and equalizer.
    out_.int32(100);
    out_.int32(0);
    out_.zeros(11);
    write_page_setup();
    out_.short_text("");
    out_.int32(tempo_marks_.empty() || tempo_marks_.front().position > 0 ? 120 : tempo_marks_.front().value);
    out_.byte(0);  // tempo shown
    const KeyChange first_key = key_at(0);
    out_.byte(first_key.fifths);
    out_.int32(0);  // octave
    for (int port = 0; port < 4; ++port) {
      for (int channel = 0; channel < 16; ++channel) {
        const int program = port == 0 && programs_[static_cast<std::size_t>(channel)] >= 0
                                ? programs_[static_cast<std::size_t>(channel)]
                                : default_program;
        out_.int32(program);
        out_.byte(13);  // volume, in eighths of 127
        out_.byte(8);   // balance: the middle
        out_.zeros(4);  // chorus, reverb, phaser, tremolo
        out_.zeros(2);
      }
    }
    // No coda, segno or fine marks: 19 measure numbers of none.
    for (int i = 0; i < 19; ++i) out_.int16(-1);
    out_.int32(0);  // master reverb
    out_.int32(static_cast<std::int64_t>(grid_.measures().size()));
    out_.int32(static_cast<std::int64_t>(score_.parts.size()));
  }

  void write_page_setup() {
    out_.int32(210);  // A4, in millimetres
    out_.int32(297);
    for (const int margin : {10, 10, 15, 10}) out_.int32(margin);
    out_.int32(100);     // score size, per cent
    out_.int16(0x01FF);  // every header and footer shown
    for (const std::string_view line : {"%TITLE%", "%SUBTITLE%", "%ARTIST%", "%ALBUM%", "Words by %WORDS%",
                                        "Music by %MUSIC%", "Words & Music by %WORDSMUSIC%", "Copyright %COPYRIGHT%",
                                        "All Rights Reserved - International Copyright Secured", "Page %N%/%P%"}) {
      out_.short_text(line);
    }
  }

  // A lyric line of the first track: one syllable a beat with notes, from the
  // first measure on, spaces between them; a beat without one gets an empty
  // syllable. Syllables hold no spaces ('+' joins words on one beat).
  void write_lyrics() {
    std::string line;
    if (!score_.parts.empty()) line = lyric_line();
    out_.int32(line.empty() ? 0 : 1);
    out_.int32(1);
    out_.long_text(line);
    for (int i = 0; i < 4; ++i) {
      out_.int32(1);
      out_.long_text("");
    }
  }

  std::string lyric_line() const {
    std::vector<std::pair<Tick, std::size_t>> lyrics;  // position, index of the text
    for (std::size_t t = 0; t < score_.texts.size(); ++t) {
      if (score_.texts[t].kind == TextEvent::Kind::lyric) lyrics.push_back({grid_.position(score_.texts[t].tick), t});
    }
    if (lyrics.empty()) return {};
    std::stable_sort(lyrics.begin(), lyrics.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string line;
    std::size_t pending_spaces = 0;
    bool any = false;
    std::size_t next = 0;
    std::vector<Beat> beats;
    for (std::size_t m = 0; m < grid_.measures().size() && next < lyrics.size(); ++m) {
      beats_of(0, m, 1, beats);
      for (const Beat& beat : beats) {
        if (beat.chord < 0) continue;
        const Tick at = grid_.measures()[m].start + beat.offset / unit_scale_;
        std::string syllable;
        while (next < lyrics.size() && lyrics[next].first <= at) {
          if (!beat.tied && lyrics[next].first == at && syllable.empty())
            syllable = lyric_syllable(score_.texts[lyrics[next].second].bytes);
          ++next;
        }
        if (syllable.empty()) {
          ++pending_spaces;
          continue;
        }
        if (any) line.append(pending_spaces + 1, ' ');
        pending_spaces = 0;
        line += syllable;
        any = true;
      }
    }
    return line;
  }

  static std::string lyric_syllable(std::string_view bytes) {
    std::string text = text_to_utf8(bytes);
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    text = text.substr(first, text.find_last_not_of(' ') - first + 1);
    std::string syllable;
    for (const char c : text) {
      if (c == '[' || c == ']') continue;
      syllable += c == ' ' ? '+' : c;
    }
    return syllable;
  }

  KeyChange key_at(Tick position) const {
    KeyChange key;
    for (const KeyChange& change : score_.key_map) {
      if (grid_.position(change.tick) > position) break;
      key = change;
    }
    key.fifths = std::clamp(key.fifths, -7, 7);
    return key;
  }

  // The time signature a measure of `units` is written with: its own when
  // that is its length, else the nearest one that is.
  static std::pair<int, int> signature_for(const GridMeasure& measure, Tick units) {
    const auto fits = [&](int denominator, int& numerator) {
      const Tick whole_units = 4 * units_a_quarter;
      if (units * denominator % whole_units != 0) return false;
      const Tick n = units * denominator / whole_units;
      if (n < 1 || n > 255) return false;
      numerator = static_cast<int>(n);
      return true;
    };
    int numerator = 0;
    const int own = std::clamp(measure.denominator, 1, 64);
    if (measure.numerator <= 255 && fits(own, numerator)) return {numerator, own};
    for (const int denominator : {4, 8, 16, 32, 64, 2, 1}) {
      if (fits(denominator, numerator)) return {numerator, denominator};
    }
    return {std::clamp(measure.numerator, 1, 255), own};
  }

  std::vector<std::string> measure_markers() const {
    std::vector<std::string> markers(grid_.measures().size());
    for (const TextEvent& text : score_.texts) {
      if (text.kind != TextEvent::Kind::marker) continue;
      std::string words = text_to_utf8(text.bytes);
      if (words.empty()) continue;
      std::string& marker = markers[grid_.measure_at(grid_.position(text.tick))];
      if (!marker.empty()) marker += " / ";
      marker += words;
    }
    return markers;
  }

  void write_measure_headers() {
    const std::vector<std::string> markers = measure_markers();
    std::pair<int, int> signature{0, 0};
    KeyChange key{0, 99, false};
    // key_at(measure.start), walked forward with the measures.
    KeyWalk keys(score_.key_map, grid_);
    KeyChange in_force;
    for (std::size_t m = 0; m < grid_.measures().size(); ++m) {
      const GridMeasure& measure = grid_.measures()[m];
      const std::pair<int, int> own = signature_for(measure, measure.length * unit_scale_);
      while (const KeyChange* change = keys.next_by(measure.start)) in_force = *change;
      KeyChange own_key = in_force;
      own_key.fifths = std::clamp(own_key.fifths, -7, 7);
      int flags = 0;
      if (own != signature) flags |= 0x03;
      if (!markers[m].empty()) flags |= 0x20;
      if (own_key.fifths != key.fifths || own_key.minor != key.minor) flags |= 0x40;
      if (m > 0) out_.byte(0);
      out_.byte(flags);
      if (flags & 0x03) {
        out_.byte(own.first);
        out_.byte(own.second);
      }
      if (flags & 0x20) {
        out_.short_text(markers[m]);
        out_.int32(0x000000FF);  // red
      }
      if (flags & 0x40) {
        out_.byte(own_key.fifths);
        out_.byte(own_key.minor ? 1 : 0);
      }
      if (flags & 0x03) write_beams(own);
      out_.byte(0);  // no alternate ending
      out_.byte(0);  // no triplet feel
      signature = own;
      key = own_key;
      out_.flush_when_full();
    }
  }

  // Eighths grouped by beat (three a group in compound meters), four groups at most.
  void write_beams(std::pair<int, int> signature) {
    const auto [numerator, denominator] = signature;
    const int eighths = std::max(1, numerator * 8 / denominator);
    const int group = denominator >= 8 && numerator % 3 == 0 ? 3 : 2;
    std::array<int, 4> groups{};
    int left = eighths;
    for (std::size_t g = 0; g < groups.size() && left > 0; ++g) {
      groups[g] = g + 1 == groups.size() ? left : std::min(group, left);
      left -= groups[g];
    }
    for (const int beams : groups) out_.byte(std::min(beams, 255));
  }

  void write_track(std::size_t p) {
    const FingeredPart& part = score_.parts[p];
    const Instrument& instrument = part.instrument;
    if (p == 0) out_.byte(0);
    out_.byte(0x08);  // shown in the multitrack view
    const std::string name = text_to_utf8(part.part.name);
    out_.field_text(name.empty() ? std::string_view("Guitar") : std::string_view(name), track_name_field);
    const std::size_t strings = std::min<std::size_t>(instrument.open_pitches.size(), gp5_max_strings);
    out_.int32(static_cast<std::int64_t>(strings));
    // String 1, the highest, first.
    for (std::size_t s = 0; s < gp5_max_strings; ++s) {
      out_.int32(s < strings ? instrument.open_pitches[instrument.open_pitches.size() - 1 - s] : 0);
    }
    out_.int32(1);  // port
    out_.int32(channels_[p] + 1);
    out_.int32(channels_[p] + 1);  // effects channel
    out_.int32(std::max(instrument.frets, max_fret(part)));
    out_.int32(instrument.capo);
    out_.int32(0x000000FF);  // red
    out_.byte(0x03);         // tablature and standard notation
    out_.byte(0);
    out_.byte(0);  // auto accentuation
    out_.byte(0);  // bank
    out_.byte(0);  // humanize
    out_.int32(0);
    out_.int32(0);
    out_.int32(100);
    out_.zeros(12);
    for (const int value : {-1, 1, -1, -1}) out_.int32(value);  // sound-engine instrument: none
    out_.zeros(4);                                              // its equalizer
    out_.short_text("");
    out_.short_text("");
  }

  static int max_fret(const FingeredPart& part) {
    int highest = 0;
    for (const FingeredNote& note : part.notes) highest = std::max(highest, note.fret);
    return highest;
  }

  // The beats of one voice of one measure: each event split into values the
  // format holds; a voice without events is one empty beat.
  void beats_of(std::size_t p, std::size_t m, int voice, std::vector<Beat>& beats) const {
    beats.clear();
    const RhythmLayout& layout = layouts_[p];
    const RhythmMeasure& laid = layout.measures[m];
    for (std::uint32_t e = laid.first_event; e < laid.first_event + laid.event_count; ++e) {
      const RhythmEvent& event = layout.events[e];
      if (event.voice != voice) continue;
      const Tick start = event.offset * unit_scale_;
      const Tick units = event.duration * unit_scale_;
      if (units <= 0) continue;
      if (const BeatValue* value = exact_value(event.value, units); value != nullptr && !event.measure_rest) {
        beats.push_back({start, *value, event.chord, event.tied_from_previous});
        continue;
      }
      Tick at = 0;
      while (at < units) {
        const BeatValue& value = next_value(units - at, event.value.tuplet != 0 && !event.measure_rest);
        beats.push_back({start + at, value, event.chord, at > 0 || event.tied_from_previous});
        at += value.units;
      }
    }
  }

  void write_measures() {
    std::vector<Beat> beats;
    std::vector<std::size_t> next_chord(score_.parts.size(), 0);
    std::size_t next_tempo = 0;
    while (next_tempo < tempo_marks_.size() && tempo_marks_[next_tempo].position == 0) ++next_tempo;
    std::uint32_t tempo = tempo_marks_.empty() || tempo_marks_.front().position > 0 ? 120 : tempo_marks_.front().value;
    for (std::size_t m = 0; m < grid_.measures().size(); ++m) {
      const GridMeasure& measure = grid_.measures()[m];
      for (std::size_t p = 0; p < score_.parts.size(); ++p) {
        for (int voice = 1; voice <= 2; ++voice) {
          beats_of(p, m, voice, beats);
          if (beats.empty()) {
            out_.int32(1);
            write_empty_beat();
            continue;
          }
          out_.int32(static_cast<std::int64_t>(beats.size()));
          const std::vector<Mark>& chords = chord_marks_[p];
          std::size_t& chord_at = next_chord[p];
          for (const Beat& beat : beats) {
            const Tick end = measure.start + (beat.offset + beat.value.units) / unit_scale_;
            int chord = -1;
            std::uint32_t new_tempo = 0;
            if (voice == 1) {
              while (chord_at < chords.size() && chords[chord_at].position < end) {
                chord = static_cast<int>(chords[chord_at++].value);
              }
            }
            // Tempo belongs to the whole score: the first track's first voice holds it.
            if (p == 0 && voice == 1) {
              while (next_tempo < tempo_marks_.size() && tempo_marks_[next_tempo].position < end) {
                new_tempo = tempo_marks_[next_tempo++].value;
              }
              if (new_tempo == tempo) new_tempo = 0;
              if (new_tempo != 0) tempo = new_tempo;
            }
            write_beat(p, beat, chord, new_tempo);
          }
        }
        out_.byte(0);  // no line break
        out_.flush_when_full();
      }
    }
  }

  void write_empty_beat() {
    out_.byte(0x40);
    out_.byte(0x00);  // empty, not a rest
    out_.byte(0);     // a quarter
    out_.byte(0);     // no strings
    out_.int16(0);
  }

  void write_beat(std::size_t p, const Beat& beat, int chord_name, std::uint32_t tempo) {
    const FingeredPart& part = score_.parts[p];
    const RhythmLayout& layout = layouts_[p];
    int flags = 0;
    if (beat.value.dotted) flags |= 0x01;
    if (chord_name >= 0) flags |= 0x02;
    if (tempo != 0) flags |= 0x10;
    if (beat.value.triplet) flags |= 0x20;
    if (beat.chord < 0) flags |= 0x40;
    out_.byte(flags);
    if (flags & 0x40) out_.byte(0x02);  // a rest
    out_.byte(beat.value.code);
    if (flags & 0x20) out_.int32(3);
    if (flags & 0x02) write_chord_diagram(part, chords_[p][static_cast<std::size_t>(chord_name)]);
    if (flags & 0x10) write_tempo_change(tempo);
    // String 1 (bit 6) first, as readers take them.
    std::array<const FingeredNote*, gp5_max_strings> on_string{};
    if (beat.chord >= 0) {
      const RhythmChord& chord = layout.chords[static_cast<std::size_t>(beat.chord)];
      for (std::uint32_t k = 0; k < chord.count; ++k) {
        const FingeredNote& note = part.notes[layout.chord_notes[chord.first + k]];
        if (note.string >= 1 && note.string <= gp5_max_strings &&
            on_string[static_cast<std::size_t>(note.string - 1)] == nullptr) {
          on_string[static_cast<std::size_t>(note.string - 1)] = &note;
        }
      }
    }
    int mask = 0;
    for (int s = 1; s <= gp5_max_strings; ++s) {
      if (on_string[static_cast<std::size_t>(s - 1)] != nullptr) mask |= 1 << (7 - s);
    }
    out_.byte(mask);
    for (const FingeredNote* note : on_string) {
      if (note == nullptr) continue;
      out_.byte(0x20);               // type and fret follow
      out_.byte(beat.tied ? 2 : 1);  // tied or a new note
      out_.byte(std::clamp(note->fret, 0, 127));
      out_.byte(0);
    }
    out_.int16(0);
  }

  // The format's chord types: 0 major, 1 seventh, 2 major seventh, 4 minor, 5 minor seventh,
  // 9 suspended fourth, 12 diminished, 13 augmented.
  static int chord_type(ChordKind kind) {
    switch (kind) {
      case ChordKind::major: return 0;
      case ChordKind::dominant: return 1;
      case ChordKind::major_seventh: return 2;
      case ChordKind::minor: return 4;
      case ChordKind::minor_seventh:
      case ChordKind::half_diminished: return 5;
      case ChordKind::suspended_fourth: return 9;
      case ChordKind::diminished:
      case ChordKind::diminished_seventh: return 12;
      case ChordKind::augmented: return 13;
    }
    return 0;
  }

  // The chord's name; its diagram from the chord table on a standard guitar.
  void write_chord_diagram(const FingeredPart& part, const ChordLabel& chord) {
    const bool diagram = is_standard_guitar(part.instrument);
    const std::string name = chord_display_name(chord);
    const int frame = diagram ? chord_frame(chord) : -1;
    out_.byte(1);  // the format's own chord layout
    out_.byte(name.find('#') != std::string::npos ? 1 : 0);
    out_.zeros(3);
    out_.byte(chord.root);
    out_.byte(chord_type(chord.kind));
    out_.byte(0);            // no extension
    out_.int32(chord.root);  // bass
    out_.int32(0);
    out_.byte(0);
    out_.field_text(cut_utf8(name, chord_name_limit), chord_name_field);
    out_.zeros(4);
    std::array<int, gp5_max_strings> frets{};
    frets.fill(-1);
    if (frame >= 0) {
      for (std::size_t s = 0; s < 6; ++s) frets[s] = midi::chord_fingerings[frame][s];
    }
    int first_fret = 0;
    for (const int fret : frets) {
      if (fret > 0 && (first_fret == 0 || fret < first_fret)) first_fret = fret;
    }
    out_.int32(std::max(1, first_fret));
    for (const int fret : frets) out_.int32(fret);
    out_.byte(0);                                            // no barres
    out_.zeros(5 + 5 + 5);                                   // their frets, first and last strings
    for (int s = 0; s < gp5_max_strings; ++s) out_.byte(1);  // no string left out
    out_.byte(0);
    for (int s = 0; s < gp5_max_strings; ++s) out_.byte(-1);  // no fingering
    out_.byte(0);
  }

  void write_tempo_change(std::uint32_t tempo) {
    out_.byte(-1);  // instrument unchanged
    for (int i = 0; i < 4; ++i) out_.int32(-1);
    for (int i = 0; i < 6; ++i) out_.byte(-1);  // volume, balance, chorus, reverb, phaser, tremolo unchanged
    out_.short_text("");
    out_.int32(tempo);
    out_.byte(0);  // at once
    out_.byte(0);  // shown
    out_.byte(0);
    out_.byte(-1);  // no wah
    out_.short_text("");
    out_.short_text("");
  }

  const FingeredScore& score_;
  const RhythmGrid& grid_;
  Gp5Out& out_;
  Tick unit_scale_;
  std::vector<RhythmLayout> layouts_;
  std::vector<std::vector<ChordLabel>> chords_;  // a list a part
  std::vector<std::vector<Mark>> chord_marks_;   // their positions, the index of each
  std::vector<Mark> tempo_marks_;
  std::vector<int> channels_;
  std::array<int, 16> programs_{};
};

}  // namespace

bool write_gp5(const FingeredScore& score, const FormatOptions& layout, const ByteSink& sink) {
  // A file needs a track: a score without a part gets an empty guitar.
  FingeredScore empty_guitar;
  const FingeredScore* source = &score;
  if (score.parts.empty()) {
    empty_guitar.file = score.file;
    empty_guitar.division = score.division;
    empty_guitar.tempo_map = score.tempo_map;
    empty_guitar.meter_map = score.meter_map;
    empty_guitar.key_map = score.key_map;
    empty_guitar.texts = score.texts;
    FingeredPart part;
    part.instrument = standard_guitar();
    empty_guitar.parts.push_back(part);
    source = &empty_guitar;
  }
  const int quantize = layout.quantize <= 0 ? finest_quantize : std::min(layout.quantize, finest_quantize);
  const RhythmGrid grid(*source, quantize);
  Gp5Out out(sink);
  Gp5Writer(*source, grid, out).write();
  return out.finish();
}

}  // namespace fretwright::score
