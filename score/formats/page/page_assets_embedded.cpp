// alphaTab's files and the page's own, built into the program by the
// assembler so that no run reads them from disk or the network.
#include "page_asset_paths.h"
#include "page_assets.h"

// The end label stands before the extra zero byte, which keeps that byte out of the length taken
// between the two labels. `.previous` goes back to the section in use before; without it, what the
// compiler emits next would land in .rodata. `path` must be string literals, which join with the
// text around them.
#define FRETWRIGHT_EMBED(name, path)                  \
  ".section .rodata\n"                                \
  ".balign 16\n"                                      \
  ".globl fretwright_page_" #name "\n"                \
  "fretwright_page_" #name ":\n"                      \
  ".incbin \"" path "\"\n"                            \
  ".globl fretwright_page_" #name "_end\n"            \
  "fretwright_page_" #name "_end:\n"                  \
  ".byte 0\n"                                         \
  ".previous\n"

// The assembler opens these paths, so an absent file stops the build. A name declared below
// without its block here fails at link time.
asm(FRETWRIGHT_EMBED(alphatab_script, FRETWRIGHT_ALPHATAB_DIST "/alphaTab.min.js")
    FRETWRIGHT_EMBED(music_font, FRETWRIGHT_ALPHATAB_DIST "/font/Bravura.woff2")
    FRETWRIGHT_EMBED(sound_font, FRETWRIGHT_ALPHATAB_DIST "/soundfont/sonivox.sf3")
    FRETWRIGHT_EMBED(alphatab_license, FRETWRIGHT_ALPHATAB_DIST "/../LICENSE")
    FRETWRIGHT_EMBED(music_font_license, FRETWRIGHT_ALPHATAB_DIST "/font/Bravura-OFL.txt")
    FRETWRIGHT_EMBED(sound_font_license, FRETWRIGHT_ALPHATAB_DIST "/soundfont/LICENSE")
    FRETWRIGHT_EMBED(page_script, FRETWRIGHT_PAGE_SOURCE "/page.js")
    FRETWRIGHT_EMBED(page_style, FRETWRIGHT_PAGE_SOURCE "/page.css"));

// Arrays of unknown size, because a label is only an address: declared as `const char*`, it would
// take the file's first bytes for a pointer.
#define FRETWRIGHT_DECLARE(name) \
  extern const char fretwright_page_##name[]; \
  extern const char fretwright_page_##name##_end[];

extern "C" {
FRETWRIGHT_DECLARE(alphatab_script)
FRETWRIGHT_DECLARE(music_font)
FRETWRIGHT_DECLARE(sound_font)
FRETWRIGHT_DECLARE(alphatab_license)
FRETWRIGHT_DECLARE(music_font_license)
FRETWRIGHT_DECLARE(sound_font_license)
FRETWRIGHT_DECLARE(page_script)
FRETWRIGHT_DECLARE(page_style)
}

namespace fretwright::score {

namespace {

std::string_view bytes_between(const char* begin, const char* end) {
  return {begin, static_cast<std::size_t>(end - begin)};
}

}  // namespace

#define FRETWRIGHT_BYTES(name) bytes_between(fretwright_page_##name, fretwright_page_##name##_end)

const PageAssets* page_assets() {
  // Filled by position, so the order must follow the fields of PageAssets; all are string_views,
  // and a swapped pair would still compile.
  static const PageAssets assets{
      FRETWRIGHT_BYTES(alphatab_script),  FRETWRIGHT_BYTES(music_font),
      FRETWRIGHT_BYTES(sound_font),       FRETWRIGHT_BYTES(alphatab_license),
      FRETWRIGHT_BYTES(music_font_license), FRETWRIGHT_BYTES(sound_font_license),
      FRETWRIGHT_BYTES(page_script),      FRETWRIGHT_BYTES(page_style),
  };
  return &assets;
}

std::string_view page_assets_missing() { return {}; }

}  // namespace fretwright::score
