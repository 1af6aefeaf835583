// The FluidSynth layer, played into a WAV file through FluidSynth's file output.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "tests/midi_builder.h"
#include "win/sequencer/mci.h"
#include "win/sequencer/mci_errors.h"
#include "win/sequencer/playback.h"

namespace fretwright::win {
namespace {

using namespace fretwright::testing;

enum class Song { note, rest, note_after_17_mib_of_text };

// Half a second at 120 beats a minute: an eighth of rest, then middle C for an
// eighth; or nothing. The note may follow a text event that makes the file
// larger than 16 MiB.
Bytes half_second_song(Song kind) {
  // The tempo is in microseconds a quarter: 0x07A120 is 500000, so a quarter of 96 ticks lasts
  // half a second and 48 ticks last 0.25 s.
  Bytes events = meta(0, 0x51, {0x07, 0xA1, 0x20});
  // The text is 17 * 1048576 = 17825792 bytes long. It stands at delta time 0, so the note after
  // it still starts at 0.25 s.
  if (kind == Song::note_after_17_mib_of_text) append(events, text_meta(0, 0x01, std::string(17u << 20, 'x')));
  if (kind != Song::rest) {
    append(events, note_on(48, 60, 110));
    // A note-on with velocity 0 ends the note, 48 ticks after its start.
    append(events, note_on(48, 60, 0));
  } else {
    // Gives the silent song the same 96 ticks as the others, since the track would otherwise end
    // at once.
    append(events, meta(96, 0x01, {'r', 'e', 's', 't'}));
  }
  append(events, end_of_track());
  return midi_file({events}, 0);
}

SequencerOptions file_output(const std::string& wav_file) {
  SequencerOptions options;
  options.audio_driver = "file";
  options.audio_file_name = wav_file;
  return options;
}

struct Boxes {
  std::vector<std::string> texts;
  // The callback keeps a pointer to this object, so the Boxes must stay in place for as long as
  // the callback may be called.
  ShowErrorBox callback() {
    return [this](const char* text) { texts.emplace_back(text); };
  }
};

std::uint32_t send(MciInterface& mci, const std::string& command) {
  char return_text[200];
  return mci.send_command(command.c_str(), return_text, sizeof return_text, nullptr);
}

// Reads count bytes as a little-endian number, starting from the last and most significant one: 44
// AC 00 00 gives 0xAC44 = 44100. Nothing is checked against the end of the vector, so callers must
// make sure that at + count lies within it.
std::uint32_t le(const std::vector<unsigned char>& bytes, std::size_t at, int count) {
  std::uint32_t value = 0;
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

struct Wav {
  std::uint32_t channels = 0;
  std::uint32_t rate = 0;
  std::vector<std::int16_t> samples;  // all channels, interleaved
  // Dividing by the channels turns an index into a frame number: index 22050 in stereo at 44100 Hz
  // is frame 11025, or 0.25 s. Channels and rate must not be 0.
  double seconds_at(std::size_t sample) const { return static_cast<double>(sample) / channels / rate; }
};

// A 16-bit WAV file; no samples when it is not one.
Wav read_wav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
  // The size is tested first, so the comparisons stay within the 12 bytes of the RIFF header.
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
    return {};
  std::size_t at = 12;
  std::uint32_t bits = 0;
  Wav wav;
  // Walks the chunks, each a four-byte name and a four-byte size followed by its body. The
  // condition makes sure both header fields are present before they are read.
  while (at + 8 <= bytes.size()) {
    const std::size_t size = le(bytes, at + 4, 4);
    const std::size_t body = at + 8;
    // The last field read here ends at body + 16, so a format chunk cut short is skipped.
    if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0 && body + 16 <= bytes.size()) {
      wav.channels = le(bytes, body + 2, 2);
      wav.rate = le(bytes, body + 4, 4);
      bits = le(bytes, body + 14, 2);
    }
    if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      // A data chunk that comes before any format chunk ends here too, because bits is still 0.
      // Samples are thus returned only with channels and rate that seconds_at can divide by.
      if (bits != 16 || wav.channels == 0 || wav.rate == 0) return {};
      // The size field may claim more than the file holds, so the end is limited to the bytes that
      // were read.
      const std::size_t end = std::min(bytes.size(), body + size);
      // Testing i + 1 leaves out an odd last byte, which would be half a sample. The cast restores
      // the sign: 0xFFFF becomes -1.
      for (std::size_t i = body; i + 1 < end; i += 2) wav.samples.push_back(static_cast<std::int16_t>(le(bytes, i, 2)));
      return wav;
    }
    // Chunks start at even offsets, so a body of 5 bytes takes up 6.
    at = body + size + (size & 1);
  }
  return {};
}

