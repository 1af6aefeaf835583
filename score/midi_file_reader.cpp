/*
 * Reads a Standard MIDI File into a Score, going on past damage inside tracks and noting it as
 * warnings; a source that cannot be opened, a missing or cut header and a file without a track are
 * failures. MidiFileReader takes the header, then each chunk: the tokens of a track go to
 * ChannelMessages for notes and programs, or to read_meta for texts and the tempo, meter and key
 * maps. What needs the whole file waits for the end, when finish_maps orders the maps and
 * assign_programs picks each channel's program. Tokenizer faults come back through FaultWarnings.
 */
#include "score/midi_file_reader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "midi/byte_source.h"
#include "midi/smf_tokenizer.h"
#include "score/onset_order.h"

namespace fretwright::score {

namespace {

using midi::ByteSource;

// More warnings than this say nothing new; the rest are counted.
constexpr std::size_t max_warnings = 64;
// Stored bytes of one text event; longer texts are cut (a title, a lyric).
constexpr std::size_t max_text_bytes = 4096;
// Track chunks kept even when they hold nothing; past it only tracks with
// notes or texts are kept, so millions of empty chunks stay small.
constexpr int max_empty_tracks = 1 << 16;

// Keeps the first 64 warnings in the score's own list and only counts the rest. finish() adds that
// count as one line more, so it must come after the last add().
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

std::string track_label(int index) { return "track " + std::to_string(index + 1); }

// The faults the tokenizer meets, as warnings: framing and track ends at
// once, the faults inside a track counted into its TrackFaults. Reading
// always goes on.
class FaultWarnings : public midi::FaultReport {
 public:
  explicit FaultWarnings(Warnings& warnings) : warnings_(warnings) {}

  // Points the counters at the caller's struct, which must stay alive while the track is read:
  // report() writes through the pointer for faults inside a track.
  void start_track(int index, TrackFaults& faults) {
    label_ = track_label(index);
    track_faults_ = &faults;
  }
  bool report(midi::Fault fault, std::uint64_t count) override;

