// Writes the seed corpus of the fuzz targets into <dir>/<target>: small MIDI
// files of the kinds the tests build, each behind a few settings prefixes, and
// typed chord names. Extra MIDI files named on the command line are added
// behind the same prefixes.
//   fretwright_fuzz_seeds <dir> [file.mid ...]
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/settings_from_bytes.h"
#include "tests/midi_builder.h"

using namespace fretwright;
using namespace fretwright::testing;

namespace {

// Puts the delta time before the raw bytes and adds nothing else, so a caller can leave out the
// status byte to use running status.
Bytes event(std::uint32_t delta, std::initializer_list<int> bytes) {
  Bytes out = var_len(delta);
  append(out, bytes);
  return out;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) append(out, p);
  return out;
}

Bytes conductor(int numerator, int exponent) {
  // The tempo 0x07A120 is 500000 microseconds per quarter note, or 120 beats a minute. The
  // exponent is a power of two, so conductor(6, 3) writes 6/8.
  return join({text_meta(0, 0x03, "Conductor"), meta(0, 0x51, {0x07, 0xA1, 0x20}),
               meta(0, 0x58, {static_cast<std::uint8_t>(numerator), static_cast<std::uint8_t>(exponent), 24, 8}),
               end_of_track()});
}

// A melody with note-offs, running status and a bar's worth of rests.
Bytes melody(int channel, int first_pitch, int count, int step) {
  Bytes out = text_meta(0, 0x03, "Melody");
  for (int i = 0; i < count; ++i) {
    // Steps of 5 modulo 24 visit all 24 semitones before repeating: from 52 the pitches go 52, 57,
    // 62, 67, 72, 53.
    int pitch = first_pitch + (i * 5) % 24;
    append(out, note_on(i == 0 ? 0 : static_cast<std::uint32_t>(step), pitch, 90, channel));
    // The note lasts step ticks and the next one waits step more, so with step 0 the whole melody
    // falls on tick 0.
    append(out, event(static_cast<std::uint32_t>(step), {0x80 | channel, pitch, 0}));
  }
  append(out, end_of_track());
  return out;
}

Bytes chords() {
  Bytes out = text_meta(0, 0x03, "Chords");
  const int shapes[][3] = {{48, 52, 55}, {45, 48, 52}, {43, 47, 50}, {50, 54, 57}, {52, 55, 59}, {41, 45, 48}};
  for (const auto& shape : shapes) {
    append(out, note_on(96, shape[0]));
    append(out, event(0, {shape[1], 64}));  // running status
    append(out, event(0, {shape[2], 64}));
    // Velocity 0 under the running note-on status releases the note, so the releases need no
    // status byte of their own.
    append(out, event(96, {shape[0], 0}));
    append(out, event(0, {shape[1], 0}));
    append(out, event(0, {shape[2], 0}));
  }
  append(out, end_of_track());
  return out;
}

// Every controller-type event after notes, so that marks get set.
Bytes controllers() {
  // The last note is on channel 9, counted from 0, which is the percussion channel of General
  // MIDI.
  return join({note_on(0, 60), event(10, {0xC0, 25}), note_on(10, 62), event(10, {0xB0, 7, 100}), note_on(10, 64),
               event(10, {0xE0, 0x00, 0x40}), note_on(10, 65), event(10, {0xD0, 60}), note_on(10, 67),
               event(10, {0xA0, 67, 30}), note_on(10, 69, 64, 9), end_of_track()});
}

Bytes all_metas() {
  // The explicit length 5 keeps the zero byte inside the first text, and the byte E9 before a
  // plain letter is not valid UTF-8. The 0x2F event puts an end-of-track before the last note.
  return join({meta(0, 0x00, {0, 1}), text_meta(0, 0x01, std::string("ab\0cd", 5)), text_meta(0, 0x02, "(c) us"),
               text_meta(0, 0x04, "Guitar \t\r\n"), text_meta(0, 0x05, "la\xE9la"), text_meta(0, 0x06, "Verse"),
               text_meta(0, 0x07, "Cue"), text_meta(0, 0x0A, "misc"), meta(0, 0x20, {0}), meta(0, 0x21, {0}),
               meta(0, 0x54, {96, 0, 0, 0, 0}), meta(0, 0x59, {0xFE, 1}), meta(0, 0x7F, {0, 0, 0x41}),
               meta(0, 0x74, {1, 2}), note_on(0, 52), meta(0, 0x2F, {}), note_on(48, 55), end_of_track()});
}