int peak(const std::vector<std::int16_t>& samples) {
  int largest = 0;
  // Taken as an int because the magnitude of -32768 is 32768, one more than a 16-bit sample can
  // hold.
  for (std::int16_t s : samples) largest = std::max(largest, std::abs(static_cast<int>(s)));
  return largest;
}

TEST(FluidSynthMci, PlaysTheNotesOfTheFileIntoTheAudioOutput) {
  for (const Song kind : {Song::note, Song::rest, Song::note_after_17_mib_of_text}) {
    SCOPED_TRACE(static_cast<int>(kind));
    TempFile midi(half_second_song(kind));
    const std::string wav_file = midi.dir() + "/out.wav";
    auto mci = make_fluidsynth_mci(file_output(wav_file));
    Boxes boxes;
    play_midi_file(*mci, midi.path(), nullptr, boxes.callback());
    // The note sounds from 250 to 500 ms, so after 300 ms the second play interrupts it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Played again while its note sounds, the file starts afresh into a new output
    // file, on the synthesizer the first device left, with nothing left sounding.
    play_midi_file(*mci, midi.path(), nullptr, boxes.callback());
    EXPECT_TRUE(boxes.texts.empty()) << (boxes.texts.empty() ? "" : boxes.texts[0]);
    // Longer than the half-second song, so the second play gets through the whole note before the
    // stop.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    stop_midi_file(*mci, nullptr);  // closing the device ends the output file

    const Wav wav = read_wav(wav_file);
    // read_wav returns no samples for a missing or malformed file, and its channels and rate may
    // then be 0. Stopping here keeps the next line from dividing by them.
    ASSERT_GT(wav.samples.size(), 0u);
    ASSERT_GT(wav.seconds_at(wav.samples.size()), 0.4);
    if (kind == Song::rest) {
      EXPECT_LT(peak(wav.samples), 10);  // silence, with a little dither
      continue;
    }
    EXPECT_GT(peak(wav.samples), 200);  // this quiet note peaks near 1000
    // The note starts a quarter of a second in: the file's own tempo, from its start.
    const auto onset =
        std::find_if(wav.samples.begin(), wav.samples.end(), [](std::int16_t s) { return std::abs(s) > 100; });
    // A note left over from the first play would be heard at the start of the file and put the
    // onset near 0. A wrong tempo would move it as well: at 60 beats a minute it would come at 0.5
    // s.
    EXPECT_NEAR(wav.seconds_at(static_cast<std::size_t>(onset - wav.samples.begin())), 0.25, 0.03);
  }
}

// Nine loud instruments of four-note chords at once: far over full scale
// before the limiter.
Bytes loud_song() {
  Bytes events = meta(0, 0x51, {0x07, 0xA1, 0x20});
  // Stops at channel 8, because channel 9 is the drum channel in General MIDI and would not play
  // the chosen instrument.
  for (int channel = 0; channel < 9; ++channel) {
    // The programs run from 0 to 64 in steps of 8, so each channel has a different instrument. All
    // these events have delta time 0 and the 36 notes start together.
    append(events, {0x00, 0xC0 | channel, channel * 8});
    for (const int pitch : {48, 55, 60, 64}) append(events, note_on(0, pitch + channel, 127, channel));
  }
  // 384 ticks are four quarters, or two seconds. No note is ended before that, so all the chords
  // are still held when the test stops playback after 600 ms.
  append(events, end_of_track(384));
  return midi_file({events}, 0);
}

TEST(FluidSynthMci, TheFileOutputGoesThroughTheLimiter) {
  TempFile midi(loud_song());
  const std::string wav_file = midi.dir() + "/loud.wav";
  auto mci = make_fluidsynth_mci(file_output(wav_file));
  Boxes boxes;
  play_midi_file(*mci, midi.path(), nullptr, boxes.callback());
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  stop_midi_file(*mci, nullptr);
  ASSERT_TRUE(boxes.texts.empty()) << boxes.texts[0];
  const Wav wav = read_wav(wav_file);
  // Also guards the division in seconds_at, since a file that could not be read leaves the
  // channels at 0.
  ASSERT_EQ(wav.channels, 2u);
  ASSERT_GT(wav.seconds_at(wav.samples.size()), 0.4);
  // -1 dBFS, and loud: turned down, not silenced.
  EXPECT_LE(peak(wav.samples), 29200);
  // About half of full scale, which is 32768.
  EXPECT_GT(peak(wav.samples), 16000);
}

