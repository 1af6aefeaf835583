#include "midi_file_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "byte_source.h"
#include "onset_order.h"

namespace fretwright::score {

namespace {

// More warnings than this say nothing new; the rest are counted.
constexpr std::size_t max_warnings = 64;
// Stored bytes of one text event; longer texts are cut (a title, a lyric).
constexpr std::size_t max_text_bytes = 4096;
// Track chunks kept even when they hold nothing; past it only tracks with
// notes or texts are kept, so millions of empty chunks stay small.
constexpr int max_empty_tracks = 1 << 16;

bool is_chunk_id_byte(int b) { return b >= 0x20 && b < 0x7F; }

class Warnings {
 public:
  explicit Warnings(std::vector<std::string>& list) : list_(list) {}
  void add(std::string text) {
    if (list_.size() < max_warnings) {
      list_.push_back(std::move(text));
    } else {
      ++dropped_;
    }
  }
  void finish() {
    if (dropped_ != 0) list_.push_back(std::to_string(dropped_) + " more warnings left out");
  }

 private:
  std::vector<std::string>& list_;
  long dropped_ = 0;
};

struct ProgramChange {
  Tick tick;
  std::uint8_t program;
};

// What a track's own program changes say of each channel's first note.
struct OwnPrograms {
  std::array<std::int16_t, 16> at_first;  // in force at the first note, -1 for none
  std::array<std::int16_t, 16> after;     // the first one after it, -1 for none
  std::array<Tick, 16> first_onset;       // -1 for a channel without notes
};

// Counts of what one track chunk got wrong, reported once per track.
struct TrackFaults {
  long data_without_status = 0;
  long cut_messages = 0;
  long long_delta_times = 0;
  long system_messages = 0;
  long notes_never_ended = 0;
  long bad_tempos = 0;
  long bad_meters = 0;
  long bad_keys = 0;
};

// Reads the bytes of one track chunk. `left` is what the chunk's length
// claims; once it is spent, bytes are read only while the track plainly
// goes on (see next()).
class TrackReader {
 public:
  TrackReader(ByteSource& source, std::uint32_t claimed) : source_(source), left_(claimed) {}

  int next() {
    if (left_ == 0 && !overrun_) return -1;
    int b = source_.next();
    if (b < 0) {
      cut_short_ = true;
      return -1;
    }
    if (left_ != 0) --left_;
    ++consumed_;
    return b;
  }
  void push_back(int b) {
    source_.push_back(static_cast<std::uint8_t>(b));
    ++left_;
    --consumed_;
  }
  // The claimed length is spent without an end of track: when the next byte
  // cannot start a chunk id, the length was too short and the events go on.
  bool continues_past_claim() {
    int b = source_.next();
    if (b < 0) return false;
    source_.push_back(static_cast<std::uint8_t>(b));
    if (b == 'M') return false;
    overrun_ = true;
    return true;
  }
  // Variable-length quantity of at most four bytes; -1 at the end of data.
  long var_len(bool& too_long) {
    long value = 0;
    for (int i = 0; i < 4; ++i) {
      int b = next();
      if (b < 0) return -1;
      value = (value << 7) | (b & 0x7F);
      if ((b & 0x80) == 0) return value;
    }
    too_long = true;
    return value;
  }
  std::size_t skip(std::size_t count) {
    std::size_t done = 0;
    while (done < count && next() >= 0) ++done;
    return done;
  }
  std::uint32_t left() const { return left_; }
  bool cut_short() const { return cut_short_; }
  bool overran() const { return overrun_; }
  std::uint64_t consumed() const { return consumed_; }

 private:
  ByteSource& source_;
  std::uint32_t left_;
  bool overrun_ = false;
  bool cut_short_ = false;
  std::uint64_t consumed_ = 0;
};

class MidiFileReader {
 public:
  MidiFileReader(ByteSource& source, const std::string& name, Score& score)
      : source_(source), name_(name), score_(score), warnings_(score.warnings) {}

