/*
 * Builds MIDI files byte by byte, reads them back and compares the tokens, ticks and faults with
 * what was put in. A ByteSource supplies the bytes, a ChunkReader finds the header and chunks in
 * it, and a TrackTokenizer takes events out of one chunk through that reader, so all of them move
 * the same position and a chunk has to be used up before the next is asked for. Faults go to a
 * report whose answer decides whether reading goes on. The last tests turn to fixed framing and to
 * the two lowest layers on their own.
 */
#include "midi/smf_tokenizer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/midi_builder.h"

namespace fretwright::midi {
namespace {

using namespace fretwright::testing;

// Records every fault; stops the reading at the first when strict.
class RecordedFaults : public FaultReport {
 public:
  explicit RecordedFaults(bool strict = false) : strict_(strict) {}
  // The result tells the reader whether to go on: true continues after the fault, false stops. The
  // fault is stored first, so the one that stops a strict reading is recorded too.
  bool report(Fault fault, std::uint64_t count) override {
    faults.emplace_back(fault, count);
    return !strict_;
  }
  std::vector<std::pair<Fault, std::uint64_t>> faults;

 private:
  bool strict_;
};

// Turns a token into one line of text, so that whole tracks compare as vectors of strings and a
// failed check prints readable events. The tick comes last, after the "@".
std::string describe(const Token& token) {
  const std::string at = " @" + std::to_string(token.tick);
  char bytes[16];
  switch (token.kind) {
    case Token::Kind::channel:
      // A message with one data byte shows 0 as its second: program 25 on status C2 reads "C2 25
      // 0".
      std::snprintf(bytes, sizeof bytes, "%02X %d %d", token.status, token.data[0], token.data[1]);
      return bytes + at;
    case Token::Kind::meta:
      std::snprintf(bytes, sizeof bytes, "meta %02X ", token.meta_type);
      // The length is the one the event claims, while the quoted bytes may be fewer, cut at the
      // limit given to the tokenizer.
      return bytes + std::to_string(token.length) + " '" + std::string(token.bytes) + "'" + at;
    case Token::Kind::sysex: return "sysex " + std::to_string(token.length) + at;
    case Token::Kind::end_of_track: return "end" + at;
  }
  return {};
}

// Everything one pass over a file yields, apart from the faults. The entries of tracks and
// end_ticks run in parallel, one per track chunk, while chunks also names the chunks that were
// skipped.
struct Reading {
  HeaderResult header_result = HeaderResult::no_header;
  Header header;
  std::vector<std::string> chunks;               // ids, in order
  std::vector<std::vector<std::string>> tracks;  // the tokens of each track
  std::vector<std::int64_t> end_ticks;
};

// The full reading sequence: the header first, then for each chunk either skip_body() or a
// tokenizer run to its end and finished. With any header result but read, the lists stay empty.
Reading read_source(ByteSource& source, FaultReport& faults, std::size_t kept_meta_bytes = 16) {
  Reading reading;
  ChunkReader chunks(source, faults);
  reading.header_result = chunks.read_header(reading.header);
  if (reading.header_result != HeaderResult::read) return reading;
  for (ChunkHeader chunk; chunks.next_chunk(chunk);) {
    // The id is four characters, and the length is passed so that no terminator is needed.
    reading.chunks.emplace_back(chunk.id, 4);
    if (!chunk.is_track()) {
      // A chunk that is not a track still has to be passed over, or next_chunk() would start
      // inside its body.
      chunks.skip_body(chunk.length);
      continue;
    }
    TrackTokenizer tokenizer(chunks, chunk.length, kept_meta_bytes);
    std::vector<std::string> tokens;
    for (Token token; tokenizer.next(token);) tokens.push_back(describe(token));
    tokenizer.finish();
    reading.tracks.push_back(tokens);
    // One tokenizer serves one track, so this tick counts from the start of that track.
    reading.end_ticks.push_back(tokenizer.tick());
  }
  return reading;
}

Reading read_all(const Bytes& file, FaultReport& faults, std::size_t kept_meta_bytes = 16) {
  ByteSource source;
  source.open_memory(file);
  return read_source(source, faults, kept_meta_bytes);
}

using Faults = std::vector<std::pair<Fault, std::uint64_t>>;

TEST(SmfTokenizer, EventsComeAsTokensWithRunningStatusApplied) {
  Bytes events = text_meta(0, 0x03, "Lead");
  append(events, {0x00, 0xC2, 25});  // program: one data byte
  append(events, note_on(0, 64, 100, 2));
  // 0x60 is the delta time 96, and 67 follows where a status would stand, so 0x92 from the note
  // before is used again. The next delta of 0x10 brings the tick to 112.
  append(events, {0x60, 67, 90});               // running status
  append(events, {0x10, 0xF0, 0x03, 1, 2, 3});  // sysex; the running status goes on after it
  // Velocity 0 is left as it is: the token is "92 60 0", a note-on, and not turned into a
  // note-off.
  append(events, {0x00, 60, 0});                // the note-on status still runs
  append(events, end_of_track(8));
  RecordedFaults faults;
  const Reading reading = read_all(midi_file({events}, 0, 480), faults);
  ASSERT_EQ(reading.header_result, HeaderResult::read);
  EXPECT_EQ(reading.header.format, 0);
  EXPECT_EQ(reading.header.tracks, 1);
  EXPECT_EQ(reading.header.division, 480);
  EXPECT_EQ(reading.tracks,
            (std::vector<std::vector<std::string>>{{"meta 03 4 'Lead' @0", "C2 25 0 @0", "92 64 100 @0", "92 67 90 @96",
                                                    "sysex 3 @112", "92 60 0 @112", "end @120"}}));
  EXPECT_EQ(reading.end_ticks, std::vector<std::int64_t>{120});
  EXPECT_TRUE(faults.faults.empty());
}

// Channel messages are read from the bytes at hand where they hold a whole
// event, else a byte at a time: a file read through its buffer (events cut at
// the buffer's edges, the track's last bytes) gives the tokens it was built of.
TEST(SmfTokenizer, EventsAcrossReadBuffersComeWhole) {
  Bytes events;
  std::vector<std::string> expected;
  std::int64_t tick = 0;
  int status = 0x90;
  // The loop writes no status until i is 2, so this first note supplies the 0x90 that events 0 and
  // 1 run on.
  append(events, {0x00, 0x90, 40, 1});
  expected.push_back("90 40 1 @0");
  char text[32];
  for (int i = 0; i < 50000; ++i) {
    // Delta times of one to four bytes; status bytes of programs (one data byte) and notes, and
    // the status run on.
    static constexpr std::uint32_t deltas[] = {0, 100, 20000, 3000000};
    // Four events add 3020100 ticks, so 50000 events end at 37751250000, beyond 32 bits; the sum
    // and the tokens' ticks need the wider type.
    tick += deltas[i % 4];
    append(events, var_len(deltas[i % 4]));
    // The status switches to a program change at i = 2, 9, 16 and so on, and back to notes at 5,
    // 12, 19; the events between carry no status byte.
    if (i % 7 == 2) status = 0xC1;
    if (i % 7 == 5) status = 0x90;
    if (i % 7 == 2 || i % 7 == 5) append(events, {status});
    const int data = 30 + i % 60;
    // A program has no velocity byte, and 0 is what describe() prints for it. Notes alternate
    // between 0 and 90, so zero velocities are covered under running status too.
    const int velocity = status == 0xC1 ? 0 : i % 2 == 0 ? 0 : 90;
    append(events, {data});
    if (status != 0xC1) append(events, {velocity});
    std::snprintf(text, sizeof text, "%02X %d %d @", status, data, velocity);
    expected.push_back(text + std::to_string(tick));
  }
  append(events, end_of_track());
  expected.push_back("end @" + std::to_string(tick));
  const Bytes file = midi_file({events, events});
  // 4 << 16 is 262144 bytes; the two tracks come to roughly 410000. Shortening the loop much would
  // fail here before the test quietly lost its point.
  ASSERT_GT(file.size(), std::size_t{4} << 16);

  // Declared before the source, so it is destroyed after it.
  const TempFile on_disk(file);
  ByteSource source;
  ASSERT_TRUE(source.open(on_disk.path().c_str()));
  RecordedFaults faults;
  const Reading from_file = read_source(source, faults);
  EXPECT_TRUE(faults.faults.empty());
  ASSERT_EQ(from_file.tracks.size(), 2u);
  // Both tracks hold the same events, so both must match the one list, which also shows that ticks
  // start again from 0 in the second.
  for (const std::vector<std::string>& tokens : from_file.tracks) {
    // The sizes must agree before the loop indexes expected with t.
    ASSERT_EQ(tokens.size(), expected.size());
    for (std::size_t t = 0; t < tokens.size(); ++t) ASSERT_EQ(tokens[t], expected[t]) << "token " << t;
  }
  EXPECT_EQ(read_all(file, faults).tracks, from_file.tracks);
}

TEST(SmfTokenizer, ValuesHaveAtMostFourBytesAndLongMetaDataIsCut) {
  Bytes events = {0xFF, 0xFF, 0xFF, 0x7F};  // the largest delta time: 0x0FFFFFFF
  append(events, {0x90, 60, 1});
  // The four bytes carry 1, 0, 0, 0 in groups of seven bits, which is 1 << 21. The next byte,
  // 0x90, is read as the status and not as a fifth byte of the value.
  append(events, {0x81, 0x80, 0x80, 0x80});  // no end within four bytes: that is the value
  append(events, {0x90, 62, 1});
  append(events, text_meta(0, 0x01, std::string(40, 'x')));
  append(events, note_on(1, 64));
  append(events, end_of_track());
  RecordedFaults faults;
  const Reading reading = read_all(midi_file({events}), faults);
  ASSERT_EQ(reading.tracks.size(), 1u);
  const std::int64_t first = 0x0FFFFFFF;
  const std::int64_t second = first + (1 << 21);
  EXPECT_EQ(reading.tracks[0], (std::vector<std::string>{
                                   "90 60 1 @" + std::to_string(first), "90 62 1 @" + std::to_string(second),
                                   "meta 01 40 '" + std::string(16, 'x') + "' @" + std::to_string(second),
                                   "90 64 64 @" + std::to_string(second + 1), "end @" + std::to_string(second + 1)}));
  // Only the value without an end is a fault; cutting the text to 16 bytes is not reported.
  EXPECT_EQ(faults.faults, (Faults{{Fault::long_var_len, 1}}));
}

TEST(SmfTokenizer, FaultsInsideATrackAreReportedWhereTheyAreMet) {
  // Two loose data bytes make a single fault, and the following note still lands at tick 0, so
  // neither byte was added as a delta time.
  Bytes events = {0x00, 40, 41};  // data with no status to run on
  append(events, {0x00, 0x90, 60, 100});
  append(events, {0x00, 0xF8});                                // real-time byte: no place in a file
  // 0x81 arrives where the velocity should be. Read again as a delta time, 0x81 0x00 is 128, which
  // puts note 62 at tick 128; the note-off itself gives no token.
  append(events, {0x00, 0x80, 60, 0x81, 0x00, 0x90, 62, 90});  // note-off cut short by a status
  append(events, end_of_track());
  RecordedFaults lenient;
  const Reading reading = read_all(midi_file({events}), lenient);
  // The byte that cut the note-off short starts the next delta time.
  EXPECT_EQ(reading.tracks[0], (std::vector<std::string>{"90 60 100 @0", "90 62 90 @128", "end @128"}));
  EXPECT_EQ(lenient.faults,
            (Faults{{Fault::data_without_status, 1}, {Fault::system_message, 1}, {Fault::message_cut_short, 1}}));

  // A strict report stops at the first fault: no token after it, no more chunks.
  RecordedFaults strict(true);
  const Reading stopped = read_all(midi_file({events, events}), strict);
  // The first track is present but empty, and the second, identical one is not reached.
  EXPECT_EQ(stopped.tracks, std::vector<std::vector<std::string>>{{}});
  EXPECT_EQ(strict.faults, (Faults{{Fault::data_without_status, 1}}));
}

TEST(SmfTokenizer, FramingFindsTheChunksPastWrongLengthsAndJunk) {
  const Bytes one = [] {
    Bytes events = note_on(0, 60);
    append(events, end_of_track());
    return events;
  }();
  Bytes file = {'R', 'I', 'F', 'F', 1, 2, 3};  // in front of the header
  append(file, header(1, 4));
  append(file, {'X', 'F', 'I', 'H', 0, 0, 0, 2, 9, 9});          // an unknown chunk
  // The eight bytes of events are claimed as 19, so the claim runs 11 bytes into the next track.
  // That track must still be found, and the fault counts those 11 bytes.
  append(file, track(one, static_cast<long>(one.size()) + 11));  // claims too much: the next track inside it
  append(file, track(one));
  append(file, {0x00, 0x01, 0x02});  // no chunk
  // The claim of 4 ends right after the note, with the end of track still to come. The fault
  // counts the 8 bytes the events really take, not the 4 that were left out.
  append(file, track(one, 4));       // claims too little: the events go on
  append(file, {'M', 'T'});          // stray bytes at the end
  RecordedFaults faults;
  const Reading reading = read_all(file, faults);
  ASSERT_EQ(reading.header_result, HeaderResult::read);
  EXPECT_EQ(reading.chunks, (std::vector<std::string>{"XFIH", "MTrk", "MTrk", "MTrk"}));
  EXPECT_EQ(reading.tracks.size(), 3u);
  for (const auto& tokens : reading.tracks) EXPECT_EQ(tokens, (std::vector<std::string>{"90 60 64 @0", "end @0"}));
  // The order matters as well as the counts: faults are expected in the order in which the file is
  // read. The unknown XFIH chunk has a correct length and adds none.
  EXPECT_EQ(faults.faults, (Faults{{Fault::bytes_before_header, 7},
                                   {Fault::length_claims_more, 11},
                                   {Fault::bytes_not_chunk, 3},
                                   {Fault::length_claims_less, one.size()},
                                   {Fault::stray_bytes_at_end, 2}}));
}

TEST(SmfTokenizer, TheEndsOfATrackAndOfTheFile) {
  struct Case {
    const char* what;
    Bytes file;
    HeaderResult header;
    Faults faults;
  };
  // Claims 100 bytes where only the 4 of the note follow. The file's end is the one fault
  // expected, with no second one for the missing end of track.
  const Bytes cut_track = [] {
    Bytes file = header(0, 1);
    append(file, track(note_on(0, 60), 100));
    return file;
  }();
  const Bytes no_end = [] {
    Bytes file = header(0, 1);
    append(file, track(note_on(0, 60)));
    return file;
  }();
  const Bytes junk_after_end = [] {
    Bytes events = end_of_track();
    append(events, {1, 2, 3});
    return midi_file({events});
  }();
  // The id is whole but only two of the four length bytes are there. In this framing a missing end
  // of track is reported after the cut header; fixed framing, tested further down, gives a single
  // fault for the same bytes.
  const Bytes cut_chunk_header = [] {
    Bytes file = header(0, 1);
    append(file, {'M', 'T', 'r', 'k', 0, 0});
    return file;
  }();
  // The first three files fail at the header, and there the result alone tells why: no fault is
  // reported.
  const Case cases[] = {
      {"empty", {}, HeaderResult::empty_file, {}},
      {"no header", {'R', 'I', 'F', 'F', 0, 0, 0, 0}, HeaderResult::no_header, {}},
      {"header cut", {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0}, HeaderResult::header_cut, {}},
      {"track cut", cut_track, HeaderResult::read, {{Fault::track_cut_short, 1}}},
      {"no end of track", no_end, HeaderResult::read, {{Fault::no_end_of_track, 1}}},
      {"junk after the end", junk_after_end, HeaderResult::read, {{Fault::bytes_after_end_of_track, 3}}},
      {"chunk header cut",
       cut_chunk_header,
       HeaderResult::read,
       {{Fault::chunk_header_cut, 0}, {Fault::no_end_of_track, 1}}},
  };
  for (const Case& c : cases) {
    RecordedFaults faults;
    const Reading reading = read_all(c.file, faults);
    EXPECT_EQ(reading.header_result, c.header) << c.what;
    // The whole list is compared, so an extra fault fails the case just as a missing one does.
    EXPECT_EQ(faults.faults, c.faults) << c.what;
  }
}

TEST(SmfTokenizer, FixedFramingTakesTheChunksWhereTheyStand) {
  // Lists the id and claimed length of the header and of each chunk, without looking at the
  // bodies.
  const auto chunks_of = [](const Bytes& file, FaultReport& faults) {
    ByteSource source;
    source.open_memory(file);
    ChunkReader chunks(source, faults, Framing::fixed);
    Header header;
    std::vector<std::string> seen;
    if (chunks.read_header(header) != HeaderResult::read) return seen;
    seen.push_back(std::string(header.id, 4) + " " + std::to_string(header.length));
    for (ChunkHeader chunk; chunks.next_chunk(chunk);) {
      seen.push_back(std::string(chunk.id, 4) + " " + std::to_string(chunk.length));
      // Fewer bytes skipped than claimed means that the file has ended, so there is nothing
      // further to list.
      if (chunks.skip_body(chunk.length) < chunk.length) break;
    }
    return seen;
  };
  // A header claiming 10 bytes: its extra four and the next four are taken
  // as the first chunk's header. A chunk of another kind is given as it is.
  Bytes long_header = {'M', 'T', 'h', 'd', 0, 0, 0, 10, 0, 1, 0, 1, 0, 96, 'a', 'b', 'c', 'd'};
  append(long_header, track(end_of_track()));
  Bytes other_chunk = header(1, 2);
  append(other_chunk, {'X', 'F', 'I', 'H', 0, 0, 0, 2, 9, 9});
  append(other_chunk, track(end_of_track()));
  RecordedFaults faults;
  // After the 14 header bytes, "abcd" is taken as an id and the letters "MTrk" as its length,
  // 0x4D54726B. Skipping that many bytes runs off the end, so the list stops there.
  EXPECT_EQ(chunks_of(long_header, faults),
            (std::vector<std::string>{"MThd 10", "abcd " + std::to_string(0x4D54726Bu)}));
  EXPECT_EQ(chunks_of(other_chunk, faults), (std::vector<std::string>{"MThd 6", "XFIH 2", "MTrk 4"}));
  EXPECT_TRUE(faults.faults.empty());

  // Tokens end where the claimed length does, too short or too long: the
  // note after a short claim is the next chunk's header.
  Bytes short_and_long = header(1, 3);
  append(short_and_long, track(note_on(0, 60), 4));
  // 0, 0x90, 62, 64 become the id and 0, 0, 0, 10 the length. The ten bytes of the body are an end
  // of track, four bytes, and six more that are reported as coming after it.
  append(short_and_long, {0, 0x90, 62, 64, 0, 0, 0, 10, 0x00, 0xFF, 0x2F, 0x00, 1, 2, 3, 4, 5, 6});
  Bytes last = note_on(0, 64);
  append(last, end_of_track());
  append(short_and_long, track(last));
  {
    RecordedFaults seen;
    ByteSource bytes;
    bytes.open_memory(short_and_long);
    ChunkReader chunks(bytes, seen, Framing::fixed);
    Header h;
    ASSERT_EQ(chunks.read_header(h), HeaderResult::read);
    std::vector<std::vector<std::string>> tracks;
    // Each chunk is tokenized without asking is_track(), because the second one has the bytes of a
    // note for its id.
    for (ChunkHeader chunk; chunks.next_chunk(chunk);) {
      TrackTokenizer tokenizer(chunks, chunk.length, 16);
      tracks.emplace_back();
      for (Token token; tokenizer.next(token);) tracks.back().push_back(describe(token));
      tokenizer.finish();
    }
    EXPECT_EQ(tracks, (std::vector<std::vector<std::string>>{{"90 60 64 @0"}, {"end @0"}, {"90 64 64 @0", "end @0"}}));
    // The first track's claim ends after its note, before any end of track; the six bytes belong
    // to the second. The third track is whole.
    EXPECT_EQ(seen.faults, (Faults{{Fault::no_end_of_track, 1}, {Fault::bytes_after_end_of_track, 6}}));
  }

  Header head;
  ByteSource source;
  const Bytes riff = {'R', 'I', 'F', 'F', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96};
  // Fixed framing takes any 14 bytes as a header, whatever the id: "RIFF" is read, while one byte
  // less gives header_cut.
  for (const auto& [bytes, result] : {std::pair{riff, HeaderResult::read}, std::pair{Bytes{}, HeaderResult::empty_file},
                                      std::pair{Bytes(riff.begin(), riff.end() - 1), HeaderResult::header_cut}}) {
    source.open_memory(bytes);
    ChunkReader fixed(source, faults, Framing::fixed);
    EXPECT_EQ(fixed.read_header(head), result);
  }
  // The same head goes through the three readings above, so this is the id that stands after the
  // last of them.
  EXPECT_EQ(std::string(head.id, 4), "RIFF");

  Bytes cut = header(1, 1);
  append(cut, {'M', 'T', 'r', 'k', 0, 0});
  source.open_memory(cut);
  ChunkReader fixed(source, faults, Framing::fixed);
  ASSERT_EQ(fixed.read_header(head), HeaderResult::read);
  ChunkHeader chunk;
  EXPECT_FALSE(fixed.next_chunk(chunk));
  // The count is the six bytes that were there, four of the id and two of the length. faults was
  // still empty when checked above, so the list also shows that the header readings in between
  // reported nothing.
  EXPECT_EQ(faults.faults, (Faults{{Fault::chunk_header_cut, 6}}));
}

TEST(SmfTokenizer, VariableLengthValuesWithAndWithoutALimit) {
  struct Case {
    Bytes bytes;
    bool limited;  // to max_var_len_bytes
    std::uint32_t value;
    VarLen::End end;
  };
  // Each byte adds seven bits, and a clear top bit ends the value: 0x81, 0x80, 0x80, 0x00 is 1 <<
  // 21, or 0x200000. A value that breaks off keeps what was read so far, here 1 << 7. In the last
  // case the leading 1 is shifted up by 42 bits, out of the 32, and only the final 2 remains.
  const Case cases[] = {
      {{0x00}, true, 0, VarLen::End::complete},
      {{0x7F}, true, 127, VarLen::End::complete},
      {{0x81, 0x80, 0x80, 0x00}, true, 0x200000, VarLen::End::complete},
      {{0x81, 0x80, 0x80, 0x80, 0x01}, true, 0x200000, VarLen::End::too_long},  // the fifth byte left
      {{0x81, 0x80}, true, 1 << 7, VarLen::End::cut},
      // No limit: the bits shifted out at the top are lost.
      {{0x8F, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, false, 0xFFFFFFFF, VarLen::End::complete},
      {{0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02}, false, 2, VarLen::End::complete},
  };
  for (const Case& c : cases) {
    std::size_t at = 0;
    // Gives the bytes as 0 to 255 and then -1, which no byte can be, as the sign that the input
    // has ended.
    const auto next = [&] { return at < c.bytes.size() ? int{c.bytes[at++]} : -1; };
    // The limit is a template argument and has to be known when compiling, so the flag picks
    // between two instantiations.
    const VarLen v = c.limited ? read_var_len<max_var_len_bytes>(next) : read_var_len<no_var_len_limit>(next);
    EXPECT_EQ(v.value, c.value) << c.bytes.size() << " bytes";
    EXPECT_EQ(v.end, c.end) << c.bytes.size() << " bytes";
  }
}

TEST(SmfTokenizer, TrackBytesStopAtTheClaimAndTellTheFilesEnd) {
  const Bytes bytes = {1, 2, 3, 4, 5, 6};
  ByteSource source;
  source.open_memory(bytes);
  TrackBytes track(source, 4);
  EXPECT_EQ(track.next(), 1);
  track.push_back(1);
  // Pushing a byte back also returns it to the claim: 4 less the one read, plus one again.
  EXPECT_EQ(track.left(), 4u);
  EXPECT_EQ(track.next(), 1);
  std::uint8_t last = 0;
  EXPECT_EQ(track.skip(10, &last), 3u);  // no further than the claim
  EXPECT_EQ(last, 4);
  EXPECT_EQ(track.next(), TrackBytes::end_of_chunk);
  // Reaching the claimed length is not a cut, even though the file goes on with 5 and 6.
  EXPECT_FALSE(track.cut_short());

  // Starts the next chunk on the same object, from where the source now stands.
  track.start(5);  // two bytes are there
  EXPECT_EQ(track.skip(1, &last), 1u);
  EXPECT_EQ(last, 5);
  EXPECT_EQ(track.next(), 6);
  EXPECT_EQ(track.next(), TrackBytes::end_of_file);
  EXPECT_TRUE(track.cut_short());
  // Of the five bytes claimed two were read, so three are still left when the file ends; left()
  // and consumed() add up to the claim.
  EXPECT_EQ(track.left(), 3u);
  EXPECT_EQ(track.consumed(), 2u);
  track.start(2);
  // The source is already at its end: nothing can be skipped, and that alone, without a call to
  // next(), shows the chunk as cut short.
  EXPECT_EQ(track.skip(2, &last), 0u);
  EXPECT_TRUE(track.cut_short());
}

}  // namespace
}  // namespace fretwright::midi
