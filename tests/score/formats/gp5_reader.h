/*
 * Walks the bytes once from front to back with a single cursor and fills a Gp5File on the way.
 * Everything is read in file order, because nothing but the preceding fields tells where the next
 * one begins. Later stages lean on earlier ones: the program table serves the tracks, the measure
 * headers give the length each voice must fill, and the tracks give the strings and frets that
 * notes are checked against. A mismatch throws a string from fail, which read catches and returns
 * as its result.
 */
#pragma once
// A strict reader of the Guitar Pro 5 files the writer makes, for its tests:
// every length must match what follows it, every text must be valid UTF-8
// within its field, every count must be met, every voice must fill its
// measure, and the file must end where the last measure does.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "score/text_encoding.h"

namespace fretwright::score::testing {

struct Gp5Note {
  int string = 0;  // 1 = highest
  int fret = 0;
  bool tied = false;
};

// Units make common lengths whole numbers: a whole note is 192, an eighth 24 and a triplet eighth
// 16. An empty beat, the sole content of an unused voice, counts 0.
struct Gp5Beat {
  int units = 0;  // 48 a quarter
  bool rest = false;
  bool empty = false;
  std::string chord;  // its chord's name
  int tempo = 0;      // a tempo change, 0 for none
  std::vector<Gp5Note> notes;
};

struct Gp5Track {
  std::string name;
  std::vector<int> tuning;  // string 1 first
  int channel = 0;          // 1-based
  int program = 0;
  int frets = 0;
  int capo = 0;
};

struct Gp5Measure {
  int numerator = 4;
  int denominator = 4;
  int fifths = 0;
  bool minor = false;
  std::string marker;
  // Indexed by track, then by voice 0 or 1. It is sized only after the tracks are read, since the
  // headers come first in the file.
  std::vector<std::array<std::vector<Gp5Beat>, 2>> voices;  // a pair a track
};

struct Gp5File {
  std::string version, title, copyright, lyrics;
  std::vector<std::string> notices;
  int lyric_track = 0;
  int tempo = 0;
  std::vector<Gp5Track> tracks;
  std::vector<Gp5Measure> measures;
};

// Use one reader and a fresh Gp5File for each read: the cursor is not rewound, and tracks and
// notices are appended. The reader holds only a view, so the bytes must outlive it.
class Gp5Reader {
 public:
  explicit Gp5Reader(std::string_view bytes) : bytes_(bytes) {}

  // Empty when the file reads; else what was wrong and where.
  std::string read(Gp5File& file) {
    try {
      read_file(file);
      // On failure the file keeps whatever was read up to that point.
      if (at_ != bytes_.size()) fail("bytes after the last measure");
    } catch (const std::string& error) {
      return error;
    }
    return {};
  }