  bool read(std::string& message);

 private:
  bool read_header(std::string& message);
  bool find_header(std::uint8_t first[4]);
  // Reads the id and length of the next chunk; false at the end of the file.
  bool next_chunk(std::array<std::uint8_t, 4>& id, std::uint32_t& length);
  void read_track(std::uint32_t claimed, int index);
  void read_meta(TrackReader& reader, Track& track, Tick tick, TrackFaults& faults);
  void finish_maps();
  void assign_programs();
  std::string track_label(int index) const { return "track " + std::to_string(index + 1); }

  ByteSource& source_;
  const std::string& name_;
  Score& score_;
  Warnings warnings_;
  int claimed_tracks_ = 0;
  bool smpte_ = false;
  bool pending_track_ = false;
  long unknown_chunks_ = 0;  // "MTrk" of the next chunk already read
  std::array<std::vector<ProgramChange>, 16> program_changes_;  // per channel, from every track
  std::vector<OwnPrograms> own_programs_;                        // per kept track
};

std::uint32_t big_endian(const std::uint8_t* p, int count) {
  std::uint32_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | p[i];
  return value;
}

bool MidiFileReader::find_header(std::uint8_t first[4]) {
  // A RIFF (RMID) wrapper or junk in front: look for "MThd" further on.
  std::uint32_t window = big_endian(first, 4);
  const std::uint32_t wanted = big_endian(reinterpret_cast<const std::uint8_t*>("MThd"), 4);
  long skipped = 0;
  while (window != wanted) {
    int b = source_.next();
    if (b < 0) return false;
    window = (window << 8) | static_cast<std::uint32_t>(b);
    ++skipped;
  }
  warnings_.add(std::to_string(skipped) + " bytes before the MThd header skipped");
  return true;
}

bool MidiFileReader::read_header(std::string& message) {
  std::uint8_t id[4];
  const std::size_t got = source_.read_block(id, 4);
  if (got == 0) {
    message = name_ + ": the file is empty";
    return false;
  }
  if (got != 4 || (std::memcmp(id, "MThd", 4) != 0 && !find_header(id))) {
    message = name_ + ": not a Standard MIDI File (no MThd header)";
    return false;
  }
  std::uint8_t field[10];
  if (source_.read_block(field, sizeof field) != sizeof field) {
    message = name_ + ": the file ends inside its MThd header";
    return false;
  }
  const std::uint32_t length = big_endian(field, 4);
  if (length < 6) warnings_.add("MThd header length " + std::to_string(length) + " (6 expected)");
  if (length > 6) {
    std::uint8_t last = 0;
    source_.skip(length - 6, &last);
  }
  const int format = static_cast<int>(big_endian(field + 4, 2));
  claimed_tracks_ = static_cast<int>(big_endian(field + 6, 2));
  const std::uint16_t division = static_cast<std::uint16_t>(big_endian(field + 8, 2));
  score_.format = format;
  if (format > 2) {
    warnings_.add("format " + std::to_string(format) + " read as format 1");
    score_.format = 1;
  }
  if (division & 0x8000) {
    // Frames a second (the high byte, negative) times ticks a frame: ticks a
    // second, which at 120 beats a minute are twice the ticks a quarter.
    const int frames = -static_cast<std::int8_t>(division >> 8);
    const int frames_rounded = frames == 29 ? 30 : frames;
    const int ticks_per_frame = division & 0xFF;
    smpte_ = true;
    score_.division = std::max(1, frames_rounded * ticks_per_frame / 2);
    warnings_.add("SMPTE division (" + std::to_string(frames) + " frames, " + std::to_string(ticks_per_frame) +
                  " ticks a frame) read as " + std::to_string(score_.division) + " ticks a quarter at 120 bpm");
  } else if (division == 0) {
    score_.division = 480;
    warnings_.add("division 0 read as 480 ticks a quarter");
  } else {
    score_.division = division;
  }
  return true;
}

bool MidiFileReader::next_chunk(std::array<std::uint8_t, 4>& id, std::uint32_t& length) {
  std::uint8_t head[8];
  if (pending_track_) {
    pending_track_ = false;
    std::memcpy(head, "MTrk", 4);
  } else {
    const std::size_t got = source_.read_block(head, 4);
    if (got == 0) return false;
    if (got < 4) {
      warnings_.add("the file ends with " + std::to_string(got) + " stray bytes");
      return false;
    }
  }
  std::size_t got = 4;
  if (!std::all_of(head, head + 4, is_chunk_id_byte)) {
    // Not a chunk: a wrong length before it. Look for the next track.
    std::uint32_t window = big_endian(head, 4);
    const std::uint32_t wanted = big_endian(reinterpret_cast<const std::uint8_t*>("MTrk"), 4);
    long skipped = 0;
    while (window != wanted) {
      int b = source_.next();
      if (b < 0) {
        warnings_.add(std::to_string(skipped + 4) + " bytes that are no chunk at the end of the file skipped");
        return false;
      }
      window = (window << 8) | static_cast<std::uint32_t>(b);
      ++skipped;
    }
    warnings_.add(std::to_string(skipped) + " bytes that are no chunk skipped");
    std::memcpy(head, "MTrk", 4);
  }
  got = source_.read_block(head + 4, 4);
  std::memcpy(id.data(), head, 4);
  if (got < 4) {
    warnings_.add("the file ends inside a chunk header");
    length = 0;
    return std::memcmp(head, "MTrk", 4) == 0;
  }
  length = big_endian(head + 4, 4);
  return true;
}

void MidiFileReader::read_meta(TrackReader& reader, Track& track, Tick tick, TrackFaults& faults) {
  const int type = reader.next();
  bool too_long = false;
  const long length = type < 0 ? -1 : reader.var_len(too_long);
  if (length < 0) {
    ++faults.cut_messages;
    return;
  }
  if (too_long) ++faults.long_delta_times;
  std::string data;
  const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(length), max_text_bytes);
  for (std::size_t i = 0; i < keep; ++i) {
    int b = reader.next();
    if (b < 0) break;
    data.push_back(static_cast<char>(b));
  }
  if (data.size() == keep) reader.skip(static_cast<std::size_t>(length) - keep);
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
  switch (type) {
    case 0x01: case 0x02: case 0x05: case 0x06: case 0x07: {
      static constexpr TextEvent::Kind kinds[] = {TextEvent::Kind::text,  TextEvent::Kind::text,
                                                  TextEvent::Kind::copyright, TextEvent::Kind::text,
                                                  TextEvent::Kind::text,  TextEvent::Kind::lyric,
                                                  TextEvent::Kind::marker, TextEvent::Kind::cue};
      if (!data.empty()) track.texts.push_back({tick, kinds[type], std::move(data)});
      break;
    }
    case 0x03:
      if (track.name.empty()) track.name = std::move(data);
      break;
    case 0x51:
      if (data.size() >= 3 && big_endian(reinterpret_cast<const std::uint8_t*>(data.data()), 3) != 0) {
        if (!smpte_)
          score_.tempo_map.push_back(
              {tick, big_endian(reinterpret_cast<const std::uint8_t*>(data.data()), 3)});
      } else {
        ++faults.bad_tempos;
      }
      break;
    case 0x58:
      if (data.size() >= 2 && byte(0) != 0 && byte(1) <= 6) {
        score_.meter_map.push_back({tick, byte(0), 1 << byte(1)});
      } else {
        ++faults.bad_meters;
      }
      break;
    case 0x59:
      if (data.size() >= 2 && static_cast<std::int8_t>(byte(0)) >= -7 && static_cast<std::int8_t>(byte(0)) <= 7 &&
          byte(1) <= 1) {
        score_.key_map.push_back({tick, static_cast<std::int8_t>(byte(0)), byte(1) == 1});
      } else {
        ++faults.bad_keys;
      }
      break;
    default:
      break;
  }
}

void MidiFileReader::read_track(std::uint32_t claimed, int index) {
  TrackReader reader(source_, claimed);
  Track track;
  track.index = index;
  TrackFaults faults;
  // Index into track.notes of the sounding note of each channel and pitch.
  std::array<std::int32_t, 16 * 128> sounding;
  sounding.fill(-1);
  long sounding_count = 0;
  const auto end_note = [&](int slot, Tick tick) {
    Note& note = track.notes[static_cast<std::size_t>(sounding[slot])];
    note.duration = std::max<Tick>(1, tick - note.onset);
    sounding[slot] = -1;
    --sounding_count;
  };

  Tick tick = 0;
  int running_status = 0;
  bool ended = false;
  std::array<std::int16_t, 16> program{};
  program.fill(-1);
  OwnPrograms own;
  own.at_first.fill(-1);
  own.after.fill(-1);
  own.first_onset.fill(-1);
  while (!ended) {
    bool too_long = false;
    long delta = reader.var_len(too_long);
    if (delta < 0) {
      if (reader.cut_short() || !reader.continues_past_claim()) break;
      continue;
    }
    if (too_long) ++faults.long_delta_times;
    tick += delta;
    int status = reader.next();
    if (status < 0) break;
    if (status < 0x80 && running_status == 0) {
      // Data with no status to run on: resynchronise at the next status.
      ++faults.data_without_status;
      do {
        status = reader.next();
      } while (status >= 0 && status < 0x80);
      if (status < 0) break;
    }
    if (status < 0x80) {
      reader.push_back(status);
      status = running_status;
    } else if (status < 0xF0) {
      running_status = status;
    }
    if (status < 0xF0) {
      const int kind = status & 0xF0;
      const int channel = status & 0x0F;
      const int data_count = (kind == 0xC0 || kind == 0xD0) ? 1 : 2;
      int data[2] = {0, 0};
      bool cut = false;
      for (int i = 0; i < data_count; ++i) {
        int b = reader.next();
        if (b < 0 || b >= 0x80) {
          if (b >= 0x80) reader.push_back(b);
          cut = true;
          break;
        }
        data[i] = b;
      }
      if (cut) {
        ++faults.cut_messages;
        continue;
      }
      const int slot = channel * 128 + data[0];
      if (kind == 0x90 && data[1] != 0) {
        if (own.first_onset[channel] < 0) {
          own.first_onset[channel] = tick;
          own.at_first[channel] = program[channel];
        }
        if (sounding[slot] >= 0) end_note(slot, tick);
        sounding[slot] = static_cast<std::int32_t>(track.notes.size());
        ++sounding_count;
        track.notes.push_back({tick, 0, static_cast<std::uint8_t>(data[0]), static_cast<std::uint8_t>(data[1]),
                               static_cast<std::uint8_t>(channel)});
      } else if (kind == 0x80 || kind == 0x90) {
        if (sounding[slot] >= 0) end_note(slot, tick);
      } else if (kind == 0xC0) {
        program_changes_[channel].push_back({tick, static_cast<std::uint8_t>(data[0])});
        program[channel] = static_cast<std::int16_t>(data[0]);
        if (own.first_onset[channel] >= 0 && own.first_onset[channel] < tick && own.after[channel] < 0)
          own.after[channel] = static_cast<std::int16_t>(data[0]);
      }
    } else if (status == 0xFF) {
      const int type = reader.next();
      if (type == 0x2F) {
        bool unused = false;
        reader.var_len(unused);
        ended = true;
        break;
      }
      if (type >= 0) reader.push_back(type);
      read_meta(reader, track, tick, faults);
    } else if (status == 0xF0 || status == 0xF7) {
      const long length = reader.var_len(too_long);
      if (length < 0) break;
      if (reader.skip(static_cast<std::size_t>(length)) < static_cast<std::size_t>(length)) ++faults.cut_messages;
    } else {
      // System common or real-time bytes have no place in a file.
      ++faults.system_messages;
      const int data_count = status == 0xF2 ? 2 : (status == 0xF1 || status == 0xF3) ? 1 : 0;
      reader.skip(static_cast<std::size_t>(data_count));
    }
  }

  const std::string label = track_label(index);
  if (ended && reader.left() != 0) {
    // Bytes after the end of track inside the claimed length: the next chunk
    // may start among them when the length claims too much.
    std::uint32_t window = 0;
    std::uint32_t scanned = 0;
    const std::uint32_t wanted = big_endian(reinterpret_cast<const std::uint8_t*>("MTrk"), 4);
    const std::uint32_t rest = reader.left();
    bool found = false;
    for (int b; (b = reader.next()) >= 0;) {
      window = (window << 8) | static_cast<std::uint32_t>(b);
      if (++scanned >= 4 && window == wanted) {
        found = true;
        break;
      }
    }
    if (found) {
      warnings_.add(label + ": chunk length claims " + std::to_string(rest) +
                    " bytes more than its events; the next track starts after its end of track");
      pending_track_ = true;
    } else {
      warnings_.add(label + ": " + std::to_string(scanned) + " bytes after the end of track skipped");
    }
  }
  if (reader.cut_short()) warnings_.add(label + ": the file is cut short inside this track");
  else if (!ended) warnings_.add(label + ": no end of track");
  if (reader.overran())
    warnings_.add(label + ": chunk length shorter than its events (" + std::to_string(reader.consumed()) +
                  " bytes read)");
  if (sounding_count != 0) {
    faults.notes_never_ended = sounding_count;
    for (int slot = 0; slot < 16 * 128; ++slot)
      if (sounding[slot] >= 0) end_note(slot, tick);
  }
  const auto report = [&](long count, const char* one, const char* many) {
    if (count != 0) warnings_.add(label + ": " + std::to_string(count) + " " + (count == 1 ? one : many));
  };
  report(faults.data_without_status, "run of data bytes without a status skipped",
         "runs of data bytes without a status skipped");
  report(faults.cut_messages, "message cut short", "messages cut short");
  report(faults.long_delta_times, "over-long variable-length value", "over-long variable-length values");
  report(faults.system_messages, "system message that has no place in a file skipped",
         "system messages that have no place in a file skipped");
  report(faults.notes_never_ended, "note never ended; it ends with the track",
         "notes never ended; they end with the track");
  report(faults.bad_tempos, "malformed tempo ignored", "malformed tempos ignored");
  report(faults.bad_meters, "malformed time signature ignored", "malformed time signatures ignored");
  report(faults.bad_keys, "malformed key signature ignored", "malformed key signatures ignored");

  sort_by_onset_then(track.notes.begin(), track.notes.end(),
                     [](const Note& a, const Note& b) { return a.pitch < b.pitch; });
  track.notes.shrink_to_fit();
  const bool empty = track.notes.empty() && track.name.empty() && track.texts.empty();
  if (!empty || index < max_empty_tracks) {
    score_.tracks.push_back(std::move(track));
    own_programs_.push_back(own);
  }
}

void MidiFileReader::finish_maps() {
  const auto by_tick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
  // The last change at a tick wins.
  const auto keep_last = [](auto& map) {
    std::size_t out = 0;
    for (std::size_t i = 0; i < map.size(); ++i) {
      if (out != 0 && map[out - 1].tick == map[i].tick) {
        map[out - 1] = map[i];
      } else {
        map[out++] = map[i];
      }
    }
    map.resize(out);
  };
  std::stable_sort(score_.tempo_map.begin(), score_.tempo_map.end(), by_tick);
  std::stable_sort(score_.meter_map.begin(), score_.meter_map.end(), by_tick);
  std::stable_sort(score_.key_map.begin(), score_.key_map.end(), by_tick);
  keep_last(score_.tempo_map);
  keep_last(score_.meter_map);
  keep_last(score_.key_map);
  if (score_.tempo_map.empty() || score_.tempo_map.front().tick != 0)
    score_.tempo_map.insert(score_.tempo_map.begin(), TempoChange{});
  if (score_.meter_map.empty() || score_.meter_map.front().tick != 0)
    score_.meter_map.insert(score_.meter_map.begin(), MeterChange{});
}

void MidiFileReader::assign_programs() {
  // A track's own program change counts first, then one from any track (a
  // format 1 file often sets every channel's program in its first track),
  // then the track's first one after its first note.
  for (auto& changes : program_changes_)
    std::stable_sort(changes.begin(), changes.end(),
                     [](const ProgramChange& a, const ProgramChange& b) { return a.tick < b.tick; });
  for (std::size_t t = 0; t < score_.tracks.size(); ++t) {
    const OwnPrograms& own = own_programs_[t];
    for (std::size_t channel = 0; channel < 16; ++channel) {
      const Tick onset = own.first_onset[channel];
      if (onset < 0) continue;
      int program = own.at_first[channel];
      if (program < 0) {
        const auto& changes = program_changes_[channel];
        const auto later = std::upper_bound(changes.begin(), changes.end(), onset,
                                            [](Tick tick, const ProgramChange& change) { return tick < change.tick; });
        if (later != changes.begin()) program = std::prev(later)->program;
      }
      if (program < 0) program = own.after[channel];
      score_.tracks[t].programs[channel] = program;
    }
  }
}

bool MidiFileReader::read(std::string& message) {
  if (!read_header(message)) return false;
  int index = 0;
  std::array<std::uint8_t, 4> id;
  std::uint32_t length = 0;
  bool file_ends_early = false;
  while (next_chunk(id, length)) {
    if (std::memcmp(id.data(), "MTrk", 4) != 0) {
      std::string shown(id.begin(), id.end());
      std::uint8_t last = 0;
      const std::size_t skipped = source_.skip(length, &last);
      warnings_.add("unknown chunk \"" + shown + "\" skipped");
      ++unknown_chunks_;
      if (skipped < length) {
        file_ends_early = true;
        break;
      }
      continue;
    }
    if (index == 0x7FFFFFFF) break;
    read_track(length, index++);
  }
  if (file_ends_early) warnings_.add("the file is cut short inside an unknown chunk");
  if (index == 0) {
    message = name_ + ": holds no track (no MTrk chunk";
    if (unknown_chunks_ != 0) message += "; " + std::to_string(unknown_chunks_) +
                                         (unknown_chunks_ == 1 ? " unknown chunk skipped" : " unknown chunks skipped");
    message += ")";
    return false;
  }
  if (index != claimed_tracks_)
    warnings_.add("the header claims " + std::to_string(claimed_tracks_) + " tracks, the file holds " +
                  std::to_string(index));
  if (score_.format == 0 && index > 1) warnings_.add("format 0 with more than one track");
  finish_maps();
  assign_programs();
  warnings_.finish();
  return true;
}

}  // namespace

bool read_midi(ByteSource& source, const std::string& name, Score& score, std::string& message) {
  score = Score{};
  message.clear();
  MidiFileReader reader(source, name, score);
  return reader.read(message);
}

bool read_midi_file(const std::string& path, Score& score, std::string& message) {
  ByteSource source;
  if (!source.open(path.c_str())) {
    message = path + ": cannot open: " + std::strerror(errno);
    score = Score{};
    return false;
  }
  return read_midi(source, path, score, message);
}

bool read_midi_bytes(std::span<const std::uint8_t> bytes, const std::string& name, Score& score,
                     std::string& message) {
  ByteSource source;
  source.open_memory(bytes);
  return read_midi(source, name, score, message);
}

}  // namespace fretwright::score
