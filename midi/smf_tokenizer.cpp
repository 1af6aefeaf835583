/*
 * Reads a MIDI byte stream in two layers that share one ByteSource: ChunkReader finds the header
 * and the chunk headers, and TrackTokenizer turns a track's bytes into tokens through TrackBytes,
 * which counts them against the claimed length. After read_header(), a caller alternates
 * next_chunk() with either skip_body() or a tokenizer, calling its next() until it gives false and
 * then finish(), which deals with leftover bytes before the next chunk header is read. Faults from
 * both layers pass through ChunkReader::report(), whose stopped_ flag ends the reading for good.
 */
#include "midi/smf_tokenizer.h"

#include <algorithm>
#include <cstring>

namespace fretwright::midi {

namespace {

// The array of five takes exactly four characters and the terminator. The first lands in the top
// byte, as big_endian() places it, so the two values compare directly; the unsigned char casts
// prevent sign extension.
constexpr std::uint32_t tag(const char (&id)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(id[0])) << 24 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(id[1])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(id[2])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(id[3]));
}
constexpr std::uint32_t header_tag = tag("MThd");
constexpr std::uint32_t track_tag = tag("MTrk");

std::uint32_t big_endian(const std::uint8_t* p, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | p[i];
  return value;
}

// The ten bytes after the header's id: length, format, tracks, division.
void read_header_fields(const std::uint8_t* field, Header& header) {
  header.length = big_endian(field, 4);
  header.format = static_cast<std::uint16_t>(big_endian(field + 4, 2));
  header.tracks = static_cast<std::uint16_t>(big_endian(field + 6, 2));
  header.division = static_cast<std::uint16_t>(big_endian(field + 8, 2));
}

bool is_chunk_id_byte(std::uint8_t b) { return b >= 0x20 && b < 0x7F; }

// The one scan for a chunk id: shifts the bytes `next_byte` gives through
// `window` (the four bytes last read) until it holds `wanted`. False at the
// end of the bytes; `read` counts the bytes taken.
template <typename NextByte>
bool scan_for(std::uint32_t wanted, std::uint32_t window, NextByte next_byte, std::uint64_t& read) {
  // Tested before reading, so a window that already matches takes nothing. Starting from four real
  // bytes, `read` ends as the count of bytes before the id: "xyMT" followed by "hd" gives 2.
  while (window != wanted) {
    const int b = next_byte();
    if (b < 0) return false;
    window = (window << 8) | static_cast<std::uint32_t>(b);
    ++read;
  }
  return true;
}

}  // namespace

bool ChunkHeader::is_track() const { return std::memcmp(id, "MTrk", 4) == 0; }

// stopped_ is never cleared, so after one refusal this returns false whatever later reports
// answer.
bool ChunkReader::report(Fault fault, std::uint64_t count) {
  if (!faults_.report(fault, count)) stopped_ = true;
  return !stopped_;
}

HeaderResult ChunkReader::read_header(Header& header) {
  if (framing_ == Framing::fixed) return read_fixed_header(header);
  std::memcpy(header.id, "MThd", 4);
  std::uint8_t id[4];
  const std::size_t got = source_.read_block(id, 4);
  if (got == 0) return HeaderResult::empty_file;
  if (got != 4) return HeaderResult::no_header;
  if (big_endian(id, 4) != header_tag) {
    std::uint64_t skipped = 0;
    if (!scan_for(
            header_tag, big_endian(id, 4), [this] { return source_.next(); }, skipped))
      return HeaderResult::no_header;
    if (!report(Fault::bytes_before_header, skipped)) return HeaderResult::no_header;
  }
  std::uint8_t field[10];
  if (source_.read_block(field, sizeof field) != sizeof field) return HeaderResult::header_cut;
  read_header_fields(field, header);
  // Six bytes of fields are taken whatever the length says, so just the excess is left: a length
  // of 8 skips 2. The test also keeps the unsigned subtraction from wrapping.
  if (header.length > 6) {
    std::uint8_t last = 0;
    source_.skip(header.length - 6, &last);
  }
  return HeaderResult::read;
}

