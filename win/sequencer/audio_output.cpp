/*
 * Opens a sound output that keeps calling a render function, either through a FluidSynth audio
 * driver or into a file written by a thread at playing speed. Both kinds run from their creation
 * until they are destroyed, so the render function's data must stay valid until then. The open
 * functions give null when the output can't be set up. A file whose name ends in .wav gets a
 * header, written once to hold its place and again when the length is known; other files hold bare
 * samples.
 */
#include "win/sequencer/audio_output.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace fretwright::win {

namespace {

class DriverOutput : public AudioOutput {
 public:
  explicit DriverOutput(fluid_audio_driver_t* driver) : driver_(driver) {}
  ~DriverOutput() override { delete_fluid_audio_driver(driver_); }

 private:
  fluid_audio_driver_t* driver_;
};

constexpr int channel_count = 2;
constexpr int bytes_per_sample = 2;
constexpr long wav_header_size = 44;

// Writes the low byte first whatever the machine's own order: 44100 (0xAC44) in 4 bytes becomes 44
// AC 00 00.
void put_le(std::vector<unsigned char>& bytes, std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The RIFF header of `data_bytes` bytes of 16-bit stereo samples; sizes past
// 4 GiB are cut to what the fields hold.
std::vector<unsigned char> wav_header(std::uint32_t sample_rate, std::uint64_t data_bytes) {
  // The limit leaves room for the 36 added below, which would otherwise wrap around in 32 bits.
  const auto data_size = static_cast<std::uint32_t>(std::min<std::uint64_t>(data_bytes, 0xFFFFFFFFu - 36));
  std::vector<unsigned char> header;
  for (char c : std::string("RIFF")) header.push_back(static_cast<unsigned char>(c));
  // The RIFF size leaves out its own tag and size field: 44 header bytes less 8 are 36, plus the
  // samples.
  put_le(header, data_size + 36, 4);
  for (char c : std::string("WAVEfmt ")) header.push_back(static_cast<unsigned char>(c));
  put_le(header, 16, 4);
  put_le(header, 1, 2);  // PCM
  put_le(header, channel_count, 2);
  put_le(header, sample_rate, 4);
  // Bytes per second, for example 44100 * 2 * 2 = 176400. The next field is the bytes of one
  // frame, 4.
  put_le(header, sample_rate * channel_count * bytes_per_sample, 4);
  put_le(header, channel_count * bytes_per_sample, 2);
  put_le(header, 8 * bytes_per_sample, 2);
  for (char c : std::string("data")) header.push_back(static_cast<unsigned char>(c));
  put_le(header, data_size, 4);
  return header;
}

bool ends_in_wav(const std::string& name) {
  if (name.size() < 4) return false;
  std::string suffix = name.substr(name.size() - 4);
  // Lower case first, so that ".WAV" counts too. The unsigned char keeps bytes above 127 from
  // reaching tolower as negative numbers.
  std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return std::tolower(c); });
  return suffix == ".wav";
}

// Clamped before scaling, so that a sample that is too loud stays at the limit and does not wrap:
// 1.5 gives 32767 and -1.5 gives -32767.
std::int16_t to_sample(float value) {
  return static_cast<std::int16_t>(std::lrint(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

// Owns the file and the thread that writes it. The byte count needs no lock: the writing thread
// alone changes it, and the header reads it only before that thread starts and after it is joined.
class FileOutput : public AudioOutput {
 public:
  FileOutput(std::FILE* file, bool wav, double sample_rate, int period, fluid_audio_func_t render, void* data)
      : file_(file), wav_(wav), sample_rate_(sample_rate), period_(period), render_(render), data_(data) {
    if (wav_) write_header();
    thread_ = std::thread([this] { run(); });
  }
  ~FileOutput() override {
    // The order matters: the thread must have ended before the header is rewritten with the final
    // count and the file closed. The join may wait for the period in progress. If the file can't
    // be rewound, the first header stays.
    stopping_ = true;
    thread_.join();
    if (wav_ && std::fseek(file_, 0, SEEK_SET) == 0) write_header();
    std::fclose(file_);
  }
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

 private:
  void write_header() {
    const std::vector<unsigned char> header = wav_header(static_cast<std::uint32_t>(sample_rate_), data_bytes_);
    std::fwrite(header.data(), 1, header.size(), file_);
  }

  // One period at a time, no faster than it plays.
  void run() {
    std::vector<float> left(static_cast<std::size_t>(period_));
    std::vector<float> right(static_cast<std::size_t>(period_));
    std::vector<std::int16_t> samples(static_cast<std::size_t>(period_) * channel_count);
    float* out[channel_count] = {left.data(), right.data()};
    const auto start = std::chrono::steady_clock::now();
    std::uint64_t frames = 0;
    while (!stopping_) {
      if (render_(data_, period_, 0, nullptr, channel_count, out) != FLUID_OK) break;
      for (std::size_t i = 0; i < left.size(); ++i) {
        samples[2 * i] = to_sample(left[i]);
        samples[2 * i + 1] = to_sample(right[i]);
      }
      // A short write ends the thread and its bytes are not counted. The destructor still joins
      // the thread and finishes the file.
      if (std::fwrite(samples.data(), sizeof samples[0], samples.size(), file_) != samples.size()) break;
      data_bytes_ += samples.size() * sizeof samples[0];
      frames += static_cast<std::uint64_t>(period_);
      // Each deadline is counted from the start, not from the last wake-up, so small delays don't
      // add up. At 44100 Hz, 64 frames are due after about 1.45 ms and 44100 frames after 1 s.
      std::this_thread::sleep_until(start + std::chrono::duration<double>(static_cast<double>(frames) / sample_rate_));
    }
  }

  std::FILE* file_;
  bool wav_;
  double sample_rate_;
  int period_;
  fluid_audio_func_t render_;
  void* data_;
  std::uint64_t data_bytes_ = 0;
  // Atomic because the destroying thread sets it while the writing thread reads it.
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

}  // namespace

std::unique_ptr<AudioOutput> open_driver_output(fluid_settings_t* settings, fluid_audio_func_t render, void* data) {
  // The driver may call `render` before this returns, so `data` must be ready by now.
  fluid_audio_driver_t* driver = new_fluid_audio_driver2(settings, render, data);
  if (driver == nullptr) return nullptr;
  return std::make_unique<DriverOutput>(driver);
}

std::unique_ptr<AudioOutput> open_file_output(fluid_settings_t* settings, fluid_audio_func_t render, void* data) {
  char* name = nullptr;
  if (fluid_settings_dupstr(settings, "audio.file.name", &name) != FLUID_OK || name == nullptr) return nullptr;
  const std::string file_name(name);
  fluid_free(name);
  double sample_rate = 44100.0;
  fluid_settings_getnum(settings, "synth.sample-rate", &sample_rate);
  int period = 64;
  fluid_settings_getint(settings, "audio.period-size", &period);
  // A rate of 0 would break the division that paces the thread, and a period of 0 would make it
  // spin without output. Checked before fopen, which would already empty an existing file.
  if (sample_rate < 1.0 || period < 1) return nullptr;
  std::FILE* file = std::fopen(file_name.c_str(), "wb");
  if (file == nullptr) return nullptr;
  return std::make_unique<FileOutput>(file, ends_in_wav(file_name), sample_rate, period, render, data);
}

}  // namespace fretwright::win
