#pragma once
// The output formats and how the writers lay the music out: one table that
// `fretwright convert`, `fretwright batch` and the windowed edition's Export read.
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace fretwright::score {

enum class Format { musicxml, alphatex, text, json, gp5, html };

// How the writers lay the music out.
struct FormatOptions {
  // The finest straight value in notes a whole; each beat takes the simplest
  // subdivision up to it (with triplets and sextuplets) that explains its
  // onsets. 32 is `auto`; 0 keeps ticks exactly.
  int quantize = 32;
  int width = 80;           // text tab: characters a line
  bool tab_rhythm = false;  // stems, beams and rests on the TAB staff too, for tab-only readers
  std::string renderer;     // html: the folder of a shared renderer, a relative URL; empty puts it into the page
};

struct FormatInfo {
  Format format;
  std::string_view name;                       // as --format takes it
  std::string_view title;                      // as a menu or a dialog shows it
  std::span<const std::string_view> suffixes;  // lower case, the first one written by default
};

// Every format, in the order menus and help texts list them.
std::span<const FormatInfo> formats();
const FormatInfo& format_info(Format format);

// The format of a known suffix (any case), of a name; nothing for others.
std::optional<Format> format_for_path(std::string_view path);
std::optional<Format> format_for_name(std::string_view name);
std::string_view format_suffix(Format format);  // the suffix written by default, with its dot
std::string format_names();                     // "musicxml, alphatex, text, json, gp5 or html"

// Where a writer hands a document piece by piece; returns false to stop it.
using ByteSink = std::function<bool(std::string_view)>;

}  // namespace fretwright::score