 private:
  Warnings& warnings_;
  std::string label_;
  TrackFaults* track_faults_ = nullptr;
};

// A fault counted into the track's struct adds one per call, whatever `count` is. report_counts
// turns the totals into warnings once the track is done, so a badly damaged track yields a few
// lines, not thousands.
bool FaultWarnings::report(midi::Fault fault, std::uint64_t count) {
  using midi::Fault;
  const std::string n = std::to_string(count);
  switch (fault) {
    case Fault::bytes_before_header: warnings_.add(n + " bytes before the MThd header skipped"); break;
    case Fault::stray_bytes_at_end: warnings_.add("the file ends with " + n + " stray bytes"); break;
    case Fault::bytes_not_chunk: warnings_.add(n + " bytes that are no chunk skipped"); break;
    case Fault::bytes_not_chunk_at_end:
      warnings_.add(n + " bytes that are no chunk at the end of the file skipped");
      break;
    case Fault::chunk_header_cut: warnings_.add("the file ends inside a chunk header"); break;
    case Fault::data_without_status: ++track_faults_->data_without_status; break;
    case Fault::message_cut_short: ++track_faults_->cut_messages; break;
    case Fault::long_var_len: ++track_faults_->long_delta_times; break;
    case Fault::system_message: ++track_faults_->system_messages; break;
    case Fault::length_claims_more:
      warnings_.add(label_ + ": chunk length claims " + n +
                    " bytes more than its events; the next track starts after its end of track");
      break;
    case Fault::bytes_after_end_of_track:
      warnings_.add(label_ + ": " + n + " bytes after the end of track skipped");
      break;
    case Fault::track_cut_short: warnings_.add(label_ + ": the file is cut short inside this track"); break;
    case Fault::no_end_of_track: warnings_.add(label_ + ": no end of track"); break;
    case Fault::length_claims_less:
      warnings_.add(label_ + ": chunk length shorter than its events (" + n + " bytes read)");
      break;
  }
  return true;
}

void report_counts(Warnings& warnings, const std::string& label, const TrackFaults& faults) {
  const auto report = [&](long count, const char* one, const char* many) {
    if (count != 0) warnings.add(label + ": " + std::to_string(count) + " " + (count == 1 ? one : many));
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
}

// The notes and programs of one track's channel messages: each note-on
// pairs with the next note-off (or note-on) of its channel and pitch.
class ChannelMessages {
 public:
  explicit ChannelMessages(Track& track) : track_(track) {
    // -1 means none, since 0 is a real note index, program number and onset.
    sounding_.fill(-1);
    program_.fill(-1);
    own_.at_first.fill(-1);
    own_.after.fill(-1);
    own_.first_onset.fill(-1);
  }

  // A program change is also handed to `changes`, the file's changes of each channel.
  void read(const midi::Token& token, std::array<std::vector<ProgramChange>, 16>& changes);
  // Ends every note still sounding at `tick`; how many there were.
  long end_all(Tick tick);
  const OwnPrograms& own_programs() const { return own_; }

 private:
  // The slot must hold a note; callers test that first. A note ended on its own onset tick still
  // gets length 1.
  void end_note(int slot, Tick tick) {
    Note& note = track_.notes[static_cast<std::size_t>(sounding_[slot])];
    note.duration = std::max<Tick>(1, tick - note.onset);
    sounding_[slot] = -1;
    --sounding_count_;
  }

  Track& track_;
  // Index into track_.notes of the sounding note of each channel and pitch.
  std::array<std::int32_t, 16 * 128> sounding_;
  long sounding_count_ = 0;
  std::array<std::int16_t, 16> program_;
  OwnPrograms own_;
};

// Builds notes in two steps: a note-on appends one with duration 0 and remembers its index, and
// the event that ends it fills the duration in. Messages other than notes and program changes are
// passed over.
void ChannelMessages::read(const midi::Token& token, std::array<std::vector<ProgramChange>, 16>& changes) {
  const int kind = token.status & 0xF0;
  const int channel = token.status & 0x0F;
  const Tick tick = token.tick;
  // One slot for each channel and pitch: channel 9, pitch 36 is 9 * 128 + 36 = 1188.
  const int slot = channel * 128 + token.data[0];
  // A note-on with velocity 0 is a note-off by MIDI convention and falls to the next branch.
  if (kind == 0x90 && token.data[1] != 0) {
    // Fixes the program in force at the channel's first note; later changes no longer alter it.
    if (own_.first_onset[channel] < 0) {
      own_.first_onset[channel] = tick;
      own_.at_first[channel] = program_[channel];
    }
    // The same pitch struck again ends the earlier note: on at 0 and again at 480, with no off
    // between, gives the first a duration of 480.
    if (sounding_[slot] >= 0) end_note(slot, tick);
    sounding_[slot] = static_cast<std::int32_t>(track_.notes.size());
    ++sounding_count_;
    track_.notes.push_back({tick, 0, token.data[0], token.data[1], static_cast<std::uint8_t>(channel)});
  } else if (kind == 0x80 || kind == 0x90) {
    if (sounding_[slot] >= 0) end_note(slot, tick);
  } else if (kind == 0xC0) {
    changes[channel].push_back({tick, token.data[0]});
    program_[channel] = token.data[0];
    // Strictly later ticks only: a change on the first note's own tick is left to assign_programs,
    // which searches `changes` up to and including the onset.
    if (own_.first_onset[channel] >= 0 && own_.first_onset[channel] < tick && own_.after[channel] < 0)
      own_.after[channel] = token.data[0];
  }
}

long ChannelMessages::end_all(Tick tick) {
  const long count = sounding_count_;
  if (count != 0) {
    for (int slot = 0; slot < 16 * 128; ++slot)
      if (sounding_[slot] >= 0) end_note(slot, tick);
  }
  return count;
}

// `bytes` must hold at least `count` bytes, and no more than four fit the result. The cast matters
// where char is signed: 0xA1 would otherwise set all the higher bits. 07 A1 20 gives 500000.
std::uint32_t big_endian(std::string_view bytes, std::size_t count) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < count; ++i) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
  return value;
}

class MidiFileReader {
 public:
  MidiFileReader(ByteSource& source, const std::string& name, Score& score)
      : name_(name), score_(score), warnings_(score.warnings), faults_(warnings_), chunks_(source, faults_) {}

  Status read();

 private:
  Status read_header();
  void read_track(std::uint32_t claimed, int index);
  void read_meta(const midi::Token& token, Track& track, TrackFaults& faults);
  void finish_maps();
  void assign_programs();