HeaderResult ChunkReader::read_fixed_header(Header& header) {
  std::uint8_t field[14];
  const std::size_t got = source_.read_block(field, sizeof field);
  if (got == 0) return HeaderResult::empty_file;
  if (got != sizeof field) return HeaderResult::header_cut;
  std::memcpy(header.id, field, 4);
  read_header_fields(field + 4, header);
  return HeaderResult::read;
}

bool ChunkReader::next_fixed_chunk(ChunkHeader& chunk) {
  std::uint8_t head[8];
  const std::size_t got = source_.read_block(head, sizeof head);
  if (got == 0) return false;
  if (got != sizeof head) {
    report(Fault::chunk_header_cut, got);
    return false;
  }
  std::memcpy(chunk.id, head, 4);
  chunk.length = big_endian(head + 4, 4);
  return true;
}

bool ChunkReader::next_chunk(ChunkHeader& chunk) {
  if (stopped_) return false;
  if (framing_ == Framing::fixed) return next_fixed_chunk(chunk);
  std::uint8_t head[8];
  // finish() has already consumed this id, so only the length remains to be read.
  if (next_is_track_) {
    next_is_track_ = false;
    std::memcpy(head, "MTrk", 4);
  } else {
    const std::size_t got = source_.read_block(head, 4);
    if (got == 0) return false;
    if (got < 4) {
      report(Fault::stray_bytes_at_end, got);
      return false;
    }
  }
  if (!std::all_of(head, head + 4, is_chunk_id_byte)) {
    // Not a chunk: a wrong length before it. The next track goes on.
    std::uint64_t skipped = 0;
    if (!scan_for(
            track_tag, big_endian(head, 4), [this] { return source_.next(); }, skipped)) {
      // The scan counts the bytes it read itself, so the four in head are added here. When it
      // finds an id, the id's own four bytes make up for them and no addition is needed.
      report(Fault::bytes_not_chunk_at_end, skipped + 4);
      return false;
    }
    if (!report(Fault::bytes_not_chunk, skipped)) return false;
    std::memcpy(head, "MTrk", 4);
  }
  std::memcpy(chunk.id, head, 4);
  if (source_.read_block(head + 4, 4) < 4) {
    chunk.length = 0;
    // A track is still handed out, with length 0, if the report lets reading go on; any other
    // chunk ends the reading here.
    return report(Fault::chunk_header_cut, 0) && chunk.is_track();
  }
  chunk.length = big_endian(head + 4, 4);
  return true;
}

std::uint64_t ChunkReader::skip_body(std::uint32_t length) {
  std::uint8_t last = 0;
  return source_.skip(length, &last);
}

std::size_t TrackBytes::skip(std::size_t count, std::uint8_t* last) {
  std::size_t done = 0;
  if (past_claim_) {
    for (int b; done < count && (b = next_or_past_claim()) >= 0; ++done) *last = static_cast<std::uint8_t>(b);
    return done;
  }
  // The block stops at the claim even when `count` asks for more. Getting less than `wanted` is
  // what marks the file as ended.
  const std::size_t wanted = std::min<std::size_t>(count, left_);
  done = source_.skip(wanted, last);
  left_ -= static_cast<std::uint32_t>(done);
  if (done < wanted) cut_short_ = true;
  return done;
}

int TrackBytes::next_past_claim() {
  const int b = source_.next();
  if (b < 0) return file_ended();
  ++read_past_claim_;
  return b;
}

bool TrackBytes::read_on_past_claim() {
  const int b = source_.next();
  if (b < 0) return false;
  // Put back on the source directly, since TrackBytes::push_back() would raise left_ for a byte
  // that was never counted. An 'M' may begin the next "MTrk", so the track is not read on there.
  source_.push_back(static_cast<std::uint8_t>(b));
  if (b == 'M') return false;
  past_claim_ = true;
  return true;
}

TrackTokenizer::TrackTokenizer(ChunkReader& chunks, std::uint32_t claimed_length, std::size_t kept_meta_bytes)
    : chunks_(chunks), bytes_(chunks.source_, claimed_length), kept_meta_bytes_(kept_meta_bytes) {}

// Four bytes carry at most 28 bits, so no value collides with the -1 for cut data. 83 60 reads as
// 3 * 128 + 96 = 480.
long TrackTokenizer::var_len(bool& too_long) {
  const VarLen v = read_var_len<max_var_len_bytes>([this] { return next_byte(); });
  if (v.end == VarLen::End::cut) return -1;
  too_long = v.end == VarLen::End::too_long;
  return static_cast<long>(v.value);
}