// Each cause of failure must show exactly one message box with the text of its code, and must
// leave no device open. Every row gets a new device, so one failure cannot affect the next.
TEST(FluidSynthMci, FailuresShowTheirCauseAndCure) {
  TempFile midi(half_second_song(Song::note));
  TempFile not_midi(Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'j', 'u', 'n', 'k', '!', '!', '!'});
  struct Case {
    const char* what;
    std::string file;
    SequencerOptions options;
    std::uint32_t code;
    const char* words;  // what the text must tell the user
  };
  SequencerOptions no_sound_font = file_output(midi.dir() + "/out.wav");
  // None of these can serve as a sound font: the first does not exist, the second is a MIDI file
  // and the third is a folder. Playback fails only after all of them are refused.
  no_sound_font.sound_font_candidates = {"/nonexistent/default-GM.sf2", midi.path(), midi.dir()};
  const Case cases[] = {
      {"deleted file", midi.dir() + "/gone.mid", file_output(midi.dir() + "/out.wav"), mci_error::file_not_found,
       "cannot be found"},
      {"not a MIDI file", not_midi.path(), file_output(midi.dir() + "/out.wav"), mci_error::not_a_midi_file,
       "not a Standard MIDI File"},
      {"a folder", midi.dir(), file_output(midi.dir() + "/out.wav"), mci_error::file_unreadable, "cannot be read"},
      {"no sound font", midi.path(), no_sound_font, mci_error::no_sound_font,
       "Install the package timgm6mb-soundfont or fluid-soundfont-gm."},
      {"output cannot be opened", midi.path(), file_output(midi.dir() + "/no/such/dir/out.wav"),
       mci_error::audio_driver_failed, "FRETWRIGHT_AUDIO_DRIVER"},
      {"unknown audio driver", midi.path(),
       [] {
         SequencerOptions options;
         options.audio_driver = "no-such-driver";
         return options;
       }(),
       mci_error::audio_driver_failed, "Name another one"},
  };
  for (const Case& c : cases) {
    auto mci = make_fluidsynth_mci(c.options);
    Boxes boxes;
    play_midi_file(*mci, c.file, nullptr, boxes.callback());
    // Stops the test on a wrong count, because the lines below read the first text and there may
    // be none.
    ASSERT_EQ(boxes.texts.size(), 1u) << c.what;
    EXPECT_EQ(boxes.texts[0], mci_error::text_of(c.code)) << c.what;
    EXPECT_NE(boxes.texts[0].find(c.words), std::string::npos) << c.what << ": " << boxes.texts[0];
    // unknown_alias shows that the failed play did not keep the alias. If it had, a later open
    // under the same alias would be refused as already in use.
    EXPECT_EQ(send(*mci, "close fretz"), mci_error::unknown_alias) << c.what << ": left open";
  }
}

// Gives each test a new device and a file whose name has blanks, an exclamation mark and the word
// alias, all of which mean something in a command. midi must be declared before mci, whose
// initializer uses its folder; the reverse order of destruction then removes the device before the
// file.
class OpenDevice : public ::testing::Test {
 protected:
  TempFile midi{half_second_song(Song::note), "my song! alias other.mid"};
  std::unique_ptr<MciInterface> mci = make_fluidsynth_mci(file_output(midi.dir() + "/out.wav"));
};

TEST_F(OpenDevice, QuotedFileNameWithBlanksAndAliasOpensUnderFretz) {
  Boxes boxes;
  play_midi_file(*mci, midi.path(), nullptr, boxes.callback());
  EXPECT_TRUE(boxes.texts.empty());
  // Had the file name been split at its blanks, "alias other.mid" would have been taken as the
  // alias and this close would succeed.
  EXPECT_EQ(send(*mci, "close other.mid"), mci_error::unknown_alias);
  EXPECT_EQ(send(*mci, "close fretz"), 0u);
}

