#pragma once
// Writes a finished document where the user asked: standard output for
// "-", else a temporary file beside the target, renamed over it when
// complete, so a failed write never leaves a half-written output.
#include <string>
#include <string_view>

namespace fretwright::program {

bool write_output(const std::string& path, std::string_view bytes, std::string& error);

}  // namespace fretwright::program