  const std::string& name_;
  Score& score_;
  // Members are built in the order declared: faults_ takes a reference to warnings_, and chunks_
  // is given faults_, so this order must stay.
  Warnings warnings_;
  FaultWarnings faults_;
  midi::ChunkReader chunks_;
  int claimed_tracks_ = 0;
  bool smpte_ = false;
  long unknown_chunks_ = 0;
  std::array<std::vector<ProgramChange>, 16> program_changes_;  // per channel, from every track
  std::vector<OwnPrograms> own_programs_;                       // per kept track
};

Status MidiFileReader::read_header() {
  midi::Header header;
  switch (chunks_.read_header(header)) {
    case midi::HeaderResult::read: break;
    case midi::HeaderResult::empty_file: return Status::failure(name_ + ": the file is empty");
    case midi::HeaderResult::no_header: return Status::failure(name_ + ": not a Standard MIDI File (no MThd header)");
    case midi::HeaderResult::header_cut: return Status::failure(name_ + ": the file ends inside its MThd header");
  }
  if (header.length < 6) warnings_.add("MThd header length " + std::to_string(header.length) + " (6 expected)");
  const int format = header.format;
  claimed_tracks_ = header.tracks;
  const std::uint16_t division = header.division;
  score_.format = format;
  if (format > 2) {
    warnings_.add("format " + std::to_string(format) + " read as format 1");
    score_.format = 1;
  }
  if (division & 0x8000) {
    // Frames a second (the high byte, negative) times ticks a frame: ticks a
    // second, which at 120 beats a minute are twice the ticks a quarter.
    const int frames = -static_cast<std::int8_t>(division >> 8);
    // 29 stands for the drop-frame rate of 29.97 frames a second, so it is counted as 30.
    const int frames_rounded = frames == 29 ? 30 : frames;
    const int ticks_per_frame = division & 0xFF;
    // Makes read_meta leave tempos out: ticks already measure real time, and the division below is
    // worked out for 120 bpm.
    smpte_ = true;
    // 25 frames of 40 ticks are 1000 ticks a second, so 500 a quarter. The floor of 1 covers 0
    // ticks a frame.
    score_.division = std::max(1, frames_rounded * ticks_per_frame / 2);
    warnings_.add("SMPTE division (" + std::to_string(frames) + " frames, " + std::to_string(ticks_per_frame) +
                  " ticks a frame) read as " + std::to_string(score_.division) + " ticks a quarter at 120 bpm");
  } else if (division == 0) {
    score_.division = 480;
    warnings_.add("division 0 read as 480 ticks a quarter");
  } else {
    score_.division = division;
  }
  return {};
}

// Appends map entries in the order read; finish_maps sorts them and drops duplicates once every
// track is in. Malformed tempo, meter and key events are counted and left out.
void MidiFileReader::read_meta(const midi::Token& token, Track& track, TrackFaults& faults) {
  const std::string_view data = token.bytes;
  const Tick tick = token.tick;
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
  switch (token.meta_type) {
    case 0x01:
    case 0x02:
    case 0x05:
    case 0x06:
    case 0x07: {
      // Indexed by meta type; entries 0, 3 and 4 only fill the gaps, as the cases above let in 1,
      // 2, 5, 6 and 7.
      static constexpr TextEvent::Kind kinds[] = {
          TextEvent::Kind::text, TextEvent::Kind::text,  TextEvent::Kind::copyright, TextEvent::Kind::text,
          TextEvent::Kind::text, TextEvent::Kind::lyric, TextEvent::Kind::marker,    TextEvent::Kind::cue};
      if (!data.empty()) track.texts.push_back({tick, kinds[token.meta_type], std::string(data)});
      break;
    }
    case 0x03:
      if (track.name.empty()) track.name = std::string(data);
      break;
    case 0x51:
      if (data.size() >= 3 && big_endian(data, 3) != 0) {
        if (!smpte_) score_.tempo_map.push_back({tick, big_endian(data, 3)});
      } else {
        ++faults.bad_tempos;
      }
      break;
    case 0x58:
      // The second byte is a power of two: 06 03 is 6/8, as 1 << 3 = 8. The bound of 6 allows
      // denominators up to 64.
      if (data.size() >= 2 && byte(0) != 0 && byte(1) <= 6) {
        score_.meter_map.push_back({tick, byte(0), 1 << byte(1)});
      } else {
        ++faults.bad_meters;
      }
      break;
    case 0x59:
      // The first byte is signed, with flats below zero: 0xFD is -3, three flats. The second is 0
      // for major and 1 for minor.
      if (data.size() >= 2 && static_cast<std::int8_t>(byte(0)) >= -7 && static_cast<std::int8_t>(byte(0)) <= 7 &&
          byte(1) <= 1) {
        score_.key_map.push_back({tick, static_cast<std::int8_t>(byte(0)), byte(1) == 1});
      } else {
        ++faults.bad_keys;
      }
      break;
    default: break;
  }
}

void MidiFileReader::read_track(std::uint32_t claimed, int index) {
  Track track;
  track.index = index;
  TrackFaults faults;
  // Done before the tokenizer exists, so that the faults of this track land in `faults` and carry
  // its label.
  faults_.start_track(index, faults);
  ChannelMessages channels(track);
  midi::TrackTokenizer tokenizer(chunks_, claimed, max_text_bytes);
  for (midi::Token token; tokenizer.next(token);) {
    if (token.kind == midi::Token::Kind::channel) {
      channels.read(token, program_changes_);
    } else if (token.kind == midi::Token::Kind::meta) {
      read_meta(token, track, faults);
    }
  }
  tokenizer.finish();
  // Must precede the sort: ChannelMessages holds indexes into track.notes, which sorting would
  // make point at other notes.
  faults.notes_never_ended = channels.end_all(tokenizer.tick());
  report_counts(warnings_, track_label(index), faults);

  sort_by_onset_then(track.notes.begin(), track.notes.end(),
                     [](const Note& a, const Note& b) { return a.pitch < b.pitch; });
  track.notes.shrink_to_fit();
  const bool empty = track.notes.empty() && track.name.empty() && track.texts.empty();
  if (!empty || index < max_empty_tracks) {
    // Pushed together, so own_programs_[t] belongs to score_.tracks[t] even after an empty track
    // was left out; the track's `index` keeps its place in the file.
    score_.tracks.push_back(std::move(track));
    own_programs_.push_back(channels.own_programs());
  }
}

void MidiFileReader::finish_maps() {
  const auto by_tick = [](const auto& a, const auto& b) { return a.tick < b.tick; };
  // The last change at a tick wins.
  const auto keep_last = [](auto& map) {
    // Compacts in place and needs equal ticks side by side: entries at 0, 0 and 960 become the
    // second one at 0 and the one at 960.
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
  // Stable, because entries come in track after track: of two at one tick the one read last stays
  // last, and keep_last picks it.
  std::stable_sort(score_.tempo_map.begin(), score_.tempo_map.end(), by_tick);
  std::stable_sort(score_.meter_map.begin(), score_.meter_map.end(), by_tick);
  std::stable_sort(score_.key_map.begin(), score_.key_map.end(), by_tick);
  keep_last(score_.tempo_map);
  keep_last(score_.meter_map);
  keep_last(score_.key_map);
  // Gives the tempo and meter maps an entry at tick 0. key_map gets none, so it stays empty when
  // the file has no valid key signature.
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
        // Steps past the changes up to and including the onset, so the one before `later` is in
        // force: with changes at 0 and 960 and a first note at 480, that is the one at 0.
        const auto later = std::upper_bound(changes.begin(), changes.end(), onset,
                                            [](Tick tick, const ProgramChange& change) { return tick < change.tick; });
        if (later != changes.begin()) program = std::prev(later)->program;
      }
      if (program < 0) program = own.after[channel];
      // Still -1 when the channel has no change up to the onset and none later in the track
      // itself.
      score_.tracks[t].programs[channel] = program;
    }
  }
}

