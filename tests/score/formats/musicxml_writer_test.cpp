/*
 * Checks the MusicXML writer by parsing its output with libxml2 and comparing what the elements
 * hold with the score. XmlDocument owns the parsed tree; child(), text_of() and each_element()
 * walk it, and notes_on_staff() and staff_marks() turn it into plain lists that a test can
 * compare. The node pointers belong to the tree, so they are valid as long as their XmlDocument
 * lives. The score is shown on two staves, notation on staff 1 and tablature on staff 2, and
 * several tests look at both.
 */
#include "score/formats/musicxml_writer.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "tests/score/formats/format_fixtures.h"

namespace fretwright::score {
namespace {

using testing::example_score;

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// Copying is forbidden because two owners would free the same tree. When the text is not
// well-formed the pointer is null, which the tests assert against before they use it.
struct XmlDocument {
  explicit XmlDocument(const std::string& text)
      : doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "test.musicxml", nullptr, XML_PARSE_NONET)) {}
  ~XmlDocument() { xmlFreeDoc(doc); }
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;
  xmlDocPtr doc;
};

// Joins the text of all descendants, so an element with several children gives their contents run
// together. The content is a copy that the caller has to free. A null node gives an empty string.
std::string text_of(xmlNodePtr node) {
  xmlChar* content = xmlNodeGetContent(node);
  std::string text = content ? reinterpret_cast<const char*>(content) : "";
  xmlFree(content);
  return text;
}

// Looks at direct children only and returns the first match. A null node gives null, so lookups
// can be chained without a test at each step.
xmlNodePtr child(xmlNodePtr node, const char* name) {
  for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next) {
    if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, reinterpret_cast<const xmlChar*>(name)) == 0) return c;
  }
  return nullptr;
}

// Visits the given node, its later siblings and everything below them, in document order. Called
// with the root it covers the whole document; called with an element's first child it covers that
// element's content.
template <typename Visit>
void each_element(xmlNodePtr node, const char* name, Visit visit) {
  for (xmlNodePtr c = node; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (xmlStrcmp(c->name, reinterpret_cast<const xmlChar*>(name)) == 0) visit(c);
    each_element(c->children, name, visit);
  }
}

// (onset in the file's ticks is not kept; pitch, string and fret are)
using Sounded = std::tuple<int, int, int>;

