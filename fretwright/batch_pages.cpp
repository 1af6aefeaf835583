/*
 * Supplies what a batch of web pages shares: one copy of the renderer, each page's relative link
 * to it, and an index of all outcomes. The renderer is written before the conversions start.
 * During them, converted stores part summaries under a lock, keyed by output path, while file_done
 * collects outcomes and passes them to the next observer. write_index comes last and joins the two
 * by output path. File names, part names and messages are escaped before they enter the HTML.
 */
#include "fretwright/batch_pages.h"

#include <algorithm>
#include <tuple>

#include "fretwright/batch_output.h"
#include "score/formats/html_text.h"
#include "score/formats/html_writer.h"
#include "score/formats/page/page_assets.h"
#include "score/formats/page/page_renderer.h"

namespace fretwright::batch {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view index_style =
    "body { margin: 0; padding: 1rem 1.5rem; font-family: system-ui, sans-serif; color: #1d1d1f; "
    "background: #fafaf7; }\n"
    "table { border-collapse: collapse; } th, td { padding: 0.3rem 0.8rem; text-align: left; "
    "vertical-align: top; border-bottom: 1px solid #d0cfc6; }\n"
    "td ul { margin: 0; padding: 0; list-style: none; } .failed td { color: #a00; }\n";

// `parts` is null when no summary was recorded for the output, which is normal for a skipped or
// failed file; the status is therefore tested before the parts.
void append_row(std::string& out, const FileOutcome& outcome, const std::vector<std::string>* parts) {
  out += outcome.status == FileStatus::failed ? "<tr class=\"failed\"><td>" : "<tr><td>";
  const std::string output = outcome.output.generic_string();
  // A failed file has no new page to link to, so its row names the input instead.
  if (outcome.status == FileStatus::failed || output.empty()) {
    score::append_html_text(out, outcome.input.generic_string());
  } else {
    out += "<a href=\"";
    // The link target and the visible text need different escaping, so the same path is added
    // twice by different functions.
    score::append_url_path(out, output);
    out += "\">";
    score::append_html_text(out, output);
    out += "</a>";
  }
  out += "</td><td>";
  if (outcome.status == FileStatus::failed) {
    out += "not converted: ";
    score::append_html_text(out, outcome.message);
  } else if (outcome.status == FileStatus::skipped) {
    out += "kept from an earlier run";
  } else if (parts == nullptr || parts->empty()) {
    out += "no guitar part";
  } else {
    out += "<ul>";
    for (const std::string& part : *parts) {
      out += "<li>";
      score::append_html_text(out, part);
      out += "</li>";
    }
    out += "</ul>";
  }
  out += "</td></tr>\n";
}

}  // namespace

// One "../" for each folder above the page: "a/b/song.html" climbs twice and "song.html" not at
// all. `output` must be relative to the output folder.
std::string renderer_url_for(const fs::path& output) {
  std::string url;
  for (const fs::path& folder : output.parent_path())
    if (!folder.empty() && folder != ".") url += "../";
  url += score::shared_renderer_folder;
  url += '/';
  return url;
}

std::string index_name(const std::vector<BatchItem>& items) {
  const auto taken = [&](const std::string& name) {
    // Whole relative paths are compared, so "songs/index.html" does not occupy the name
    // "index.html".
    return std::any_of(items.begin(), items.end(), [&](const BatchItem& item) { return item.output == name; });
  };
  std::string name = "index.html";
  // With "index.html" and "index-2.html" both taken, the result is "index-3.html". The loop ends
  // because the list of items is finite.
  for (int n = 2; taken(name); ++n) name = "index-" + std::to_string(n) + ".html";
  return name;
}

BatchPages::BatchPages(fs::path out_dir, std::string index, BatchObserver& next)
    : out_dir_(std::move(out_dir)), index_(std::move(index)), next_(next) {}

bool BatchPages::write_renderer(std::string& error) const {
  const std::vector<score::RendererFile> files = score::shared_renderer_files();
  if (files.empty()) {
    error = std::string(score::page_assets_missing());
    return false;
  }
  const fs::path folder = out_dir_ / std::string(score::shared_renderer_folder);
  // Stops at the first file that cannot be written, with `error` already set by
  // write_complete_file.
  for (const score::RendererFile& file : files)
    if (!write_complete_file(folder / file.name, file.bytes, 0, error)) return false;
  return true;
}

score::FormatOptions BatchPages::layout_for(const score::FormatOptions& layout, const fs::path& output) const {
  score::FormatOptions page = layout;
  page.renderer = renderer_url_for(output);
  return page;
}

void BatchPages::converted(const fs::path& output, const score::FingeredScore& score) {
  std::vector<std::string> parts;
  parts.reserve(score.parts.size());
  // The summaries are made before the lock is taken, so other workers wait only for the map entry.
  // Keeping these strings also avoids holding on to whole scores.
  for (const score::FingeredPart& part : score.parts) parts.push_back(score::page_part_summary(part));
  const std::lock_guard<std::mutex> guard(lock_);
  parts_[output] = std::move(parts);
}

void BatchPages::file_done(const FileOutcome& outcome) {
  // No lock is taken for done_, so calls must not overlap each other or write_index.
  done_.push_back(outcome);
  next_.file_done(outcome);
}

bool BatchPages::write_index(std::string& error) const {
  std::vector<const FileOutcome*> rows;
  rows.reserve(done_.size());
  long pages = 0;
  for (const FileOutcome& outcome : done_) {
    rows.push_back(&outcome);
    // Skipped files count as pages, since theirs remain from an earlier run.
    if (outcome.status != FileStatus::failed) ++pages;
  }
  // Files finish in no fixed order; sorting by output and then input gives the same index order on
  // every run. Only pointers are moved, and done_ must not grow while they are in use.
  std::sort(rows.begin(), rows.end(), [](const FileOutcome* a, const FileOutcome* b) {
    return std::tie(a->output, a->input) < std::tie(b->output, b->input);
  });
  std::string out;
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"fretwright\">\n<title>Guitar tab pages</title>\n<style>\n";
  out += index_style;
  out += "</style>\n</head>\n<body>\n<h1>Guitar tab pages</h1>\n<p>";
  out += std::to_string(pages) + (pages == 1 ? " page" : " pages");
  if (const long failed = static_cast<long>(rows.size()) - pages; failed > 0)
    out += ", " + std::to_string(failed) + (failed == 1 ? " file" : " files") + " not converted";
  out +=
      ". Each page opens in a browser with no network.</p>\n"
      "<table>\n<thead><tr><th>Page</th><th>Parts</th></tr></thead>\n<tbody>\n";
  {
    const std::lock_guard<std::mutex> guard(lock_);
    for (const FileOutcome* outcome : rows) {
      const auto parts = parts_.find(outcome->output);
      append_row(out, *outcome, parts == parts_.end() ? nullptr : &parts->second);
    }
  }
  out += "</tbody>\n</table>\n</body>\n</html>\n";
  return write_complete_file(out_dir_ / index_, out, 0, error);
}

}  // namespace fretwright::batch
