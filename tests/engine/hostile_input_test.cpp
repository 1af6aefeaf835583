// Truncated, overlong and garbled files through whole runs of both editions:
// the messages, the result (as fretzdos's exit status: 255 after its first
// report, which ends it) and a digest of everything written, each pinned to
// what the reader has always done with such bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/engine_harness.h"

namespace fretwright::testing {
namespace {

// One run boiled down to what the test compares; run() fills it and the test prints it as one line
// of the table.
struct Outcome {
  int status;           // fretzdos's exit status, or the windowed run's result
  std::string reports;  // joined by " | "
  std::uint64_t digest;
};

// Hashes each byte by XOR first and multiplication second, with the product wrapping modulo 2^64.
// Empty text returns the starting value unchanged, so a run that writes nothing still has a fixed
// digest.
std::uint64_t fnv1a(const std::string& text) {
  std::uint64_t h = 14695981039346656037ull;
  // Reading through unsigned char keeps bytes from 0x80 up from being sign-extended, which would
  // change the digest on platforms where char is signed.
  for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
  return h;
}

// `text` as a C string literal, for the table of outcomes.
std::string c_literal(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    // Quotes and backslashes get a backslash in front and then fall through to the last branch,
    // which copies the character itself. Bytes other than these, CR and LF are copied raw.
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += static_cast<char>(c);
  }
  // The closing quote and comma make the result a complete table entry, ready to stand in the
  // array of expected outcomes.
  return out + "\",";
}

// Plain settings; debug; debug with override_errors, the special and chord rows and the note-range analysis.
enum class Flags { plain, debug, override_debug };

// Builds a fresh Harness for each call, so no song, settings or reports carry over from one run to
// the next.
Outcome run(const Bytes& bytes, Edition edition, Flags flags) {
  Harness h(edition);
  h.stop_at_report = edition == Edition::command_line;
  h.settings.debug = flags != Flags::plain;
  if (flags == Flags::override_debug) {
    h.settings.override_errors = 1;
    h.settings.show_special_line = 1;
    h.settings.show_chord_line = 1;
    h.settings.suggest_transpose = 1;
  }
  const int result = h.run(bytes);
  std::string joined;
  // Reports keep their order: "A" then "B" gives "A | B", and no reports give an empty string.
  for (const std::string& r : h.reports) joined += (joined.empty() ? "" : " | ") + r;
  // Any report counts as fatal in the command-line edition and turns the status into 255, whatever
  // h.run() returned. The windowed edition keeps its result, however many reports it made.
  const bool fatal = edition == Edition::command_line && !h.reports.empty();
  return {fatal ? 255 : result, joined, fnv1a(h.text)};
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) append(out, p);
  return out;
}

// `length` is the size the chunk header announces, which lets a case claim something other than
// what the events take up.
Bytes one_track(const Bytes& events, long length = -1) { return cat({header(1, 1), track(events, length)}); }

// Twelve bytes of events, four for each note and four for the end. An announced length of 5
// therefore stops one byte into the second note, and 400 runs far past the file's end.
Bytes two_notes() { return cat({note_on(0, 60), note_on(96, 64), end_of_track()}); }

// A realistic file cut at `size` bytes or with bytes flipped at random.
Bytes realistic() {
  // The time signature bytes 3 and 2 mean 3/4, since the denominator is stored as a power of two.
  Bytes first = cat({text_meta(0, 0x03, "Guitar"), meta(0, 0x58, {3, 2, 24, 8}), meta(0, 0x51, {7, 0xA1, 0x20})});
  for (int i = 0; i < 12; ++i) append(first, note_on(48, 40 + 3 * i, 80, i % 3));
  // A controller, a program change and a system exclusive, so that cuts and garbled bytes also
  // land in events other than notes.
  append(first, {0x00, 0xB0, 7, 100, 0x10, 0xC0, 25, 0x00, 0xF0, 0x03, 0x43, 0x10, 0xF7});
  append(first, end_of_track());
  Bytes second = cat({text_meta(0, 0x01, "second"), note_on(0, 52), note_on(96, 55), end_of_track()});
  return midi_file({first, second});
}

// The label only shows up in failure messages. All cuts share one label and so do all garbled
// files, so the line number is what tells them apart.
struct Case {
  const char* label;
  Bytes bytes;
};