Bytes sysex() {
  // The first message is complete in its 5 bytes, ending in F7. The second has no F7 in its 3
  // bytes; the F7 packet continues it and closes it with its last byte.
  return join({event(0, {0xF0, 0x05, 0x7E, 0x7F, 0x09, 0x01, 0xF7}), event(0, {0xF0, 0x03, 0x43, 0x10, 0x4C}),
               event(0, {0xF7, 0x02, 0x01, 0xF7}), note_on(0, 59), end_of_track()});
}

Bytes wide_range() {
  Bytes out;
  for (int pitch : {0, 20, 39, 40, 52, 64, 88, 96, 100, 110, 127}) append(out, note_on(24, pitch));
  append(out, end_of_track());
  return out;
}

Bytes long_text_and_var_len() {
  // A name of 150 bytes needs a two-byte length, 0x81 0x16, as one byte reaches only 127. The
  // delta 0x0FFFFFFF is the largest the format can hold.
  return join({text_meta(0, 0x03, std::string(150, 'n')), event(0, {0x81, 0x80, 0x80, 0x00, 0x90, 60, 64}),
               event(0x0FFFFFFF, {0x90, 62, 64}), end_of_track()});
}

Bytes odd_time_signatures() {
  // The second byte is an exponent: {7, 3} is 7/8, while {3, 20} has a denominator of 1048576. A
  // numerator of 0 gives a measure without length.
  return join({meta(0, 0x58, {7, 3, 24, 8}), note_on(0, 60), note_on(200, 62), meta(0, 0x58, {0, 2, 24, 8}),
               note_on(50, 64), meta(0, 0x58, {3, 20, 24, 8}), note_on(50, 65), meta(0, 0x58, {255, 0, 24, 8}),
               note_on(50, 67), end_of_track()});
}

// Each name starts the file names of its seeds, so names must be unique. The byte edits below rely
// on the file layout: a 14-byte header, then the first track's id at offset 14 and its length at
// 18.
std::vector<std::pair<std::string, Bytes>> fixtures() {
  std::vector<std::pair<std::string, Bytes>> out;
  out.emplace_back("format0", midi_file({melody(0, 52, 40, 48)}, 0));
  out.emplace_back("format1", midi_file({conductor(3, 2), melody(1, 45, 60, 32), chords()}));
  out.emplace_back("format2", midi_file({melody(0, 60, 10, 96), melody(2, 40, 10, 96)}, 2));
  out.emplace_back("six_eight", midi_file({conductor(6, 3), melody(0, 50, 30, 24), conductor(2, 1), chords()}));
  out.emplace_back("controllers", midi_file({controllers()}));
  out.emplace_back("metas", midi_file({all_metas()}));
  out.emplace_back("sysex", midi_file({sysex()}));
  out.emplace_back("wide_range", midi_file({wide_range()}));
  out.emplace_back("long_text", midi_file({long_text_and_var_len()}));
  out.emplace_back("odd_time_signatures", midi_file({odd_time_signatures()}));
  out.emplace_back("division_zero", midi_file({melody(0, 52, 12, 0)}, 1, 0));
  // 0xE728 is SMPTE time: the high byte is -25 for 25 frames a second, the low byte 40 ticks a
  // frame. A step of 40 is thus one frame, or 40 ms.
  out.emplace_back("division_smpte", midi_file({melody(0, 52, 12, 40)}, 1, 0xE728));
  out.emplace_back("empty_tracks", midi_file({conductor(4, 2), end_of_track(), {}}));

  Bytes three_announced = midi_file({melody(0, 52, 4, 96), chords()});
  // Byte 11 is the low byte of the track count, so the header now announces 3 tracks where 2
  // follow.
  three_announced[11] = 3;
  out.emplace_back("missing_track", three_announced);

  Bytes cut = midi_file({melody(0, 52, 20, 96)});
  out.emplace_back("cut_in_event", Bytes(cut.begin(), cut.end() - 7));
  Bytes cut_delta = header(1, 2);
  append(cut_delta, track(melody(0, 52, 4, 96)));
  // Both bytes have the high bit set, so each announces another byte of the same delta.
  append(cut_delta, track({0x81, 0x82}, 10));  // the file ends inside a delta time
  out.emplace_back("cut_in_delta", cut_delta);

  Bytes long_chunk = midi_file({melody(0, 52, 4, 96)});
  // Offset 18 is the top byte of the big-endian length, which becomes at least 0x7F000000.
  long_chunk[18] = 0x7F;  // chunk length far beyond the file
  out.emplace_back("long_chunk", long_chunk);

  Bytes other_chunk = midi_file({melody(0, 52, 4, 96), melody(0, 60, 4, 96)});
  // Offset 16 is the third letter of the first track's id; the second track keeps its own.
  other_chunk[14 + 2] = 'X';
  out.emplace_back("unknown_chunk", other_chunk);
  out.emplace_back("no_status", midi_file({join({event(0, {0x3C, 0x40}), note_on(0, 60), end_of_track()})}));
  out.emplace_back("unknown_meta", midi_file({join({meta(0, 0x60, {0}), note_on(0, 60), end_of_track()})}));
  Bytes not_midi = midi_file({melody(0, 52, 4, 96)});
  not_midi[0] = 'R';
  out.emplace_back("not_midi", not_midi);
  Bytes bad_format = midi_file({melody(0, 52, 4, 96)});
  bad_format[9] = 7;
  out.emplace_back("bad_format", bad_format);
  out.emplace_back("header_only", header(0, 1));
  return out;
}

