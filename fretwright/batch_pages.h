#pragma once
// The web pages of a batch: the renderer's files written once into a folder
// below the output folder, every page loading them from there by a relative
// path, and an index of the pages with their parts and playability.
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "fretwright/batch_runner.h"
#include "fretwright/batch_sources.h"
#include "score/convert.h"

namespace fretwright::batch {

// The shared renderer folder as the page at `output` (relative to the output
// folder) reaches it: "../../fretwright-page/" for "a/b/song.html".
std::string renderer_url_for(const std::filesystem::path& output);

// The index's name: index.html, unless a page of the batch has that name.
std::string index_name(const std::vector<BatchItem>& items);

class BatchPages : public BatchObserver {
 public:
  BatchPages(std::filesystem::path out_dir, std::string index, BatchObserver& next);

  // Writes the renderer's files; false, with `error` saying why, when it cannot.
  bool write_renderer(std::string& error) const;
  // The layout of the page at `output`.
  score::FormatOptions layout_for(const score::FormatOptions& layout, const std::filesystem::path& output) const;
  // What a page shows of its parts; called on any thread.
  void converted(const std::filesystem::path& output, const score::FingeredScore& score);

  void file_done(const FileOutcome& outcome) override;
  void tick() override { next_.tick(); }

  // Writes the index of the files done.
  bool write_index(std::string& error) const;

 private:
  std::filesystem::path out_dir_;
  std::string index_;
  BatchObserver& next_;
  mutable std::mutex lock_;
  std::map<std::filesystem::path, std::vector<std::string>> parts_;  // by output, guarded by lock_
  std::vector<FileOutcome> done_;                                    // on the batch's thread only
};

}  // namespace fretwright::batch