std::size_t TrackTokenizer::skip(std::size_t count) {
  std::uint8_t last = 0;
  return bytes_.skip(count, &last);
}

bool TrackTokenizer::report(Fault fault, std::uint64_t count) {
  if (chunks_.report(fault, count)) return true;
  done_ = true;
  return false;
}

// False when the message is cut short: a data byte missing, or a status in its place.
bool TrackTokenizer::read_channel_message(int status, Token& token) {
  const int kind = status & 0xF0;
  const int data_count = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
  // Cleared because a caller may reuse the token: a message with one data byte must not show the
  // second byte of an earlier one.
  token.data[0] = token.data[1] = 0;
  for (int i = 0; i < data_count; ++i) {
    const int b = next_byte();
    if (b < 0 || b >= 0x80) {
      if (b >= 0x80) bytes_.push_back(b);
      return false;
    }
    token.data[i] = static_cast<std::uint8_t>(b);
  }
  token.kind = Token::Kind::channel;
  token.status = static_cast<std::uint8_t>(status);
  return true;
}

// False when the event's length cannot be read.
bool TrackTokenizer::read_meta(int type, Token& token) {
  bool too_long = false;
  const long length = type < 0 ? -1 : var_len(too_long);
  if (length < 0) return false;
  if (too_long && !report(Fault::long_var_len)) return false;
  const std::size_t keep = std::min(static_cast<std::size_t>(length), kept_meta_bytes_);
  meta_bytes_.clear();
  for (std::size_t i = 0; i < keep; ++i) {
    const int b = next_byte();
    if (b < 0) break;
    meta_bytes_.push_back(static_cast<char>(b));
  }
  if (meta_bytes_.size() == keep) skip(static_cast<std::size_t>(length) - keep);
  token.kind = Token::Kind::meta;
  token.status = 0xFF;
  token.meta_type = static_cast<std::uint8_t>(type);
  token.length = static_cast<std::uint32_t>(length);
  // A view into meta_bytes_, which the next meta event overwrites; a caller that keeps the data
  // has to copy it before then.
  token.bytes = meta_bytes_;
  return true;
}

// Most events: a channel message whose bytes are at hand, read from them as
// the byte-at-a-time reading in next() would read it (a delta time of at most
// four bytes, a status or the running one, its data bytes). False, with
// nothing taken, for any other event; next() reads that one.
bool TrackTokenizer::read_plain_event(Token& token) {
  const std::span<const std::uint8_t> bytes = bytes_.at_hand();
  constexpr std::size_t longest = max_var_len_bytes + 3;
  // Four delta bytes, a status and two data bytes make 7; with that many at hand no index below
  // can pass the end of the span. Near the end of the claim next() reads byte by byte.
  if (bytes.size() < longest) return false;
  std::size_t at = 0;
  std::uint32_t delta = 0;
  for (;;) {
    const std::uint8_t b = bytes[at++];
    delta = (delta << 7) | (b & 0x7Fu);
    if (b < 0x80) break;
    if (at == max_var_len_bytes) return false;
  }
  int status = bytes[at];
  std::size_t data = at + 1;
  if (status < 0x80) {
    if (running_status_ == 0) return false;
    status = running_status_;
    data = at;
  } else if (status >= 0xF0) {
    return false;
  }
  const int kind = status & 0xF0;
  const std::size_t data_count = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
  if (bytes[data] >= 0x80 || (data_count == 2 && bytes[data + 1] >= 0x80)) return false;
  // State changes only from here on, once the checks have passed, so a false return leaves the
  // event whole for next().
  if (data != at) running_status_ = status;
  tick_ += delta;
  token.tick = tick_;
  token.kind = Token::Kind::channel;
  token.status = static_cast<std::uint8_t>(status);
  token.data[0] = bytes[data];
  token.data[1] = data_count == 2 ? bytes[data + 1] : 0;
  // The sum covers the whole event: 00 90 3C 40 has its data at 2 and takes 4, while 60 3C 40
  // under running status has it at 1 and takes 3.
  bytes_.take(data + data_count);
  return true;
}

