// batch --format html: one shared renderer, pages that find it, an index of them.
#include "fretwright/batch_pages.h"

#include <gtest/gtest.h>

#include "score/formats/page/page_assets.h"
#include "tests/fretwright/batch_test_support.h"

namespace fretwright::testing {
namespace {

namespace fs = std::filesystem;

TEST(BatchPages, RendererUrlClimbsToTheOutputFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"song.html", "fretwright-page/"},
      {"a/song.html", "../fretwright-page/"},
      {"a/b/c/song.html", "../../../fretwright-page/"},
  };
  for (const auto& [output, url] : cases) EXPECT_EQ(batch::renderer_url_for(output), url) << output;
}

TEST(BatchPages, IndexNeverTakesAPagesName) {
  // Only names at the top of the output folder count. sub/index.html ends in the same file name
  // but leaves index.html free.
  std::vector<batch::BatchItem> items{{"x/song.mid", "song.html", ""}, {"x/index.mid", "sub/index.html", ""}};
  EXPECT_EQ(batch::index_name(items), "index.html");
  // With index.html and index-2.html both taken by pages, the number goes up until a name is free,
  // here 3.
  items.push_back({"x/index.mid", "index.html", ""});
  items.push_back({"x/index-2.mid", "index-2.html", ""});
  EXPECT_EQ(batch::index_name(items), "index-3.html");
}

TEST(BatchPages, OneRendererForAllPagesAndAnIndex) {
  // Without the page assets no HTML page can be made, so the test is skipped with the reason.
  if (score::page_assets() == nullptr) GTEST_SKIP() << score::page_assets_missing();
  ScratchFolder scratch("batch-pages");
  // This input becomes index.html, which pushes the generated index to index-2.html.
  scratch.add("in/index.mid", guitar_song(8));
  scratch.add("in/sub/deeper/two.mid", guitar_song(16));
  // The opening tag is a MIDI file's, the rest is not, so this input is found by name and fails
  // only when it is parsed.
  scratch.add("in/broken.mid", "MThd but not really");
  const fs::path out = scratch.path() / "out";
  const pid_t pid = start_program(
      FRETWRIGHT_PROGRAM, {"batch", "--format", "html", (scratch.path() / "in").string(), "--out", out.string()},
      scratch.add("stdin", ""), scratch.path() / "stdout", scratch.path() / "stderr");
  // One failed input is enough for exit status 1, even though the other two pages and the index
  // are written.
  EXPECT_EQ(wait_for(pid), 1) << read_all(scratch.path() / "stderr");

  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(out))
    if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(out).string());
  // A directory walk has no fixed order, so the names are sorted before the exact comparison,
  // which also catches stray files.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"fretwright-page/LICENSES.txt", "fretwright-page/alphaTab.js",
                                             "fretwright-page/assets.js", "index-2.html", "index.html",
                                             "sub/deeper/two.html"}));
  // This page lies two folders down, so its script paths climb twice.
  const std::string deep = read_all(out / "sub/deeper/two.html");
  EXPECT_NE(deep.find("<script src=\"../../fretwright-page/alphaTab.js\"></script>\n"
                      "<script src=\"../../fretwright-page/assets.js\"></script>\n"),
            std::string::npos);
  // The size limit shows that the page links to the renderer instead of carrying a copy of it.
  EXPECT_LT(deep.size(), 100000u);
  const std::string index = read_all(out / "index-2.html");
  EXPECT_NE(index.find("<a href=\"index.html\">index.html</a>"), std::string::npos) << index;
  EXPECT_NE(index.find("<a href=\"sub/deeper/two.html\">sub/deeper/two.html</a></td><td><ul><li>Guitar: E2 A2 D3 "
                       "G3 B3 E4, 16 notes, every chord within the hand's reach</li></ul>"),
            std::string::npos)
      << index;
  EXPECT_NE(index.find("broken.mid</td><td>not converted: "), std::string::npos) << index;
  EXPECT_NE(index.find("2 pages, 1 file not converted."), std::string::npos) << index;
}

}  // namespace
}  // namespace fretwright::testing
