// The level of playback: a guitar piece of a few voices, rendered with FluidSynth's
// file renderer at the gain the sequencer sets, peaks between -9 and -3 dBFS; a
// piece far denser than that stays under full scale on its way to the audio output.
#include <fluidsynth.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "tests/midi_builder.h"
#include "win/sequencer/limited_render.h"
#include "win/sequencer/peak_limiter.h"
#include "win/sequencer/synthesizer.h"

namespace fretwright::win {
namespace {

using namespace fretwright::testing;

struct TimedEvent {
  std::uint32_t tick;
  Bytes bytes;  // status and data
};

// One track of channel events at absolute ticks, 96 ticks a quarter, 100 beats a minute.
Bytes song(std::vector<TimedEvent> events) {
  std::stable_sort(events.begin(), events.end(),
                   [](const TimedEvent& a, const TimedEvent& b) { return a.tick < b.tick; });
  Bytes track_events = meta(0, 0x51, {0x09, 0x27, 0xC0});
  std::uint32_t now = 0;
  for (const TimedEvent& event : events) {
    append(track_events, var_len(event.tick - now));
    append(track_events, event.bytes);
    now = event.tick;
  }
  append(track_events, end_of_track(96));
  return midi_file({track_events}, 0);
}

void add_note(std::vector<TimedEvent>& events, int channel, std::uint32_t start, std::uint32_t length, int pitch,
              int velocity) {
  events.push_back({start,
                    {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(pitch),
                     static_cast<std::uint8_t>(velocity)}});
  events.push_back({start + length, {static_cast<std::uint8_t>(0x90 | channel), static_cast<std::uint8_t>(pitch), 0}});
}

// Four bars on a nylon-string guitar: a bass on each beat, a broken chord of
// eighths above it and a melody of quarters on top, as a classical guitar piece
// of three voices is played.
Bytes guitar_piece() {
  std::vector<TimedEvent> events{{0, {0xC0, 24}}};
  const int basses[] = {40, 45, 43, 40};  // E2 A2 G2 E2
  const int chords[][3] = {{59, 64, 67}, {57, 60, 64}, {59, 62, 67}, {56, 59, 64}};
  const int melody[][4] = {{71, 72, 74, 76}, {76, 74, 72, 71}, {74, 71, 67, 71}, {68, 71, 76, 76}};
  for (std::uint32_t bar = 0; bar < 4; ++bar) {
    for (std::uint32_t beat = 0; beat < 4; ++beat) {
      const std::uint32_t at = (bar * 4 + beat) * 96;
      add_note(events, 0, at, 96, basses[bar], 88);
      add_note(events, 0, at, 96, melody[bar][beat], 100);
      for (std::uint32_t half = 0; half < 2; ++half)
        add_note(events, 0, at + half * 48, 48, chords[bar][(beat * 2 + half) % 3], 76);
    }
  }
  return song(events);
}

// Ten channels of loud four-note chords, every channel a different instrument:
// much louder together than any one of them.
Bytes dense_piece() {
  std::vector<TimedEvent> events;
  for (int channel = 0; channel < 10; ++channel) {
    if (channel == 9) continue;  // the drum channel
    events.push_back({0, {static_cast<std::uint8_t>(0xC0 | channel), static_cast<std::uint8_t>(channel * 8)}});
    for (std::uint32_t bar = 0; bar < 2; ++bar) {
      for (const int pitch : {48, 55, 60, 64}) add_note(events, channel, bar * 384, 384, pitch + channel, 127);
    }
  }
  return song(events);
}

struct Player {
  explicit Player(fluid_synth_t* synth, const Bytes& midi) : player(new_fluid_player(synth)) {
    if (player == nullptr) return;
    fluid_player_add_mem(player, midi.data(), midi.size());
    fluid_player_play(player);
  }
  ~Player() {
    if (player != nullptr) delete_fluid_player(player);
  }
  bool playing() const { return player != nullptr && fluid_player_get_status(player) == FLUID_PLAYER_PLAYING; }
  fluid_player_t* player;
};

double dbfs(double peak) { return 20.0 * std::log10(peak); }

TEST(PlaybackLevel, GuitarPiecePeaksBetweenMinus9AndMinus3Dbfs) {
  std::unique_ptr<Synthesizer> synthesizer;
  ASSERT_EQ(Synthesizer::create(SequencerOptions{}, synthesizer), 0u) << "no General MIDI sound font";
  const TempFile rendered(Bytes{}, "guitar.raw");
  fluid_settings_t* settings = synthesizer->settings();
  ASSERT_EQ(fluid_settings_setstr(settings, "audio.file.name", rendered.path().c_str()), FLUID_OK);
  // Raw 16-bit samples in the machine's order; a FluidSynth without libsndfile
  // knows no other output and no type or format setting.
  fluid_settings_setstr(settings, "audio.file.type", "raw");
  fluid_settings_setstr(settings, "audio.file.format", "s16");
  fluid_settings_setstr(settings, "audio.file.endian", "cpu");
  {
    Player player(synthesizer->synth(), guitar_piece());
    ASSERT_TRUE(player.playing());
    fluid_file_renderer_t* renderer = new_fluid_file_renderer(synthesizer->synth());
    ASSERT_NE(renderer, nullptr);
    int blocks = 0;
    // The piece lasts under ten seconds; a second more lets the last notes ring out.
    while (player.playing() && blocks < 20000) {
      ASSERT_EQ(fluid_file_renderer_process_block(renderer), FLUID_OK);
      ++blocks;
    }
    for (int i = 0; i < 700; ++i) fluid_file_renderer_process_block(renderer);
    delete_fluid_file_renderer(renderer);
  }
  std::ifstream in(rendered.path(), std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  ASSERT_GT(bytes.size(), 44100u * 4 * 5) << "more than five seconds of stereo sound";
  int peak = 0;
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::int16_t sample;
    std::memcpy(&sample, &bytes[i], sizeof sample);
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  }
  const double level = dbfs(peak / 32768.0);
  EXPECT_GE(level, -9.0);
  EXPECT_LE(level, -3.0);
  EXPECT_LT(peak, 32767) << "clipped";
  std::printf("guitar piece peaks at %.1f dBFS\n", level);
}

TEST(PlaybackLevel, DensePieceStaysUnderFullScaleOnItsWayOut) {
  std::unique_ptr<Synthesizer> synthesizer;
  ASSERT_EQ(Synthesizer::create(SequencerOptions{}, synthesizer), 0u) << "no General MIDI sound font";
  double rate = 44100.0;
  fluid_settings_getnum(synthesizer->settings(), "synth.sample-rate", &rate);
  PeakLimiter limiter(rate);
  Player player(synthesizer->synth(), dense_piece());
  constexpr int block = 512;
  std::vector<float> left(block);
  std::vector<float> right(block);
  float* out[] = {left.data(), right.data()};
  float unlimited_peak = 0.0f;
  float peak = 0.0f;
  while (player.playing()) {
    ASSERT_EQ(render_limited(synthesizer->synth(), limiter, block, 2, out), FLUID_OK);
    for (int i = 0; i < block; ++i) peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
    unlimited_peak = std::max(unlimited_peak, peak / std::max(limiter.gain(), 1e-6f));
  }
  EXPECT_GT(unlimited_peak, 1.0f) << "the piece must be loud enough to clip without the limiter";
  EXPECT_LE(peak, PeakLimiter::ceiling + 1e-6f);
  EXPECT_GT(peak, 0.5f) << "and it is turned down, not silenced";
}

TEST(PeakLimiter, PassesQuietSoundAndTurnsLoudSoundDown) {
  constexpr double rate = 1000.0;
  PeakLimiter limiter(rate);
  std::vector<float> left(4000);
  std::vector<float> right(4000);
  for (std::size_t i = 0; i < left.size(); ++i) {
    const float loud = i >= 1000 && i < 1500 ? 3.0f : 0.5f;  // half a second three times full scale
    left[i] = loud * std::sin(static_cast<float>(i));
    right[i] = -left[i];
  }
  const std::vector<float> original = left;
  float* channels[] = {left.data(), nullptr, right.data()};
  limiter.process(channels, 3, 1000);
  EXPECT_EQ(std::vector<float>(left.begin(), left.begin() + 1000),
            std::vector<float>(original.begin(), original.begin() + 1000));
  limiter.process(channels + 0, 3, 0);
  float* rest[] = {left.data() + 1000, nullptr, right.data() + 1000};
  limiter.process(rest, 3, 3000);
  for (std::size_t i = 0; i < left.size(); ++i) {
    ASSERT_LE(std::fabs(left[i]), PeakLimiter::ceiling + 1e-6f) << i;
    ASSERT_LE(std::fabs(right[i]), PeakLimiter::ceiling + 1e-6f) << i;
  }
  // After the loud half second (10.5 dB over the ceiling) the gain comes back,
  // slowly: still far below full a moment later, at 1 again within the two and
  // a half seconds that follow.
  EXPECT_LT(std::fabs(left[1510]), 0.5f * 0.5f);
  EXPECT_EQ(limiter.gain(), 1.0f);
  EXPECT_EQ(left[3999], original[3999]);
}

}  // namespace
}  // namespace fretwright::win