bool TrackTokenizer::next(Token& token) {
  while (!done_ && !ended_) {
    if (read_plain_event(token)) return true;
    bool too_long = false;
    const long delta = var_len(too_long);
    if (delta < 0) {
      // With resync framing a spent claim need not end the track: unless the file ends or an 'M'
      // follows, the loop goes on past it.
      if (bytes_.cut_short() || chunks_.framing_ == Framing::fixed || !bytes_.read_on_past_claim()) break;
      continue;
    }
    if (too_long && !report(Fault::long_var_len)) break;
    tick_ += delta;
    token.tick = tick_;
    int status = next_byte();
    if (status < 0) break;
    if (status < 0x80 && running_status_ == 0) {
      if (!report(Fault::data_without_status)) break;
      // The whole run of data bytes is one fault; the status that ends it is handled below, with
      // the delta time already added.
      do {
        status = next_byte();
      } while (status >= 0 && status < 0x80);
      if (status < 0) break;
    }
    if (status < 0x80) {
      // This is the message's first data byte, so read_channel_message() has to get it again.
      bytes_.push_back(status);
      status = running_status_;
    } else if (status < 0xF0) {
      // Only channel statuses are remembered; a meta or sysex event leaves the running status in
      // force.
      running_status_ = status;
    }
    if (status < 0xF0) {
      if (read_channel_message(status, token)) return true;
      if (!report(Fault::message_cut_short)) break;
    } else if (status == 0xFF) {
      const int type = next_byte();
      if (type == 0x2F) {
        bool unused = false;
        var_len(unused);
        ended_ = true;
        token.kind = Token::Kind::end_of_track;
        token.status = 0xFF;
        token.meta_type = 0x2F;
        return true;
      }
      if (read_meta(type, token)) return true;
      // read_meta() also returns false when its own report stopped the reading; testing stopped_
      // first avoids a second fault for the same event.
      if (chunks_.stopped_ || !report(Fault::message_cut_short)) break;
    } else if (status == 0xF0 || status == 0xF7) {
      bool long_length = false;
      const long length = var_len(long_length);
      if (length < 0) break;
      if (long_length && !report(Fault::long_var_len)) break;
      token.kind = Token::Kind::sysex;
      token.status = static_cast<std::uint8_t>(status);
      token.length = static_cast<std::uint32_t>(length);
      if (skip(static_cast<std::size_t>(length)) < static_cast<std::size_t>(length) &&
          !report(Fault::message_cut_short))
        break;
      return true;
    } else {
      if (!report(Fault::system_message)) break;
      // The data bytes are dropped too, or they would be taken for the next delta time: two after
      // F2, one after F1 or F3. The message's own delta stays in tick_.
      const int data_count = status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
      skip(static_cast<std::size_t>(data_count));
    }
  }
  done_ = true;
  return false;
}

void TrackTokenizer::finish() {
  if (chunks_.stopped_) return;
  if (ended_ && bytes_.left() != 0 && chunks_.framing_ == Framing::fixed) {
    // The next chunk starts where the claimed length ends.
    std::uint8_t last = 0;
    if (!report(Fault::bytes_after_end_of_track, bytes_.skip(bytes_.left(), &last))) return;
  } else if (ended_ && bytes_.left() != 0) {
    // Bytes after the end of track inside the claimed length: the next chunk
    // may start among them when the length claims too much.
    const std::uint32_t rest = bytes_.left();
    // `rest` is taken before the scan, which lowers left(). `scanned` counts the bytes really
    // there, fewer than `rest` if the file ends first.
    std::uint64_t scanned = 0;
    if (scan_for(
            track_tag, 0, [this] { return next_byte(); }, scanned)) {
      if (!report(Fault::length_claims_more, rest)) return;
      chunks_.next_is_track_ = true;
    } else if (!report(Fault::bytes_after_end_of_track, scanned)) {
      return;
    }
  }
  // Tested after the skipping above, which can itself reach the end of the file. A cut track is
  // not also reported as no_end_of_track.
  if (bytes_.cut_short()) {
    if (!report(Fault::track_cut_short)) return;
  } else if (!ended_ && !report(Fault::no_end_of_track)) {
    return;
  }
  // For a claim of 10 with 4 bytes read beyond it, the count is 14.
  if (bytes_.past_claim()) report(Fault::length_claims_less, bytes_.consumed());
}

}  // namespace fretwright::midi
