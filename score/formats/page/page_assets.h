#pragma once
// What a web page is made of besides the score: alphaTab (MPL-2.0), its music
// font (Bravura, SIL OFL 1.1) and a sound font (Sonivox, Apache-2.0), built in
// from web/node_modules, and the page's own script and style.
#include <string_view>

namespace fretwright::score {

struct PageAssets {
  std::string_view alphatab_script;  // alphaTab.min.js as published
  std::string_view music_font;       // WOFF2
  std::string_view sound_font;       // SF3
  std::string_view alphatab_license;
  std::string_view music_font_license;
  std::string_view sound_font_license;
  std::string_view page_script;
  std::string_view page_style;
};

// The assets of this build; nothing when it was built without them.
const PageAssets* page_assets();
// Why there are none, for a message; empty when there are.
std::string_view page_assets_missing();

}  // namespace fretwright::score
