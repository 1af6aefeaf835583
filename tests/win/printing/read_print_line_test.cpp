/*
 * Checks how read_print_line cuts the bytes of a file into lines, with a table of byte strings and
 * the lines expected from each. read_all writes the bytes to a temporary file and calls the reader
 * until it returns false, so a row tests both the text of the lines and the place where reading
 * stops.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "tests/win/printing/print_test_files.h"
#include "win/printing/print_tab.h"

namespace fretwright::win {
namespace {

using testing::separator;

std::vector<std::string> read_all(const std::string& bytes, int track_number) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
  std::fwrite(bytes.data(), 1, bytes.size(), file.get());
  // Writing leaves the position at the end of the file. Without the rewind the first read would
  // find nothing, and a stream needs a positioning call between writing and reading.
  std::rewind(file.get());
  std::vector<std::string> lines;
  std::string line;
  while (read_print_line(file.get(), track_number, line)) lines.push_back(line);
  return lines;
}

TEST(ReadPrintLine, SplitsAtCrLfOnly) {
  struct Case {
    const char* what;
    std::string bytes;
    int track_number;
    std::vector<std::string> lines;
  };
  // With track number 0 a separator is dropped and reading goes on past it. With track number 1
  // reading stops there, so "cd" has no CR LF before the stop and is not returned.
  const Case cases[] = {
      {"a lone LF stays in the line", "a\nb\r\nc\r\n", 0, {"a\nb", "c"}},
      {"a lone CR stays in the line", "a\rb\r\n", 0, {"a\rb"}},
      {"empty lines", "\r\n\r\nx\r\n", 0, {"", "", "x"}},
      {"text after the last line end is not returned", "x\r\ntail", 0, {"x"}},
      {"a separator inside a line is dropped", "ab" + separator + "cd\r\n", 0, {"abcd"}},
      {"a separator between CR and LF is dropped", "q\r" + separator + "\n", 0, {"q"}},
      {"a separator ends a track's part", "ab\r\ncd" + separator + "ef\r\n", 1, {"ab"}},
      {"a long line comes whole", std::string(300, 'x') + "\r\n", 0, {std::string(300, 'x')}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_all(c.bytes, c.track_number), c.lines) << c.what;
  }
}

}  // namespace
}  // namespace fretwright::win