// The order is part of the contract: outcomes are matched by position, six lines to a case. A case
// put in the middle needs its six lines at the same place in the table, or every later one is
// compared with the wrong entry.
std::vector<Case> cases() {
  const Bytes whole = realistic();
  Bytes short_header = header(1, 1);
  short_header.pop_back();
  std::vector<Case> out = {
      {"empty", {}},
      {"header of 13 bytes", short_header},
      {"RIFF wrapper", cat({{'R', 'I', 'F', 'F', 0, 0, 0, 30, 'R', 'M', 'I', 'D'}, midi_file({two_notes()})})},
      {"junk before the header", cat({{0, 0}, midi_file({two_notes()})})},
      {"format 3", cat({header(3, 1), track(two_notes())})},
      {"format 01 00", cat({header(0x100, 1), track(two_notes())})},
      {"header length 10", cat({{'M', 'T', 'h', 'd', 0, 0, 0, 10, 0, 1, 0, 1, 0, 96, 1, 2, 3, 4}, track(two_notes())})},
      {"track header of 3 bytes", cat({header(1, 1), {'M', 'T', 'r'}})},
      {"track header of 7 bytes", cat({header(1, 1), {'M', 'T', 'r', 'k', 0, 0, 0}})},
      {"chunk other than a track",
       cat({header(1, 2), track(two_notes()), {'X', 'F', 'I', 'H', 0, 0, 0, 2, 1, 2}, track(two_notes())})},
      {"more tracks announced than there are", cat({header(1, 5), track(two_notes())})},
      {"track count 8000 (negative)", cat({header(1, 0x8000), track(two_notes())})},
      {"division with its top bit set", cat({header(1, 1, 0xE728), track(two_notes())})},
      {"length claims more than the file", one_track(two_notes(), 400)},
      {"length claims less than the events", one_track(two_notes(), 5)},
      {"length 0", one_track(two_notes(), 0)},
      {"length FFFFFFFF", one_track(two_notes(), 0xFFFFFFFFl)},
      {"delta of six bytes", one_track(cat({{0x81, 0x80, 0x80, 0x80, 0x80, 0x00, 0x90, 60, 64}, end_of_track()}))},
      {"delta cut by the chunk's end", one_track(cat({note_on(0, 60), {0x83, 0x81}}))},
      {"delta cut by the file's end", cat({header(1, 1), track(cat({note_on(0, 60), {0x83, 0x81}}), 20)})},
      {"note cut by the chunk's end", one_track(cat({note_on(0, 60), {0x10, 0x90, 62}}))},
      {"note cut by the file's end", cat({header(1, 1), track(cat({note_on(0, 60), {0x10, 0x90, 62}}), 30)})},
      {"status byte where data belongs", one_track(cat({{0x00, 0x90, 60, 0x90, 0x00, 62, 70}, end_of_track()}))},
      {"running status after a meta event",
       one_track(cat({note_on(0, 60), text_meta(0, 0x03, "abc"), {0x10, 62, 70}, end_of_track()}))},
      {"running status after a system exclusive",
       one_track(
           cat({note_on(0, 60), {0x00, 0xF0, 0x02, 0x7E, 0xF7, 0x10, 62, 70, 0x00, 0x90, 64, 64}, end_of_track()}))},
      {"F7 and system common and real-time bytes",
       one_track(cat({note_on(0, 60),
                      {0x00, 0xF7, 0x02, 0x01, 0x02, 0x00, 0xF2, 0x01, 0x02, 0x00, 0xF8, 0x00, 0xFE},
                      note_on(0, 64),
                      end_of_track()}))},
      {"meta events of fixed size with other lengths",
       one_track(cat({{0x00, 0xFF, 0x58, 0x02, 0x06, 0x03, 0x00, 0xFF, 0x00, 0x00, 0x00,
                       0xFF, 0x59, 0x03, 0x01, 0x00, 0x00, 0x00, 0xFF, 0x51, 0x00},
                      note_on(0, 60),
                      end_of_track()}))},
      {"end of track followed by events",
       one_track(cat({note_on(0, 60), end_of_track(), note_on(0, 64), end_of_track()}))},
      {"end of track with a length", one_track(cat({note_on(0, 60), {0x00, 0xFF, 0x2F, 0x02, 0x01, 0x02}}))},
      {"unknown meta type", one_track(cat({note_on(0, 60), meta(0, 0x60, {1, 2}), note_on(0, 64), end_of_track()}))},
      {"data byte before any status", one_track(cat({{0x00, 60, 64}, note_on(0, 64), end_of_track()}))},
      {"text of 200 bytes",
       one_track(cat({text_meta(0, 0x03, std::string(200, 'x')), note_on(0, 60), end_of_track()}))},
      {"text cut by the file's end", cat({header(1, 1), track(cat({{0x00, 0xFF, 0x01, 0x40}, {'a', 'b', 'c'}}), 90)})},
      {"text with control bytes",
       one_track(cat({meta(0, 0x03, {'a', 0x07, 0x00, 'b'}), meta(0, 0x01, {'c', 0x00, 0xE9, 'd', 0x01}),
                      note_on(0, 60), end_of_track()}))},
      {"system exclusive cut by the file's end",
       cat({header(1, 1), track(cat({note_on(0, 60), {0x00, 0xF0, 0x8F, 0xFF, 0xFF, 0x7F, 0x01, 0x02}}), 0x7FFFFFFF)})},
      {"time signature 2 to the 16th and 0 beats",
       one_track(cat({meta(0, 0x58, {0, 16, 24, 8}), note_on(0, 60), note_on(96, 62), end_of_track()}))},
      {"second track without an end", cat({header(1, 2), track(two_notes()), track(cat({note_on(0, 50)}))})},
  };
  // Every cut of the realistic file at a stride, and bytes flipped at random.
  for (std::size_t size = 14; size < whole.size(); size += 7)
    out.push_back({"cut", Bytes(whole.begin(), whole.begin() + static_cast<long>(size))});
  // The standard fixes the sequence of mt19937 for a given seed, so the garbled files are the same
  // on every run and platform. Another seed, or another size of realistic(), changes them and
  // their expected lines.
  std::mt19937 random(23);
  for (int i = 0; i < 40; ++i) {
    Bytes garbled = whole;
    // One to four writes, ten files of each. Writes may hit the same place or store the byte
    // already there, so fewer bytes can differ.
    const int flips = 1 + i % 4;
    // Since C++17 the right side of an assignment is evaluated first: the new byte is drawn before
    // its position. Splitting this statement the other way round would produce different files.
    for (int f = 0; f < flips; ++f) garbled[random() % garbled.size()] = static_cast<std::uint8_t>(random());
    out.push_back({"garbled", garbled});
  }
  return out;
}