 private:
  [[noreturn]] void fail(const std::string& what) const { throw what + " at byte " + std::to_string(at_); }
  // The cast to unsigned char gives 0 to 255 even where char is signed. Numbers and skipped bytes
  // come through here, so a truncated file fails instead of reading past the end.
  int byte() {
    if (at_ >= bytes_.size()) fail("end of file");
    return static_cast<unsigned char>(bytes_[at_++]);
  }
  int signed_byte() { return static_cast<std::int8_t>(byte()); }
  int int16() { return static_cast<std::int16_t>(byte() | byte() << 8); }
  // Lowest byte first: 2C 01 00 00 is 300. The bits are gathered unsigned and turned signed at the
  // end, so FF FF FF FF becomes -1.
  int int32() {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 32; shift += 8) value |= static_cast<std::uint32_t>(byte()) << shift;
    return static_cast<std::int32_t>(value);
  }
  std::string text(std::size_t length) {
    // The cursor never passes the end, so this subtraction can't wrap, whereas adding a huge
    // length to the cursor could.
    if (length > bytes_.size() - at_) fail("a text past the end");
    std::string value(bytes_.substr(at_, length));
    at_ += length;
    if (!is_valid_utf8(value)) fail("a text of invalid UTF-8");
    // Without the unsigned cast, the bytes of a multi-byte character would be negative where char
    // is signed and be taken for control characters.
    for (const char c : value)
      if (static_cast<unsigned char>(c) < 0x20) fail("a control character in a text");
    return value;
  }
  // Takes field + 1 bytes whatever the text's length. The 24 characters of the version in a field
  // of 30 leave 6 zeros to check, 31 bytes in all.
  std::string field_text(std::size_t field) {
    const auto length = static_cast<std::size_t>(byte());
    if (length > field) fail("a text longer than its field");
    std::string value = text(length);
    for (std::size_t i = length; i < field; ++i)
      if (byte() != 0) fail("padding that is not zero");
    return value;
  }
  // The first length counts the length byte as well: "abc" is stored as 4, then 3, then the
  // letters, and an empty text as 1, then 0.
  std::string short_text() {
    const int size = int32();
    const int length = byte();
    if (size != length + 1) fail("a text whose two lengths differ");
    return text(static_cast<std::size_t>(length));
  }
  std::string long_text() {
    const int length = int32();
    if (length < 0) fail("a negative length");
    return text(static_cast<std::size_t>(length));
  }
  void skip(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) byte();
  }
  void expect(int value, const char* what) {
    if (byte() != (value & 0xFF)) fail(std::string("unexpected ") + what);
  }

  void read_file(Gp5File& file) {
    file.version = field_text(30);
    if (file.version != "FICHIER GUITAR PRO v5.10") fail("another version");
    file.title = short_text();
    for (int i = 0; i < 5; ++i) short_text();
    file.copyright = short_text();
    short_text();
    short_text();
    const int notices = int32();
    if (notices < 0 || notices > 1000) fail("a notice count");
    for (int i = 0; i < notices; ++i) file.notices.push_back(short_text());
    file.lyric_track = int32();
    for (int line = 0; line < 5; ++line) {
      if (int32() != 1) fail("lyrics not from the first measure");
      std::string text = long_text();
      if (line == 0) file.lyrics = text;
      else if (!text.empty()) fail("a second lyric line");
    }
    skip(19);  // master volume and equalizer
    skip(30);  // page size, margins, proportion, header flags
    for (int i = 0; i < 10; ++i) short_text();
    short_text();
    file.tempo = int32();
    byte();
    const int fifths = signed_byte();
    if (fifths < -7 || fifths > 7) fail("a key");
    int32();
    // 64 entries of 12 bytes, of which the program is kept. A track finds its own by channel, so
    // this must be read before the tracks.
    std::array<int, 64> programs{};
    for (int& program : programs) {
      program = int32();
      skip(8);
    }
    for (int i = 0; i < 19; ++i)
      if (int16() != -1) fail("a coda or segno");
    int32();
    const int measures = int32();
    const int tracks = int32();
    if (measures < 1 || tracks < 1 || tracks > 100) fail("a measure or track count");
    file.measures.resize(static_cast<std::size_t>(measures));
    // Headers go in ascending order because each one starts from the signatures of the one before.
    for (int m = 0; m < measures; ++m) read_measure_header(file, m);
    for (int t = 0; t < tracks; ++t) file.tracks.push_back(read_track(t, programs));
    expect(0, "byte after the tracks");
    // Beats are stored measure by measure, and within a measure track by track, two voices each.
    for (Gp5Measure& measure : file.measures) {
      measure.voices.resize(file.tracks.size());
      for (std::size_t t = 0; t < file.tracks.size(); ++t) {
        for (int v = 0; v < 2; ++v) read_voice(file.tracks[t], measure, measure.voices[t][static_cast<std::size_t>(v)]);
        expect(0, "line break");
      }
    }
  }

  void read_measure_header(Gp5File& file, int m) {
    Gp5Measure& measure = file.measures[static_cast<std::size_t>(m)];
    if (m > 0) {
      expect(0, "byte before a measure header");
      const Gp5Measure& previous = file.measures[static_cast<std::size_t>(m - 1)];
      measure.numerator = previous.numerator;
      measure.denominator = previous.denominator;
      measure.fifths = previous.fifths;
      measure.minor = previous.minor;
    }
    const int flags = byte();
    // Bits 0x01 and 0x02 announce the time signature, 0x20 a marker and 0x40 a key. The first
    // measure has nothing to inherit, so it must carry 0x43, both signatures.
    if (flags & ~0x63) fail("a measure flag the writer does not use");
    if (m == 0 && (flags & 0x43) != 0x43) fail("a first measure without its signatures");
    if (flags & 0x01) measure.numerator = byte();
    if (flags & 0x02) measure.denominator = byte();
    if ((flags & 0x03) != 0 && (flags & 0x03) != 0x03) fail("half a time signature");
    if (flags & 0x20) {
      measure.marker = short_text();
      int32();
    }
    if (flags & 0x40) {
      measure.fifths = signed_byte();
      measure.minor = byte() != 0;
    }
    if (flags & 0x03) skip(4);
    expect(0, "alternate ending");
    expect(0, "triplet feel");
  }

  Gp5Track read_track(int t, const std::array<int, 64>& programs) {
    Gp5Track track;
    if (t == 0) expect(0, "byte before the first track");
    byte();
    track.name = field_text(40);
    const int strings = int32();
    if (strings < 1 || strings > 7) fail("a string count");
    // Seven pitches are stored whatever the string count; a six-string track ends with one 0.
    for (int s = 0; s < 7; ++s) {
      const int pitch = int32();
      if (s < strings) track.tuning.push_back(pitch);
      else if (pitch != 0) fail("a tuning past the strings");
    }
    if (int32() != 1) fail("a port");
    track.channel = int32();
    // Channel 10 is percussion in General MIDI, so no fretted part may sit there.
    if (track.channel < 1 || track.channel > 16 || track.channel == 10) fail("a channel");
    track.program = programs[static_cast<std::size_t>(track.channel - 1)];
    int32();
    track.frets = int32();
    track.capo = int32();
    int32();
    skip(5);
    skip(12);
    skip(12);
    skip(16);
    skip(4);
    short_text();
    short_text();
    return track;
  }

  void read_voice(const Gp5Track& track, const Gp5Measure& measure, std::vector<Gp5Beat>& beats) {
    const int count = int32();
    if (count < 1) fail("a voice without beats");
    int filled = 0;
    for (int b = 0; b < count; ++b) {
      beats.push_back(read_beat(track));
      filled += beats.back().units;
      if (beats.back().empty && count != 1) fail("an empty beat beside others");
    }
    // Multiplied across to stay in whole numbers: a 6/8 measure needs 144 units, as 144 * 8 = 192
    // * 6. An empty voice is exempt.
    if (!beats.back().empty && filled * measure.denominator != 192 * measure.numerator)
      fail("a voice of " + std::to_string(filled) + " units in a measure of " + std::to_string(measure.numerator) +
           "/" + std::to_string(measure.denominator));
  }

  Gp5Beat read_beat(const Gp5Track& track) {
    Gp5Beat beat;
    const int flags = byte();
    if (flags & ~0x73) fail("a beat flag the writer does not use");
    if (flags & 0x40) {
      const int status = byte();
      beat.empty = status == 0;
      beat.rest = status == 2;
      if (!beat.empty && !beat.rest) fail("a beat status");
    }
    const int code = signed_byte();
    if (code < -2 || code > 4) fail("a duration");
    // Code -2 gives 192, a whole note, 0 gives 48, a quarter, and 4 gives 3, a sixty-fourth. The
    // range check above keeps the shift from going negative.
    int units = 192 >> (code + 2);
    if (flags & 0x01) units += units / 2;
    if (flags & 0x20) {
      if (int32() != 3) fail("a tuplet other than a triplet");
      units = units * 2 / 3;
    }
    beat.units = beat.empty ? 0 : units;
    // A chord takes 107 bytes, of which only the name is kept; the sizes must add up or the notes
    // after it are misread.
    if (flags & 0x02) {
      if (byte() != 1) fail("an old chord layout");
      skip(16);
      beat.chord = field_text(21);
      skip(4 + 4 + 28 + 32);
    }
    if (flags & 0x10) {
      if (signed_byte() != -1) fail("an instrument change");
      skip(16);
      for (int i = 0; i < 6; ++i)
        if (signed_byte() != -1) fail("a mixer change other than tempo");
      short_text();
      beat.tempo = int32();
      // At least 1, so that 0 in the beat can mean no change.
      if (beat.tempo < 1) fail("a tempo");
      skip(4);
      short_text();
      short_text();
    }
    const int mask = byte();
    if (beat.rest || beat.empty) {
      if (mask != 0) fail("a rest with notes");
    } else if (mask == 0) {
      fail("a beat of no notes that is not a rest");
    }
    // Bit 6 is string 1 and bit 0 string 7, so notes are read from the highest string down. On six
    // strings a set bit 0 fails as string 7.
    for (int bit = 6; bit >= 0; --bit) {
      if (!(mask & (1 << bit))) continue;
      Gp5Note note;
      note.string = 7 - bit;
      if (note.string > static_cast<int>(track.tuning.size())) fail("a note past the strings");
      if (byte() != 0x20) fail("a note flag the writer does not use");
      const int type = byte();
      if (type != 1 && type != 2) fail("a note type");
      // Type 1 is a struck note and type 2 one tied to an earlier note; both store a fret, checked
      // alike.
      note.tied = type == 2;
      note.fret = signed_byte();
      if (note.fret < 0 || note.fret > track.frets) fail("a fret");
      expect(0, "note flags");
      beat.notes.push_back(note);
    }
    if (int16() != 0) fail("beat display flags");
    return beat;
  }

  std::string_view bytes_;
  std::size_t at_ = 0;
};

}  // namespace fretwright::score::testing
