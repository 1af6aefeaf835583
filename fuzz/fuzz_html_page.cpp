// The web page of any MIDI file: whatever its texts hold, the page keeps its
// four script elements, opens no comment and stays valid UTF-8. The renderer
// is left out of the page (a shared folder), so each run stays small.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "score/convert.h"
#include "score/text_encoding.h"

using namespace fretwright::score;

namespace {

std::size_t count_of(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ConvertOptions options;
  options.format = Format::html;
  options.layout.renderer = "fretwright-page/";
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string page;
  const ConvertResult result = convert_bytes(bytes, "fuzz.mid", options, page);
  if (!result.status || page.empty()) return 0;
  std::string lower = page;
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (count_of(lower, "<script") != 4 || count_of(lower, "</script") != 4) __builtin_trap();
  if (lower.find("<!--") != std::string::npos || !is_valid_utf8(page)) __builtin_trap();
  return 0;
}
