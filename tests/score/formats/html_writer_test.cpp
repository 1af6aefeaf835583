/*
 * Checks the HTML page writer and the escaping functions for the places where text goes in a page.
 * The page tests collect the writer's pieces into one string with page_of() and search it for
 * markup, counting elements rather than parsing them. Those tests need the renderer's assets and
 * are skipped when the build has none; the HtmlText tests run without them. An empty renderer path
 * gives a page that carries the renderer inside, and any other path a page that refers to files in
 * that folder.
 */
#include "score/formats/html_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "score/formats/html_text.h"
#include "score/formats/page/page_assets.h"
#include "score/formats/page/page_renderer.h"
#include "score/text_encoding.h"
#include "tests/score/formats/format_fixtures.h"

namespace fretwright::score {
namespace {

using testing::example_score;
using testing::guitar_part;

// A file that cannot be opened reads as empty text, so a missing golden file shows up as a failed
// comparison.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::string page_of(const FingeredScore& score, const std::string& renderer = {}) {
  FormatOptions layout;
  layout.renderer = renderer;
  std::string page;
  const bool written = write_html(score, layout, [&](std::string_view piece) {
    page.append(piece);
    return true;
  });
  EXPECT_TRUE(written);
  return page;
}

// Moves on by one character after a match, so overlapping matches count too: "aa" is found twice
// in "aaa".
std::size_t count_of(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, and inside a helper it
// would leave the helper while the test ran on. It comes first in a test because page_assets() may
// be null and is dereferenced afterwards.
#define SKIP_WITHOUT_RENDERER() \
  if (page_assets() == nullptr) GTEST_SKIP() << page_assets_missing()

// `page` with its one copy of `part` replaced by `marker`; unchanged when the
// part is not there exactly once.
std::string with_marker(std::string page, std::string_view part, std::string_view marker) {
  const std::size_t at = page.find(part);
  if (at == std::string::npos || page.find(part, at + 1) != std::string::npos) return page;
  return page.replace(at, part.size(), marker);
}

// The page's own markup (the renderer comes from a folder beside it; the
// style and the script, kept in page/, stand as markers);
// FRETWRIGHT_UPDATE_GOLDEN=1 rewrites the golden file after a deliberate change.
TEST(HtmlWriter, ExampleMatchesGoldenFile) {
  SKIP_WITHOUT_RENDERER();
  const std::string path = std::string(FRETWRIGHT_GOLDEN_DIR) + "/html_example.html";
  const std::string page = page_of(example_score(), "fretwright-page/");
  // The markers below are put in only where a part occurs exactly once, so these two counts
  // explain a golden mismatch that would otherwise show the whole style or script.
  EXPECT_EQ(count_of(page, page_assets()->page_style), 1u);
  EXPECT_EQ(count_of(page, page_assets()->page_script), 1u);
  const std::string written = with_marker(with_marker(page, page_assets()->page_style, "/* page/page.css */\n"),
                                          page_assets()->page_script, "/* page/page.js */\n");
  if (std::getenv("FRETWRIGHT_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << written;
  EXPECT_EQ(written, read_file(path));
}

// Inline, the page holds alphaTab as published and both fonts, each script ended once.
TEST(HtmlWriter, InlinePageCarriesTheRenderer) {
  SKIP_WITHOUT_RENDERER();
  const std::string page = page_of(example_score());
  EXPECT_NE(page.find(page_assets()->alphatab_script), std::string::npos);
  EXPECT_NE(page.find("window.fretwrightAssets = {\n  musicFont: \"data:font/woff2;base64,d09G"), std::string::npos);
  // Counting openings and endings separately shows a script that is cut short by an ending inside
  // its own text.
  EXPECT_EQ(count_of(page, "<script"), 4u);
  EXPECT_EQ(count_of(page, "</script>"), 4u);
  EXPECT_EQ(page.find("<script src="), std::string::npos);
  // The script goes in unchanged and base64 makes the font longer, so the page must exceed the sum
  // of the two raw sizes.
  EXPECT_GT(page.size(), page_assets()->alphatab_script.size() + page_assets()->sound_font.size());
}

// Whatever the file's texts hold, they end no element, attribute or script and
// open no comment; the page stays valid UTF-8.
TEST(HtmlWriter, HostileTextsCannotBreakThePage) {
  SKIP_WITHOUT_RENDERER();
  const std::string hostile[] = {
      "</script><script>alert(1)</script>",
      "<!--<script>",
      "\"quoted\" 'single' & <b>bold</b>",
      std::string("bell\x07 nul") + '\0' + "\x1b[31m end",
      "bad \xff\xfe utf-8 \xc3",
      "line\xe2\x80\xa8separator \\ backslash",
      "</SCRIPT >",
  };
  for (const std::string& text : hostile) {
    FingeredScore score = example_score();
    // The text reaches the page through the file name, the part names, two kinds of text event
    // and, in the call of page_of() below, the renderer's path, which ends up in an attribute.
    score.file = "dir/" + text + ".mid";
    score.parts.front().part.name = text;
    score.parts.push_back(guitar_part(text, {{0, 480, 1, 0}}));
    score.texts.push_back({0, TextEvent::Kind::copyright, text});
    score.texts.push_back({0, TextEvent::Kind::text, text});
    const std::string page = page_of(score, "../" + text + "/");
    std::string lower = page;
    // HTML ignores case in tag names, so the search runs on a lower-case copy. The cast is needed
    // because tolower is undefined for negative values.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(count_of(lower, "<script"), 4u) << text;
    // Searched without the closing bracket, since an end tag with a space before the bracket ends
    // a script as well. Four is the number of scripts in the page itself, so a fifth would come
    // from the text.
    EXPECT_EQ(count_of(lower, "</script"), 4u) << text;
    EXPECT_EQ(count_of(lower, "<!--"), 0u) << text;
    EXPECT_EQ(count_of(page, "<b>"), 0u) << text;
    EXPECT_TRUE(is_valid_utf8(page)) << text;
    for (const char c : page) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20 || c == '\n') << text;
  }
}

TEST(HtmlWriter, SeveralPartsGetAPartChoice) {
  SKIP_WITHOUT_RENDERER();
  FingeredScore score = example_score();
  EXPECT_EQ(page_of(score).find("id=\"part\""), std::string::npos);
  score.parts.push_back(guitar_part("Second", {{0, 480, 2, 3}}));
  EXPECT_NE(page_of(score).find("<select id=\"part\">"), std::string::npos);
}

TEST(HtmlWriter, SharedRendererFiles) {
  SKIP_WITHOUT_RENDERER();
  const std::vector<RendererFile> files = shared_renderer_files();
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(files[0].name, renderer_script_name);
  // A search from the end limited to position 0 can match only at the start, which makes this a
  // prefix test.
  EXPECT_EQ(files[0].bytes.rfind("function fretwrightAlphaTab() {\n", 0), 0u);
  EXPECT_EQ(files[1].name, renderer_assets_name);
  // The sound font as base64: four characters for every three bytes, padded.
  const std::size_t start = files[1].bytes.find("soundFont: \"") + 12;
  const std::size_t end = files[1].bytes.find('"', start);
  // Adding 2 before the integer division rounds up to whole groups of three: 3 bytes give 4
  // characters, 4 bytes give 8.
  EXPECT_EQ(end - start, (page_assets()->sound_font.size() + 2) / 3 * 4);
  EXPECT_NE(files[2].bytes.find("Mozilla Public License"), std::string::npos);
  EXPECT_NE(files[2].bytes.find("SIL OPEN FONT LICENSE"), std::string::npos);
}

TEST(HtmlWriter, StopsWhenTheSinkDoes) {
  SKIP_WITHOUT_RENDERER();
  int pieces = 0;
  // The second piece is refused, and the count shows that no third one is offered.
  EXPECT_FALSE(write_html(example_score(), FormatOptions{}, [&](std::string_view) { return ++pieces < 2; }));
  EXPECT_EQ(pieces, 2);
}

TEST(HtmlText, EscapesForEachPlace) {
  // One input with the result expected in element content, in a quoted attribute and as a script
  // string with its quotes.
  struct Case {
    std::string in;
    std::string text;
    std::string attribute;
    std::string script;
  };
  const Case cases[] = {
      {"a<b>&c", "a&lt;b&gt;&amp;c", "a&lt;b&gt;&amp;c", "\"a\\u003cb\\u003e\\u0026c\""},
      {"\"it's\"", "\"it's\"", "&quot;it&#39;s&quot;", "\"\\\"it's\\\"\""},
      {"tab\there", "tabhere", "tabhere", "\"tab\\there\""},
      {"new\nline\r", "newline", "newline", "\"new\\nline\\u000d\""},
      {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9", "\"caf\xc3\xa9\""},
      {"\xe2\x80\xa8\xe2\x80\xa9", "\xe2\x80\xa8\xe2\x80\xa9", "\xe2\x80\xa8\xe2\x80\xa9", "\"\\u2028\\u2029\""},
      {"back\\slash\x7f", "back\\slash", "back\\slash", "\"back\\\\slash\\u007f\""},
  };
  for (const Case& c : cases) {
    std::string text, attribute, script;
    append_html_text(text, c.in);
    append_html_attribute(attribute, c.in);
    append_script_string(script, c.in);
    EXPECT_EQ(text, c.text) << c.in;
    EXPECT_EQ(attribute, c.attribute) << c.in;
    EXPECT_EQ(script, c.script) << c.in;
  }
  // Bytes that are not UTF-8: decoded as the file's texts are in element content, replaced in a script.
  std::string text, script;
  append_html_text(text, "\xe9t\xe9");
  append_script_string(script, "\xe9t\xc3");
  EXPECT_EQ(text, "\xc3\xa9t\xc3\xa9");
  EXPECT_EQ(script, "\"\\ufffdt\\ufffd\"");
}

TEST(HtmlText, UrlPathsArePercentEncoded) {
  std::string url;
  // Slashes and dots keep their meaning as path parts. A bare # or ? would end the path, and a
  // bare % would be read as the start of an escape. The byte 0xff is encoded as it stands, without
  // regard to UTF-8.
  append_url_path(url, "../a b/\"x\"<y>#?%\xff.html");
  EXPECT_EQ(url, "../a%20b/%22x%22%3Cy%3E%23%3F%25%FF.html");
}

}  // namespace
}  // namespace fretwright::score
