#pragma once
// A Standard MIDI File read as chunks and, inside a track chunk, as events:
// plain tokens with running status applied. Every fault met on the way goes to
// the FaultReport the caller gives, which decides whether reading goes on, so
// that a strict reader and a lenient one share the same reading.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "midi/byte_source.h"

namespace fretwright::midi {

// The most bytes a variable-length value has; reading one stops after them.
inline constexpr int max_var_len_bytes = 4;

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

// The chunks of a file, one after the other.
class ChunkReader {
 public:
  ChunkReader(ByteSource& source, FaultReport& faults) : source_(source), faults_(faults) {}

  // The header chunk, looked for past any bytes in front of it.
  [[nodiscard]] HeaderResult read_header(Header& header);
  // The next chunk's id and length; false at the end of the file or when a
  // fault stops the reading. Bytes that start no chunk are skipped up to the
  // next "MTrk".
  [[nodiscard]] bool next_chunk(ChunkHeader& chunk);
  // Skips the body of a chunk that is not read; the bytes there were.
  std::uint64_t skip_body(std::uint32_t length);
  bool stopped() const { return stopped_; }

 private:
  friend class TrackTokenizer;
  bool report(Fault fault, std::uint64_t count);

  ByteSource& source_;
  FaultReport& faults_;
  bool next_is_track_ = false;  // "MTrk" of the next chunk already read
  bool stopped_ = false;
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

// The events of one track chunk. The chunk's length is a claim: once it is
// spent, bytes are read only while the track plainly goes on.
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
  int next_byte();
  void push_back(int b);
  bool continues_past_claim();
  // A variable-length value; -1 at the end of the data.
  long var_len(bool& too_long);
  std::size_t skip(std::size_t count);
  bool report(Fault fault, std::uint64_t count = 1);
  bool read_channel_message(int status, Token& token);
  bool read_meta(int type, Token& token);

  ChunkReader& chunks_;
  ByteSource& source_;
  std::uint32_t left_;
  std::size_t kept_meta_bytes_;
  std::string meta_bytes_;
  std::int64_t tick_ = 0;
  int running_status_ = 0;
  bool ended_ = false;      // at its end of track
  bool done_ = false;       // no more tokens
  bool overrun_ = false;    // reading past the claimed length
  bool cut_short_ = false;  // the file ended
  std::uint64_t consumed_ = 0;
};

}  // namespace fretwright::midi
