/*
 * Writes the renderer as two scripts, alphaTab's source inside a named function and the fonts as
 * base64 data in a global object, and can gather both with their licences as files in memory. Each
 * writer hands its pieces to the sink in document order through a chain of `&&`, so the first
 * refusal ends the output. The file list runs the same writers with a sink that appends to a
 * string.
 */
#include "score/formats/page/page_renderer.h"

#include "score/formats/page/page_assets.h"

namespace fretwright::score {

namespace {

// Base64 in pieces of a few dozen kilobytes.
bool write_base64(std::string_view bytes, const ByteSink& sink) {
  static constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Whole groups of three bytes keep '=' padding out of every piece but the last. A full piece
  // gives 49152 / 3 * 4 = 65536 characters, the room reserved below.
  constexpr std::size_t piece = 48 * 1024;  // a multiple of 3
  std::string out;
  out.reserve(piece / 3 * 4);
  for (std::size_t start = 0; start < bytes.size(); start += piece) {
    const std::string_view part = bytes.substr(start, piece);
    out.clear();
    std::size_t i = 0;
    for (; i + 3 <= part.size(); i += 3) {
      // The casts matter where char is signed: a byte above 127 would otherwise extend its sign
      // over the other two. "Man" is 0x4D616E and comes out as "TWFu".
      const unsigned value = static_cast<unsigned char>(part[i]) << 16 | static_cast<unsigned char>(part[i + 1]) << 8 |
                             static_cast<unsigned char>(part[i + 2]);
      out += digits[value >> 18];
      out += digits[value >> 12 & 63];
      out += digits[value >> 6 & 63];
      out += digits[value & 63];
    }
    // One or two bytes left over still fill four characters: "M" gives "TQ==", "Ma" gives "TWE=".
    if (const std::size_t left = part.size() - i; left > 0) {
      unsigned value = static_cast<unsigned char>(part[i]) << 16;
      if (left == 2) value |= static_cast<unsigned char>(part[i + 1]) << 8;
      out += digits[value >> 18];
      out += digits[value >> 12 & 63];
      out += left == 2 ? digits[value >> 6 & 63] : '=';
      out += '=';
    }
    if (!sink(out)) return false;
  }
  return true;
}

}  // namespace

bool write_renderer_script(const ByteSink& sink) {
  const PageAssets* assets = page_assets();
  return assets != nullptr && sink("function fretwrightAlphaTab() {\n") && sink(assets->alphatab_script) &&
         sink("\n}\nfretwrightAlphaTab();\n");
}

bool write_renderer_assets(const ByteSink& sink) {
  if (page_assets() == nullptr) return false;
  const PageAssets& assets = *page_assets();
  // Base64 holds no quote or backslash, so it can stand in a string literal unescaped.
  return sink("window.fretwrightAssets = {\n  musicFont: \"data:font/woff2;base64,") &&
         write_base64(assets.music_font, sink) && sink("\",\n  soundFont: \"") &&
         write_base64(assets.sound_font, sink) && sink("\"\n};\n");
}

std::vector<RendererFile> shared_renderer_files() {
  const PageAssets* assets = page_assets();
  if (assets == nullptr) return {};
  std::vector<RendererFile> files(3);
  const auto collect = [](std::string& into) {
    return [&into](std::string_view piece) {
      into.append(piece);
      return true;
    };
  };
  files[0].name = renderer_script_name;
  // The result can be ignored: the assets were checked above and this sink takes every piece.
  write_renderer_script(collect(files[0].bytes));
  files[1].name = renderer_assets_name;
  write_renderer_assets(collect(files[1].bytes));
  files[2].name = "LICENSES.txt";
  std::string& licences = files[2].bytes;
  licences +=
      "alphaTab.js holds alphaTab 1.8, under the Mozilla Public License 2.0 (MPL-2.0):\n"
      "https://github.com/CoderLine/alphaTab\n\n";
  licences += assets->alphatab_license;
  licences += "\n\nassets.js holds the Bravura music font, under the SIL Open Font License 1.1:\n\n";
  licences += assets->music_font_license;
  licences += "\n\nand the Sonivox sound font:\n\n";
  licences += assets->sound_font_license;
  return files;
}

}  // namespace fretwright::score