TEST_F(OpenDevice, PlayTwiceRestartsAndStopClosesTheDevice) {
  Boxes boxes;
  play_midi_file(*mci, midi.path(), nullptr, boxes.callback());
  play_midi_file(*mci, midi.path(), nullptr, boxes.callback());
  EXPECT_TRUE(boxes.texts.empty());
  // A seek needs an open alias, so result 0 shows that the second play left the device open again.
  EXPECT_EQ(send(*mci, "seek fretz to start"), 0u) << "open after the second play";
  stop_midi_file(*mci, nullptr);
  EXPECT_EQ(send(*mci, "play fretz from 0"), mci_error::unknown_alias);
  stop_midi_file(*mci, nullptr);  // closing what is not open does no harm
  // After the close the same MciInterface must be able to open the file again.
  play_midi_file(*mci, midi.path(), nullptr, boxes.callback());
  EXPECT_TRUE(boxes.texts.empty());
}

TEST_F(OpenDevice, CommandsAndTheirResults) {
  // The only quote here comes after the path, so it opens a stretch that is not closed before the
  // command ends. The failure must leave fretz free for the open below.
  ASSERT_EQ(send(*mci, "open sequencer!" + midi.path() + "\" alias fretz"), mci_error::missing_quote);
  // Device type, keywords and alias are matched without regard to case: the alias is opened as
  // Fretz and used below as fretz and FRETZ.
  ASSERT_EQ(send(*mci, "open SEQUENCER!\"" + midi.path() + "\" ALIAS Fretz"), 0u);
  struct Case {
    std::string command;
    std::uint32_t result;
  };
  // The rows run in order on one open device and depend on it: alias_in_use needs fretz to be
  // still open, and the second "play fretz" follows a stop. A bad number gives value_out_of_range,
  // while a missing, unknown or extra word gives bad_parameter.
  const Case cases[] = {
      {"SET fretz TEMPO 100", 0},
      {"set fretz tempo 50", 0},
      {"seek FRETZ to start", 0},
      {"seek fretz to 48", 0},
      {"play fretz", 0},
      {"play fretz from 0", 0},
      {"stop fretz", 0},
      {"play fretz", 0},
      {"stop other", mci_error::unknown_alias},
      {"", mci_error::unknown_command},
      {"rewind fretz", mci_error::unknown_command},
      {"\"play\" fretz", mci_error::unknown_command},
      {"play other", mci_error::unknown_alias},
      {"close other", mci_error::unknown_alias},
      {"open sequencer!\"" + midi.path() + "\" alias fretz", mci_error::alias_in_use},
      {"open cdaudio!\"" + midi.path() + "\" alias cd", mci_error::unknown_device_type},
      {"open \"" + midi.path() + "\" alias song", mci_error::unknown_device_type},
      {"open sequencer!\"" + midi.path() + "\"", mci_error::bad_parameter},
      {"open sequencer! alias song", mci_error::bad_parameter},
      {"open sequencer!\"" + midi.path() + "\" \"alias\" song", mci_error::bad_parameter},
      {"set fretz speed 100", mci_error::bad_parameter},
      {"play fretz from 0 notify", mci_error::bad_parameter},
      {"set fretz tempo 0", mci_error::value_out_of_range},
      {"set fretz tempo fast", mci_error::value_out_of_range},
      {"seek fretz to -5", mci_error::value_out_of_range},
      {"play fretz from 99999999999", mci_error::value_out_of_range},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so the comparison with "" shows that the call itself emptied the buffer,
    // for failed commands as well as for successful ones.
    char return_text[200] = "untouched";
    EXPECT_EQ(mci->send_command(c.command.c_str(), return_text, sizeof return_text, nullptr), c.result) << c.command;
    EXPECT_STREQ(return_text, "") << c.command;
  }
  // A null command with no return buffer must give an error code like the empty command does.
  EXPECT_EQ(mci->send_command(nullptr, nullptr, 0, nullptr), mci_error::unknown_command);
  // Also shows that none of the failed commands above closed the device.
  EXPECT_EQ(send(*mci, "close FRETZ"), 0u);
}

TEST(FluidSynthMci, ErrorTextFitsTheBuffer) {
  auto mci = make_fluidsynth_mci();
  char text[200];
  mci->error_text(mci_error::no_sound_font, text, sizeof text);
  EXPECT_STREQ(text, mci_error::text_of(mci_error::no_sound_font));
  char short_text[8] = "xxxxxxx";
  // The size given is 5, less than the array holds: four characters and the ending zero fit, which
  // gives "No G".
  mci->error_text(mci_error::no_sound_font, short_text, 5);
  EXPECT_STREQ(short_text, "No G");
  // A code without a text of its own still fills the buffer with a general message.
  mci->error_text(999, text, sizeof text);
  EXPECT_STREQ(text, "Unknown sequencer error.");
}

}  // namespace
}  // namespace fretwright::win
