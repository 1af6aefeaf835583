/*
 * Assembles Standard MIDI Files in memory and can put them on disk for the life of an object. A
 * test joins the results of the event helpers into one buffer with append, and midi_file wraps
 * such buffers in track chunks behind a header. No end-of-track event is added on the way, so a
 * test appends end_of_track() itself.
 */
#pragma once
// Builds Standard MIDI File bytes for tests.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace fretwright::testing {

using Bytes = std::vector<std::uint8_t>;

inline void append(Bytes& out, std::initializer_list<int> bytes) {
  for (int b : bytes) out.push_back(static_cast<std::uint8_t>(b));
}
inline void append(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// Seven bits go in a byte, highest group first, with the top bit set on all but the last. For 200
// the low bits give 0x48, then 0x81 goes in front. Zero still takes one byte.
inline Bytes var_len(std::uint32_t value) {
  Bytes out{static_cast<std::uint8_t>(value & 0x7F)};
  while (value >>= 7) out.insert(out.begin(), static_cast<std::uint8_t>(0x80 | (value & 0x7F)));
  return out;
}

inline Bytes header(int format, int tracks, int division = 96) {
  return {'M',
          'T',
          'h',
          'd',
          0,
          0,
          0,
          6,
          static_cast<std::uint8_t>(format >> 8),
          static_cast<std::uint8_t>(format),
          static_cast<std::uint8_t>(tracks >> 8),
          static_cast<std::uint8_t>(tracks),
          static_cast<std::uint8_t>(division >> 8),
          static_cast<std::uint8_t>(division)};
}

// A track chunk around `events`; the length is the events' size unless given.
inline Bytes track(const Bytes& events, long length = -1) {
  // Only a negative length is replaced by the real size; 0 is written as given, so a chunk can
  // claim a size its events do not have.
  std::uint32_t n = length < 0 ? static_cast<std::uint32_t>(events.size()) : static_cast<std::uint32_t>(length);
  Bytes out{'M',
            'T',
            'r',
            'k',
            static_cast<std::uint8_t>(n >> 24),
            static_cast<std::uint8_t>(n >> 16),
            static_cast<std::uint8_t>(n >> 8),
            static_cast<std::uint8_t>(n)};
  append(out, events);
  return out;
}

// Event helpers: each returns delta time + event bytes.
inline Bytes note_on(std::uint32_t delta, int pitch, int velocity = 64, int channel = 0) {
  Bytes out = var_len(delta);
  // Velocity 0 ends the note. The channel shares its byte with the status bits, so it must stay
  // within 0 to 15.
  append(out, {0x90 | channel, pitch, velocity});
  return out;
}
inline Bytes meta(std::uint32_t delta, int type, const Bytes& data) {
  Bytes out = var_len(delta);
  append(out, {0xFF, type});
  append(out, var_len(static_cast<std::uint32_t>(data.size())));
  append(out, data);
  return out;
}
inline Bytes text_meta(std::uint32_t delta, int type, const std::string& text) {
  return meta(delta, type, Bytes(text.begin(), text.end()));
}
inline Bytes end_of_track(std::uint32_t delta = 0) { return meta(delta, 0x2F, {}); }

// A format 1 file with one track chunk per entry.
inline Bytes midi_file(const std::vector<Bytes>& tracks, int format = 1, int division = 96) {
  Bytes out = header(format, static_cast<int>(tracks.size()), division);
  for (const Bytes& t : tracks) append(out, track(t));
  return out;
}

// A file in a fresh temporary folder, removed with the object.
class TempFile {
 public:
  explicit TempFile(const Bytes& bytes, const std::string& name = "test.mid") {
    // The process id separates test programs running side by side, the counter the objects within
    // one.
    static int counter = 0;
    dir_ = std::filesystem::temp_directory_path() /
           ("fretwright-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
    path_ = (dir_ / name).string();
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (f) {
      // Empty input still leaves an empty file, since fopen has already created it.
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
  ~TempFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string& path() const { return path_; }
  std::string dir() const { return dir_.string(); }

 private:
  std::filesystem::path dir_;
  std::string path_;
};

}  // namespace fretwright::testing
