#pragma once
// Outputs appear whole or not at all: written under a temporary name in the
// folder they belong in, renamed over the final name once complete.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "score/formats/format.h"

namespace fretwright::batch {

// The temporary name of `path` for one writer: hidden, and distinct for
// every process and writer, so that parallel writers never share one.
std::filesystem::path temporary_name(const std::filesystem::path& path, int writer);

// Creates the folders above `path`, writes `bytes` to its temporary name and
// renames it to `path`; what stands at `path` is replaced only when it is a
// regular file. On failure nothing is left behind and `error` says why.
bool write_complete_file(const std::filesystem::path& path, std::string_view bytes, int writer, std::string& error);

// The same for a document made piece by piece: `produce` hands each piece to
// the sink it is given and returns false when the sink does or it fails.
bool write_complete_file(const std::filesystem::path& path, const std::function<bool(const score::ByteSink&)>& produce,
                         int writer, std::string& error);

// Removes, below `folder`, the temporaries of writers whose process has
// ended (killed before it could clean up). Returns how many.
long remove_stale_temporaries(const std::filesystem::path& folder);

}  // namespace fretwright::batch
