#pragma once
// A Standard MIDI File read as chunks and, inside a track chunk, as events:
// plain tokens with running status applied. Every fault met on the way goes to
// the FaultReport the caller gives, which decides whether reading goes on, so
// that a strict reader and a lenient one share the same reading.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "midi/byte_source.h"

namespace fretwright::midi {

// The most bytes a variable-length value has; reading one stops after them.
inline constexpr std::size_t max_var_len_bytes = 4;
// For a reader that takes a value of any length, as its bytes say.
inline constexpr std::size_t no_var_len_limit = SIZE_MAX;

struct VarLen {
  enum class End { complete, cut, too_long };
  std::uint32_t value = 0;  // bits shifted out at the top are lost
  End end = End::complete;
};

// A variable-length value from the bytes `next_byte` gives (below 0: none
// more): complete at a byte below 128, cut where the bytes run out (the bits
// read so far kept), too long after MaxBytes bytes of 128 or more.
template <std::size_t MaxBytes, typename NextByte>
VarLen read_var_len(NextByte next_byte) {
  VarLen v;
  for (std::size_t i = 0; MaxBytes == no_var_len_limit || i < MaxBytes; ++i) {
    const int b = next_byte();
    if (b < 0) {
      v.end = VarLen::End::cut;
      return v;
    }
    v.value = (v.value << 7) | static_cast<std::uint32_t>(b & 0x7F);
    if ((b & 0x80) == 0) return v;
  }
  v.end = VarLen::End::too_long;
  return v;
}

enum class Fault {
  // Framing; `count` is the number of bytes concerned.
  bytes_before_header,     // junk or a RIFF wrapper before "MThd", skipped
  stray_bytes_at_end,      // fewer than four bytes after the last chunk
  bytes_not_chunk,         // bytes that start no chunk, skipped up to the next "MTrk"
  bytes_not_chunk_at_end,  // the same, up to the end of the file
  chunk_header_cut,        // the file ends inside a chunk's length
  // Inside a track, reported where they are met; `count` is 1.
  data_without_status,  // data bytes with no status to run on, skipped to the next status
  message_cut_short,
  long_var_len,    // a variable-length value that does not end within max_var_len_bytes
  system_message,  // a system common or real-time message, which has no place in a file
  // At the end of a track.
  length_claims_more,        // `count` bytes after the end of track, and a next "MTrk" among them
  bytes_after_end_of_track,  // `count` bytes after the end of track, skipped
  track_cut_short,           // the file ends inside the track
  no_end_of_track,
  length_claims_less,  // the events go on past the chunk's length; `count` bytes read in all
};

class FaultReport {
 public:
  virtual ~FaultReport() = default;
  // Whether reading goes on after `fault`.
  virtual bool report(Fault fault, std::uint64_t count) = 0;
};

struct Header {
  char id[4] = {};           // "MThd" unless the framing is fixed
  std::uint32_t length = 0;  // as the chunk claims (6 expected); the rest of a longer one is skipped
  std::uint16_t format = 0;
  std::uint16_t tracks = 0;
  std::uint16_t division = 0;
};

enum class HeaderResult { read, empty_file, no_header, header_cut };

struct ChunkHeader {
  char id[4] = {};
  std::uint32_t length = 0;
  bool is_track() const;
};

// How chunks are found. `resync`: the header is looked for past bytes in
// front of it, a longer header's rest is skipped, and bytes that start no
// chunk are skipped up to the next "MTrk". `fixed`: the header is the file's
// first 14 bytes and each chunk header the 8 bytes after them or after the
// previous chunk's body, whatever they hold; the ids are the caller's to judge.
enum class Framing { resync, fixed };

// The chunks of a file, one after the other.
class ChunkReader {
 public:
  ChunkReader(ByteSource& source, FaultReport& faults, Framing framing = Framing::resync)
      : source_(source), faults_(faults), framing_(framing) {}

  // The header chunk.
  [[nodiscard]] HeaderResult read_header(Header& header);
  // The next chunk's id and length; false at the end of the file or when a
  // fault stops the reading (with fixed framing, at a chunk header cut short).
  [[nodiscard]] bool next_chunk(ChunkHeader& chunk);
  // Skips the body of a chunk that is not read; the bytes there were.
  std::uint64_t skip_body(std::uint32_t length);
  bool stopped() const { return stopped_; }

 private:
  friend class TrackTokenizer;
  bool report(Fault fault, std::uint64_t count);
  HeaderResult read_fixed_header(Header& header);
  bool next_fixed_chunk(ChunkHeader& chunk);

  ByteSource& source_;
  FaultReport& faults_;
  Framing framing_;
  bool next_is_track_ = false;  // "MTrk" of the next chunk already read
  bool stopped_ = false;
};

// The bytes of one track chunk, counted against the length its header
// claims, with one byte of push-back. Past the claim it gives none unless told
// to read on.
class TrackBytes {
 public:
  static constexpr int end_of_chunk = -1;  // the claimed length is spent
  static constexpr int end_of_file = -2;   // the file ended first; cut_short() from then on

