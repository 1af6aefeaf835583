// Faults the fuzz targets found, each kept as the smallest input that showed it.
#include <gtest/gtest.h>

#include "tests/engine_harness.h"

namespace fretwright::testing {
namespace {

Bytes join_events(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) append(out, p);
  return out;
}

// Delta times add up past 2^31 ticks: the sums wrap as 32-bit values instead
// of overflowing a signed integer.
TEST(FuzzRegressions, DeltaTimesSummingPastInt32Wrap) {
  Bytes events;
  for (int i = 0; i < 9; ++i) append(events, note_on(0x0FFFFFFF, 60, 0));  // velocity 0 stores nothing
  append(events, note_on(0x0FFFFFFF, 64));
  append(events, end_of_track());
  const auto expected = static_cast<std::int32_t>(10u * 0x0FFFFFFFu);
  for (Edition edition : {Edition::command_line, Edition::windowed}) {
    Harness h(edition);
    ASSERT_EQ(h.run(midi_file({events})), 1);
    ASSERT_EQ(h.engine.song().total_notes(), 1u);
    const TrackRecord& track = *h.engine.song().track(0);
    EXPECT_EQ(h.engine.song().notes_of(track)[0].delta, expected);
    EXPECT_EQ(h.engine.state().track_time, expected);
  }
}

// Every note after a gap of 2^28 ticks: each gap draws its capped run of bar
// columns, so a small file wrote tens of megabytes (the fuzzer's hangs with
// short tab lines). The bar columns of a run stay within a budget of a million
// and 8 a note, about 20 MB of bar lines.
TEST(FuzzRegressions, LongGapsKeepTheOutputBounded) {
  Bytes events = note_on(0, 60);
  for (int i = 0; i < 2000; ++i) append(events, note_on(0x0FFFFFFF, 60));
  append(events, end_of_track());
  const Bytes file = midi_file({events}, 0);
  Harness h;
  ASSERT_EQ(h.run(file), 1);
  EXPECT_LT(h.text.size(), 24u << 20);
}

// The same gaps spread over many tracks of one note each: a budget that starts
// afresh with every track lets each 19-byte track draw ten thousand bar
// columns (300 tracks wrote 58 MB). The budget belongs to the whole run.
TEST(FuzzRegressions, LongGapsInManyTracksKeepTheOutputBounded) {
  const Bytes events = join_events({note_on(0x0FFFFFFF, 60), end_of_track()});
  const std::vector<Bytes> tracks(300, events);
  const Bytes file = midi_file(tracks);
  Harness h;
  ASSERT_EQ(h.run(file), 1);
  EXPECT_LT(h.text.size(), 24u << 20);
}

// Millions of empty track chunks behind a header of 0xFFFF tracks: records
// past the 16-bit range share one, so memory stays small and the empty-track
// count stays exact.
TEST(FuzzRegressions, ManyEmptyTrackChunksShareOneRecord) {
  Bytes file = header(1, 0xFFFF);
  for (int i = 0; i < 40000; ++i) append(file, track({}));
  Harness h(Edition::windowed);
  EXPECT_EQ(h.run(file), 0);  // the header of chunk 40001 is missing
  EXPECT_EQ(h.reports.front(), "Can't read MIDI track header, status=0.");
  EXPECT_EQ(h.engine.song().track_count(), Song::max_records);
  EXPECT_EQ(h.engine.song().empty_track_count(), 40000u);
}

}  // namespace
}  // namespace fretwright::testing
