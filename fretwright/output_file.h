#pragma once
// Writes a finished document where the user asked: standard output for
// "-", else a temporary file beside the target, renamed over it when
// complete, so a failed write never leaves a half-written output.
#include <functional>
#include <string>
#include <string_view>

namespace fretwright::program {

using ByteSink = std::function<bool(std::string_view)>;

bool write_output(const std::string& path, std::string_view bytes, std::string& error);

// The same for a document made piece by piece: `produce` hands each piece to the sink it is given
// and returns false when the sink does (the output is then left as it was).
bool write_output(const std::string& path, const std::function<bool(const ByteSink&)>& produce, std::string& error);

}  // namespace fretwright::program