// The header comes first because read_meta depends on smpte_; maps and programs come last because
// a later track may still add to them.
Status MidiFileReader::read() {
  if (Status header = read_header(); !header) return header;
  int index = 0;
  bool file_ends_early = false;
  for (midi::ChunkHeader chunk; chunks_.next_chunk(chunk);) {
    if (!chunk.is_track()) {
      const std::uint64_t skipped = chunks_.skip_body(chunk.length);
      warnings_.add("unknown chunk \"" + std::string(chunk.id, 4) + "\" skipped");
      ++unknown_chunks_;
      if (skipped < chunk.length) {
        file_ends_early = true;
        break;
      }
      continue;
    }
    // Stops before index++ could overflow; track_label's index + 1 still fits an int as well.
    if (index == 0x7FFFFFFF) break;
    read_track(chunk.length, index++);
  }
  if (file_ends_early) warnings_.add("the file is cut short inside an unknown chunk");
  if (index == 0) {
    std::string message = name_ + ": holds no track (no MTrk chunk";
    if (unknown_chunks_ != 0)
      message += "; " + std::to_string(unknown_chunks_) +
                 (unknown_chunks_ == 1 ? " unknown chunk skipped" : " unknown chunks skipped");
    return Status::failure(message + ")");
  }
  if (index != claimed_tracks_)
    warnings_.add("the header claims " + std::to_string(claimed_tracks_) + " tracks, the file holds " +
                  std::to_string(index));
  if (score_.format == 0 && index > 1) warnings_.add("format 0 with more than one track");
  finish_maps();
  assign_programs();
  warnings_.finish();
  return {};
}

}  // namespace

// Empties the score before the reader takes references to it and its warnings. After a failure the
// score may still hold the warnings gathered so far.
Status read_midi(ByteSource& source, const std::string& name, Score& score) {
  score = Score{};
  MidiFileReader reader(source, name, score);
  return reader.read();
}

Status read_midi_file(const std::string& path, Score& score) {
  ByteSource source;
  if (!source.open(path.c_str())) {
    score = Score{};
    return Status::failure(path + ": cannot open: " + std::strerror(errno));
  }
  return read_midi(source, path, score);
}

Status read_midi_bytes(std::span<const std::uint8_t> bytes, const std::string& name, Score& score) {
  ByteSource source;
  source.open_memory(bytes);
  return read_midi(source, name, score);
}

}  // namespace fretwright::score