// Each set is encoded for both editions, so values must lie in the ranges they share:
// tab_line_count 10 to 26, transpose -30 to 30, tuning 0 to 3. Order matters too: main builds on
// sets 0 and 1 and puts the index in the file names.
std::vector<ConversionSettings> setting_sets() {
  ConversionSettings defaults;
  ConversionSettings all_rows;
  all_rows.show_chord_line = all_rows.show_channel_line = all_rows.show_special_line = 1;
  all_rows.suggest_transpose = 1;
  ConversionSettings lenient;
  lenient.debug = lenient.override_errors = lenient.force_fit = 1;
  lenient.tab_line_count = 10;
  lenient.transpose = -5;
  lenient.tuning = 1;
  ConversionSettings quiet;
  quiet.print_tab = 0;
  quiet.suggest_transpose = 1;
  quiet.raw_track_only = 1;
  quiet.transpose = 12;
  quiet.tuning = 3;
  return {defaults, all_rows, lenient, quiet};
}

void write_file(const std::filesystem::path& path, const Bytes& prefix, const Bytes& midi) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(prefix.data()), static_cast<std::streamsize>(prefix.size()));
  out.write(reinterpret_cast<const char*>(midi.data()), static_cast<std::streamsize>(midi.size()));
}

// A file that cannot be opened gives empty Bytes, not an error.
Bytes read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <corpus dir> [file.mid ...]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  const std::filesystem::path command_line_dir = dir / "fretzdos_run";
  const std::filesystem::path windowed_dir = dir / "fretz_run";
  const std::filesystem::path chord_dir = dir / "chord_lookup";
  const std::filesystem::path arguments_dir = dir / "command_line_args";
  const std::filesystem::path score_dir = dir / "score_reader";
  const std::filesystem::path tokenizer_dir = dir / "smf_tokenizer";
  const std::filesystem::path page_dir = dir / "html_page";
  for (const auto& d : {command_line_dir, windowed_dir, chord_dir, arguments_dir, score_dir, tokenizer_dir, page_dir})
    std::filesystem::create_directories(d);

  int chords = 0;
  for (const char* name : {"Am7", "F#m", "B-", "c-7", " C ", "Bb", "G#m7  ", "e-m", "-", "A#7\t\r\n", "Dm"}) {
    const std::string text = name;
    write_file(chord_dir / ("chord-" + std::to_string(chords++)), Bytes(text.begin(), text.end()), {});
  }

  // Command lines: arguments separated by zero bytes ("|" here).
  int lines = 0;
  for (std::string line : {"-h|-l|-s|-a|file.mid", "-c|12|-t|-5|-g|2|x.mid", "-n|/dev/null|-v", "-d|-x", "-c",
                           "-p|-P|-w|-o|-f|-r|-t|x|-g|x|a.mid|b.mid"}) {
    for (char& c : line)
      if (c == '|') c = '\0';
    // The iterator range carries the zero bytes along; a C string would end at the first one.
    write_file(arguments_dir / ("line-" + std::to_string(lines++)), Bytes(line.begin(), line.end()), {});
  }

  auto midi_files = fixtures();
  // Seeds are named by the stem alone, so two files with the same stem, or one named like a
  // fixture, write to the same paths and the later one stays.
  for (int i = 2; i < argc; ++i)
    midi_files.emplace_back(std::filesystem::path(argv[i]).stem().string(), read_file(argv[i]));

  std::vector<ConversionSettings> sets = setting_sets();
  ConversionSettings custom = sets[1];
  // Tuning 4 and a tab_line_count of 8 fit only the windowed ranges; the command-line reader would
  // turn tuning 4 into 0. This set is therefore written to the windowed folder alone.
  custom.tuning = 4;
  custom.tab_line_count = 8;
  custom.transpose = -30;
  const std::int16_t deltas[6] = {-2, 0, 0, 0, 0, -2};
  std::copy(std::begin(deltas), std::end(deltas), custom.custom_deltas);
  ConversionSettings options_file = sets[0];
  // Both values lie outside the option panel's ranges and survive only with options_file_bit.
  // Without it, 200 would be stored as 199 and read back as 1 + 199 % 26 = 18, and tuning 9 as 9 %
  // 5 = 4.
  options_file.tab_line_count = 200;
  options_file.tuning = 9;

  int written = 0;
  for (const auto& [name, midi] : midi_files) {
    for (std::size_t s = 0; s < sets.size(); ++s) {
      auto cl = fuzzing::encode_command_line(sets[s]);
      write_file(command_line_dir / (name + "-" + std::to_string(s)), Bytes(cl.begin(), cl.end()), midi);
      // Only the first set asks for the second run, which keeps the other seeds quick.
      auto w = fuzzing::encode_windowed(sets[s], s == 0 ? fuzzing::run_twice_bit : 0);
      write_file(windowed_dir / (name + "-" + std::to_string(s)), Bytes(w.begin(), w.end()), midi);
      written += 2;
    }
    auto c = fuzzing::encode_windowed(custom);
    write_file(windowed_dir / (name + "-custom"), Bytes(c.begin(), c.end()), midi);
    auto o = fuzzing::encode_windowed(options_file, fuzzing::options_file_bit);
    write_file(windowed_dir / (name + "-options"), Bytes(o.begin(), o.end()), midi);
    written += 2;
    // The score target: one choice byte (strategy, fit, tuning, format), then the file.
    for (const int choice : {0x18, 0x5d, 0x8e}) {
      // The file name holds the choice in decimal, so 0x5d ends in -93. The target reads it as
      // strategy 93 % 3 = 0, fit 31 % 3 = 1 and tuning 2, the bass.
      write_file(score_dir / (name + "-" + std::to_string(choice)), Bytes{static_cast<std::uint8_t>(choice)}, midi);
      ++written;
    }
    // The tokenizer: one byte (which fault stops it, the framing), then the file.
    write_file(tokenizer_dir / name, Bytes{0x03}, midi);
    // 0x08 leaves the low three bits 0, so no fault stops the reading, and selects fixed framing.
    // The 0x03 above stops at the third fault and resyncs.
    write_file(tokenizer_dir / (name + "-fixed"), Bytes{0x08}, midi);
    written += 2;
    write_file(page_dir / name, {}, midi);
    ++written;
  }
  // Each MIDI file adds 16 seeds: 8 from the sets, 2 more windowed, 3 score, 2 tokenizer and 1
  // page. Argument lines are not in the printed counts.
  std::printf("%d seeds from %zu MIDI files, %d chord names\n", written, midi_files.size(), chords);
  return 0;
}
