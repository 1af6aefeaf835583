#pragma once
// The renderer's part of a web page: alphaTab, wrapped in a function so that
// the page can hand alphaTab's own source to the player's worker, and the
// fonts as a script. A page carries them inline; the pages of a batch share
// one copy in a folder beside them.
#include <string>
#include <string_view>
#include <vector>

#include "score/formats/format.h"

namespace fretwright::score {

// The folder a batch writes the shared files into, below its output folder.
inline constexpr std::string_view shared_renderer_folder = "fretwright-page";
inline constexpr std::string_view renderer_script_name = "alphaTab.js";
inline constexpr std::string_view renderer_assets_name = "assets.js";

// Both scripts need the built-in assets: false when there are none, or when `sink` stops.
bool write_renderer_script(const ByteSink& sink);
bool write_renderer_assets(const ByteSink& sink);

struct RendererFile {
  std::string name;  // within shared_renderer_folder
  std::string bytes;
};
// The scripts and the licences of what they hold; empty without the assets.
std::vector<RendererFile> shared_renderer_files();

}  // namespace fretwright::score