// One line per case, edition and flag set, as the runs went before the reader
// moved onto the shared tokenizer: status, a digest of the output, the reports.
const char* const expected_outcomes[] = {
#include "tests/engine/hostile_input_outcomes.inc"
};

TEST(HostileInput, EveryCaseAsItAlwaysWent) {
  std::size_t line = 0;
  // Counts the string literals of the included table, one per run.
  const std::size_t expected_count = sizeof expected_outcomes / sizeof expected_outcomes[0];
  for (const Case& c : cases()) {
    for (Edition edition : {Edition::command_line, Edition::windowed}) {
      // The nesting gives line = 6 * case + 3 * edition + flags: case 2 in the windowed edition
      // with debug is 12 + 3 + 1 = 16.
      for (Flags flags : {Flags::plain, Flags::debug, Flags::override_debug}) {
        const Outcome o = run(c.bytes, edition, flags);
        char head[48];
        // Needs at most 30 bytes: 11 for the status, 16 for the digest, two spaces and the
        // terminator. The reports have no such bound and are appended as a string.
        std::snprintf(head, sizeof head, "%d %016llx ", o.status, static_cast<unsigned long long>(o.digest));
        const std::string actual = head + o.reports;
        // Past the table's end the wanted text is empty, so a new case fails and prints its
        // literal instead of reading outside the array.
        const std::string wanted = line < expected_count ? expected_outcomes[line] : "";
        EXPECT_EQ(wanted, actual) << "case " << line << " (" << c.label << ", "
                                  << (edition == Edition::command_line ? "fretzdos" : "fretz") << ", flags "
                                  << static_cast<int>(flags) << ")\nliteral: " << c_literal(actual);
        ++line;
      }
    }
  }
  // Catches entries left over in the table, which the loop never reaches.
  EXPECT_EQ(line, expected_count);
}

}  // namespace
}  // namespace fretwright::testing