// Every note that starts (not a tie's continuation) on `staff`, as pitch, string and fret.
std::vector<Sounded> notes_on_staff(xmlDocPtr doc, const std::string& staff) {
  // Semitones above C, indexed by the letter's distance from A.
  static const int steps[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  std::vector<Sounded> found;
  each_element(xmlDocGetRootElement(doc), "note", [&](xmlNodePtr note) {
    xmlNodePtr pitch = child(note, "pitch");
    // A rest has no pitch. Returning here leaves only the visit of this one note.
    if (!pitch || text_of(child(note, "staff")) != staff) return;
    for (xmlNodePtr c = note->children; c; c = c->next) {
      // A note in the middle of a chain of ties carries both a stop and a start, so all tie
      // elements are searched, and one stop is enough to mark a continuation.
      if (c->type == XML_ELEMENT_NODE && xmlStrcmp(c->name, reinterpret_cast<const xmlChar*>("tie")) == 0) {
        xmlChar* type = xmlGetProp(c, reinterpret_cast<const xmlChar*>("type"));
        const bool stop = type && xmlStrcmp(type, reinterpret_cast<const xmlChar*>("stop")) == 0;
        xmlFree(type);
        if (stop) return;
      }
    }
    const int step = steps[text_of(child(pitch, "step"))[0] - 'A'];
    const int alter = child(pitch, "alter") ? std::atoi(text_of(child(pitch, "alter")).c_str()) : 0;
    const int octave = std::atoi(text_of(child(pitch, "octave")).c_str());
    xmlNodePtr technical = child(child(note, "notations"), "technical");
    // Octave 4 starts at MIDI pitch 60, hence the added 1: the low E, octave 2 and step 4, gives
    // 12 * 3 + 4 = 40. Without a string or fret element the value is 0, which fails the
    // comparison.
    found.emplace_back(12 * (octave + 1) + step + alter, std::atoi(text_of(child(technical, "string")).c_str()),
                       std::atoi(text_of(child(technical, "fret")).c_str()));
  });
  // Sorted because the document goes by measure, staff and voice, while the expected list follows
  // the parts.
  std::sort(found.begin(), found.end());
  return found;
}

// Golden file; FRETWRIGHT_UPDATE_GOLDEN=1 rewrites it after a deliberate change. A ctest
// validates the same file against the MusicXML schema.
TEST(MusicXmlWriter, ExampleMatchesGoldenFile) {
  const std::string path = std::string(FRETWRIGHT_GOLDEN_DIR) + "/musicxml_example.musicxml";
  const std::string written = write_musicxml(example_score(), FormatOptions{});
  // The stream closes at the end of the statement, so the comparison below reads the file just
  // written.
  if (std::getenv("FRETWRIGHT_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << written;
  EXPECT_EQ(written, read_file(path));
}

TEST(MusicXmlWriter, EveryNoteIsOnBothStavesWithItsStringAndFret) {
  FingeredScore score = example_score();
  // Onsets off the grid, a note that lasts ten ticks into the next one on its string, and a bass
  // tied across several bars. None of this may lose a note or start one twice, with or without
  // quantizing.
  score.parts.push_back(testing::guitar_part("Second", {{10, 700, 3, 5}, {700, 300, 3, 7}, {710, 2000, 6, 0}}));
  for (const int quantize : {16, 0}) {
    FormatOptions layout;
    layout.quantize = quantize;
    const std::string written = write_musicxml(score, layout);
    XmlDocument parsed(written);
    ASSERT_NE(parsed.doc, nullptr);
    std::vector<Sounded> expected;
    for (const FingeredPart& part : score.parts) {
      for (const FingeredNote& note : part.notes) expected.emplace_back(note.pitch, note.string, note.fret);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(notes_on_staff(parsed.doc, "1"), expected) << "quantize " << quantize;
    EXPECT_EQ(notes_on_staff(parsed.doc, "2"), expected) << "quantize " << quantize;
  }
}

TEST(MusicXmlWriter, TextsFromTheFileCannotBreakTheDocument) {
  FingeredScore score = example_score();
  score.file = "dir/Caf\xe9 & <friends>.mid";
  score.parts[0].part.name = std::string("Lead \x01\x1b\"quoted\" & <tag> \xe9", 25);
  // The length is given because the text holds a NUL byte, at which a string built from the bare
  // literal would end.
  score.texts.push_back({0, TextEvent::Kind::copyright, std::string("(c) \x00\x7f 'us'", 11)});
  const std::string written = write_musicxml(score, FormatOptions{});
  XmlDocument parsed(written);
  ASSERT_NE(parsed.doc, nullptr);
  std::string names;
  each_element(xmlDocGetRootElement(parsed.doc), "part-name", [&](xmlNodePtr n) { names += text_of(n); });
  EXPECT_EQ(names, "Lead \"quoted\" & <tag> \xc3\xa9");
  std::string title;
  each_element(xmlDocGetRootElement(parsed.doc), "work-title", [&](xmlNodePtr n) { title += text_of(n); });
  EXPECT_EQ(title, "Caf\xc3\xa9 & <friends>");
  // The parser has already undone the escapes in the names above, so the raw text is searched for
  // them here.
  EXPECT_NE(written.find("&amp; &lt;tag&gt;"), std::string::npos);
  EXPECT_EQ(written.find('\x01'), std::string::npos);
}

TEST(MusicXmlWriter, LyricsGoUnderTheirNotesAndMarkersAbove) {
  FingeredScore score = example_score();
  score.texts.push_back({0, TextEvent::Kind::lyric, "Rock & <roll>"});
  score.texts.push_back({120, TextEvent::Kind::lyric, "off"});  // on no onset of the first voice
  score.texts.push_back({384, TextEvent::Kind::marker, "Verse \x02"});
  XmlDocument parsed(write_musicxml(score, FormatOptions{}));
  ASSERT_NE(parsed.doc, nullptr);
  std::vector<std::string> lyrics;
  each_element(xmlDocGetRootElement(parsed.doc), "lyric", [&](xmlNodePtr n) { lyrics.push_back(text_of(n)); });
  // The content joins the syllabic value "single" with the text. One entry also means that the
  // syllable is not repeated on the tablature staff.
  EXPECT_EQ(lyrics, std::vector<std::string>{"singleRock & <roll>"});
  std::vector<std::string> words;
  each_element(xmlDocGetRootElement(parsed.doc), "words", [&](xmlNodePtr n) { words.push_back(text_of(n)); });
  // The lyric that meets no onset is not lost: it appears as words, in time order with the marker,
  // whose control byte is dropped.
  EXPECT_EQ(words, (std::vector<std::string>{"off", "Verse "}));
}

// What a staff shows of the notes of the first measure: "stem/beam" of each
// chord's first note, "rest" (and whether it prints), in document order.
std::vector<std::string> staff_marks(xmlDocPtr doc, const std::string& staff) {
  std::vector<std::string> marks;
  xmlNodePtr first_measure = nullptr;
  // Keeps the first measure met, which is that of the first part, and passes over the rest. The
  // document must have at least one measure, as the next step reads its children.
  each_element(xmlDocGetRootElement(doc), "measure",
               [&](xmlNodePtr m) { first_measure = first_measure ? first_measure : m; });
  each_element(first_measure->children, "note", [&](xmlNodePtr note) {
    // The second and later notes of a chord carry a chord element, so a chord leaves one mark.
    if (text_of(child(note, "staff")) != staff || child(note, "chord")) return;
    xmlChar* print = xmlGetProp(note, reinterpret_cast<const xmlChar*>("print-object"));
    const std::string hidden = print ? "hidden " : "";
    xmlFree(print);
    if (child(note, "rest")) {
      marks.push_back(hidden + "rest");
      return;
    }
    // A missing element reads as empty text, so a note without a beam gives "up/".
    marks.push_back(text_of(child(note, "stem")) + "/" + text_of(child(note, "beam")));
  });
  return marks;
}

TEST(MusicXmlWriter, StemsByVoiceBeamsByBeatAndABareTabStaff) {
  FingeredScore score = example_score();
  // Bar 1: the chord over two beats, four eighths, and a low E held under them.
  score.parts[0].notes.insert(score.parts[0].notes.begin(), {0, 384, 40, 40, 90, false, 1, 6, 0});
  for (const bool tab_rhythm : {false, true}) {
    FormatOptions layout;
    layout.tab_rhythm = tab_rhythm;
    XmlDocument parsed(write_musicxml(score, layout));
    ASSERT_NE(parsed.doc, nullptr);
    // The chord, the eighths beamed in pairs, one pair to a beat, and last the held bass of the
    // second voice with its stem down.
    const std::vector<std::string> notation = {"up/", "up/begin", "up/end", "up/begin", "up/end", "down/"};
    EXPECT_EQ(staff_marks(parsed.doc, "1"), notation);
    const std::vector<std::string> bare = {"none/", "none/", "none/", "none/", "none/", "none/"};
    EXPECT_EQ(staff_marks(parsed.doc, "2"), tab_rhythm ? notation : bare);
    int shown_tab_rests = 0;
    each_element(xmlDocGetRootElement(parsed.doc), "note", [&](xmlNodePtr note) {
      xmlChar* print = xmlGetProp(note, reinterpret_cast<const xmlChar*>("print-object"));
      // Adds 1 for a rest on the tablature staff without a print-object attribute. The text
      // comparison binds tighter than the logical operators, and the result counts as 0 or 1.
      shown_tab_rests += child(note, "rest") && text_of(child(note, "staff")) == "2" && !print;
      xmlFree(print);
    });
    EXPECT_EQ(shown_tab_rests, tab_rhythm ? 3 : 0);
    // Bars 3 to 5 hold nothing: one rest of three measures.
    std::vector<std::string> rests;
    each_element(xmlDocGetRootElement(parsed.doc), "multiple-rest", [&](xmlNodePtr n) { rests.push_back(text_of(n)); });
    EXPECT_EQ(rests, std::vector<std::string>{"3"});
  }
}

TEST(MusicXmlWriter, AScoreWithoutPartsIsStillADocument) {
  FingeredScore score = example_score();
  score.parts.clear();
  XmlDocument parsed(write_musicxml(score, FormatOptions{}));
  ASSERT_NE(parsed.doc, nullptr);
  int parts = 0;
  each_element(xmlDocGetRootElement(parsed.doc), "score-part", [&](xmlNodePtr) { ++parts; });
  // MusicXML requires a part list with at least one part, so a score without any still gets one.
  EXPECT_EQ(parts, 1);
}

}  // namespace
}  // namespace fretwright::score