  explicit TrackBytes(ByteSource& source, std::uint32_t claimed_length = 0)
      : source_(source), claimed_(claimed_length), left_(claimed_length) {}
  // For the next track chunk.
  void start(std::uint32_t claimed_length) {
    claimed_ = left_ = claimed_length;
    past_claim_ = cut_short_ = false;
    read_past_claim_ = 0;
  }

  // The next byte of the claim.
  int next() {
    if (left_ == 0) return end_of_chunk;
    const int b = source_.next();
    if (b < 0) return file_ended();
    --left_;
    return b;
  }
  // The same, and past the claim once read_on_past_claim() has said the track goes on.
  int next_or_past_claim() {
    const int b = next();
    return b == end_of_chunk && past_claim_ ? next_past_claim() : b;
  }
  // The bytes of the claim next() would give from the source's buffer, all at
  // once; take() takes them.
  std::span<const std::uint8_t> at_hand() const {
    const std::span<const std::uint8_t> held = source_.buffered();
    return held.first(std::min<std::size_t>(held.size(), left_));
  }
  void take(std::size_t count) {
    source_.advance(count);
    left_ -= static_cast<std::uint32_t>(count);
  }
  // `b`, the byte next() gave last, is the next one again.
  void push_back(int b) {
    source_.push_back(static_cast<std::uint8_t>(b));
    ++left_;
  }
  // Drops up to `count` bytes as next_or_past_claim() would give them, in blocks; returns
  // how many there were. The last one dropped is in *last when at least one was.
  std::size_t skip(std::size_t count, std::uint8_t* last);
  // From now on bytes are read past the claimed length, when the byte after
  // it (looked at, not taken) cannot start a chunk id. False at the end of the file.
  bool read_on_past_claim();

  std::uint32_t left() const { return left_; }
  bool past_claim() const { return past_claim_; }
  bool cut_short() const { return cut_short_; }
  // Bytes given and not pushed back.
  std::uint64_t consumed() const { return read_past_claim_ + claimed_ - left_; }

 private:
  int next_past_claim();
  int file_ended() {
    cut_short_ = true;
    return end_of_file;
  }

  ByteSource& source_;
  std::uint32_t claimed_;
  std::uint32_t left_;  // of the claim, or 1 for a byte pushed back past it
  bool past_claim_ = false;
  bool cut_short_ = false;
  std::uint64_t read_past_claim_ = 0;
};

struct Token {
  enum class Kind { channel, meta, sysex, end_of_track };
  Kind kind = Kind::channel;
  std::int64_t tick = 0;      // ticks since the track's start
  std::uint8_t status = 0;    // channel: the status in force; 0xFF for meta; 0xF0 or 0xF7
  std::uint8_t data[2] = {};  // channel: its data bytes (the second 0 for programs and channel pressure)
  std::uint8_t meta_type = 0;
  std::uint32_t length = 0;  // meta and sysex: the length the event claims
  std::string_view bytes;    // meta: its data, at most the bytes kept (fewer when cut short)
};

// The events of one track chunk. With resync framing the chunk's length is a
// claim: once it is spent, bytes are read only while the track plainly goes
// on. With fixed framing it is the track's end.
class TrackTokenizer {
 public:
  // For the track chunk `chunks` has just given; keeps `kept_meta_bytes` of
  // each meta event's data and skips the rest.
  TrackTokenizer(ChunkReader& chunks, std::uint32_t claimed_length, std::size_t kept_meta_bytes);

  // The next event; false once the track ends, at its end of track, at the end
  // of its data, or at a fault that stops the reading.
  [[nodiscard]] bool next(Token& token);
  // Where the track ends: the tick of the last delta time read.
  std::int64_t tick() const { return tick_; }
  // Reports the faults of the track's end; when a next "MTrk" lies among the
  // bytes after the end of track, the next chunk starts there.
  void finish();

 private:
  int next_byte() { return bytes_.next_or_past_claim(); }
  // A variable-length value; -1 at the end of the data.
  long var_len(bool& too_long);
  std::size_t skip(std::size_t count);
  bool report(Fault fault, std::uint64_t count = 1);
  bool read_channel_message(int status, Token& token);
  bool read_plain_event(Token& token);
  bool read_meta(int type, Token& token);

  ChunkReader& chunks_;
  TrackBytes bytes_;
  std::size_t kept_meta_bytes_;
  std::string meta_bytes_;
  std::int64_t tick_ = 0;
  int running_status_ = 0;
  bool ended_ = false;  // at its end of track
  bool done_ = false;   // no more tokens
};

}  // namespace fretwright::midi
