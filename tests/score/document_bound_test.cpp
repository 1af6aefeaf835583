/*
 * Checks how a document's size is counted in part-measures and where it is cut when the count
 * passes the bound. The first two tests call find_cut on parts built by hand, and the second
 * passes the tick it finds to cut_parts. The last sends MIDI bytes through convert_bytes and looks
 * at the warning, the document's size and the notes kept.
 */
#include "score/document_bound.h"

#include <gtest/gtest.h>

#include "score/convert.h"
#include "tests/midi_builder.h"

namespace fretwright::score {
namespace {

Part part_of(std::vector<Note> notes) {
  Part part;
  part.notes = std::move(notes);
  // One voice per note, as the two lists run in parallel. The size comes from part.notes because
  // the parameter has been moved from.
  part.voices.assign(part.notes.size(), 1);
  return part;
}

// Division 96, 4/4: a measure is 384 ticks.
TEST(DocumentBound, APartMeasureCountsOnceEmptyAndOnceForEachNoteSoundingInIt) {
  const std::vector<MeterChange> meter = {{0, 4, 4}};
  struct Case {
    std::vector<Part> parts;
    std::size_t part_measures;
  };
  // Parts are counted up to the end of the longest one. In the last case the second part's note
  // lies in its fifth measure, so that measure and nine empty ones make 10.
  const std::vector<Case> cases = {
      {{part_of({{0, 96, 60, 80, 0}})}, 1},
      {{part_of({{0, 96, 60, 80, 0}, {0, 96, 64, 80, 0}, {384 * 3, 96, 60, 80, 0}})}, 2 + 1 + 1 + 1},
      {{part_of({{0, 384 * 10, 60, 80, 0}})}, 10},  // held: once in every measure
      {{part_of({{0, 384 * 10, 60, 80, 0}}), part_of({{384 * 4, 10, 60, 80, 0}})},
       10 + 10},  // and an empty part's nine
  };
  for (const Case& c : cases) {
    std::size_t part_measures = 0;
    const DocumentCut cut = find_cut(c.parts, meter, 96, DocumentBound{}, part_measures);
    EXPECT_FALSE(cut.cut);
    EXPECT_EQ(part_measures, c.part_measures);
  }
}

TEST(DocumentBound, TheCutFallsOnTheFirstMeasureOverTheBound) {
  // One note held 1000 measures in each of three parts: 3000 part-measures.
  std::vector<Part> parts;
  for (int p = 0; p < 3; ++p) parts.push_back(part_of({{0, 384 * 1000, 60, 80, 0}, {384 * 999, 10, 64, 80, 0}}));
  std::size_t part_measures = 0;
  // The 160 allowed agrees with 100 plus 10 for each of the six notes. A 54th measure would bring
  // the count to 162.
  const DocumentCut cut = find_cut(parts, {{0, 4, 4}}, 96, DocumentBound{100, 10}, part_measures);
  ASSERT_TRUE(cut.cut);
  EXPECT_EQ(cut.allowed, 160u);
  EXPECT_EQ(cut.kept, 53u);  // 53 measures of three parts fit 160
  EXPECT_EQ(cut.tick, 384 * 53);
  EXPECT_EQ(part_measures, 159u);
  // The held note is shortened to end at the cut; the one starting at measure 1000 goes, and its
  // voice with it.
  cut_parts(parts, cut.tick);
  for (const Part& part : parts) {
    ASSERT_EQ(part.notes.size(), 1u);
    EXPECT_EQ(part.notes[0].duration, 384 * 53);
    EXPECT_EQ(part.voices.size(), 1u);
  }
  EXPECT_EQ(cut_warning(cut).rfind("the document stops after measure 53 (at tick 20352): ", 0), 0u) << cut_warning(cut);
}

// 400 tracks of two notes 12,000 measures apart: a few kilobytes that would
// make a document of a gigabyte. Each measured format stops, and says where;
// JSON, which has no measures, keeps every note.
TEST(DocumentBound, AFewNotesFarApartMakeABoundedDocument) {
  std::vector<testing::Bytes> tracks;
  for (int t = 0; t < 400; ++t) {
    testing::Bytes events = testing::note_on(0, 64);
    testing::append(events, testing::note_on(96, 64, 0));
    // The delta runs from the end of the first note, so the second starts at tick 96 + 4,608,000,
    // far past the cut.
    testing::append(events, testing::note_on(12000 * 384, 64));
    testing::append(events, testing::note_on(96, 64, 0));
    testing::append(events, testing::end_of_track());
    tracks.push_back(events);
  }
  const testing::Bytes file = testing::midi_file(tracks);
  const std::string_view bytes(reinterpret_cast<const char*>(file.data()), file.size());
  for (Format format : {Format::musicxml, Format::alphatex, Format::text, Format::json}) {
    ConvertOptions options;
    options.format = format;
    std::string document;
    const ConvertResult result = convert_bytes(bytes, "far.mid", options, document);
    // Reaching the bound is still a success, told by a warning.
    ASSERT_TRUE(result.status) << result.status.message();
    const auto& warnings = result.score.warnings;
    const bool said = std::any_of(warnings.begin(), warnings.end(), [](const std::string& w) {
      return w.rfind("the document stops after measure 266 (at tick 102144)", 0) == 0;
    });
    EXPECT_EQ(said, format != Format::json) << format_suffix(format);
    EXPECT_LT(document.size(), std::size_t{4} << 20) << format_suffix(format);
    // The count is taken after the cut: one note per track is left of two.
    EXPECT_EQ(result.score.playability.notes, format == Format::json ? 800 : 400) << format_suffix(format);
  }
}

}  // namespace
}  // namespace fretwright::score
