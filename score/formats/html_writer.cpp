/*
 * Builds one HTML page that shows and plays a fingered score. The visible frame comes first:
 * header, player controls, an empty main element, texts and footer. The score itself follows as
 * alphaTex inside a JSON script element, then the renderer, either written into the page or
 * linked, and last the page's own script. Text from the score goes through the escaping functions,
 * while the fixed style and script are pasted as they are. The page reaches the sink in pieces,
 * and the first refusal ends the work with false.
 */
#include "score/formats/html_writer.h"

#include "score/fit.h"
#include "score/formats/alphatex_writer.h"
#include "score/formats/html_text.h"
#include "score/formats/page/page_assets.h"
#include "score/formats/page/page_renderer.h"
#include "score/formats/rhythm_layout.h"
#include "score/names.h"
#include "score/text_encoding.h"

namespace fretwright::score {

namespace {

// The file texts shown under the score; a file may hold thousands.
constexpr std::size_t shown_texts = 50;

// Returns a view into the part or of a literal, so the part must outlive the result.
std::string_view part_name(const FingeredPart& part) {
  return part.part.name.empty() ? std::string_view("Guitar") : std::string_view(part.part.name);
}

void append_header(std::string& out, const FingeredScore& score, std::string_view title, const PageAssets& assets) {
  out +=
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<meta name=\"generator\" content=\"fretwright\">\n<meta name=\"description\" content=\"Guitar tab of ";
  append_html_attribute(out, title);
  out += "\">\n<title>";
  append_html_text(out, title);
  out += "</title>\n<style>\n";
  // Pasted without escaping, so the style must never contain a closing style tag.
  out += assets.page_style;
  out += "</style>\n</head>\n<body>\n<header>\n<h1>";
  append_html_text(out, title);
  out += "</h1>\n";
  // Tested after conversion, since bytes that are not empty can still convert to nothing and would
  // leave an empty paragraph.
  if (!text_to_utf8(score.composer).empty()) {
    out += "<p class=\"composer\">";
    append_html_text(out, score.composer);
    out += "</p>\n";
  }
  for (const TextEvent& text : score.texts) {
    if (text.kind != TextEvent::Kind::copyright || text_to_utf8(text.bytes).empty()) continue;
    out += "<p class=\"copyright\">";
    append_html_text(out, text.bytes);
    out += "</p>\n";
    break;
  }
  out += "<ul class=\"parts\">\n";
  for (const FingeredPart& part : score.parts) {
    out += "<li>";
    append_html_text(out, page_part_summary(part));
    out += "</li>\n";
  }
  out += "</ul>\n</header>\n";
}

void append_controls(std::string& out, const FingeredScore& score) {
  out +=
      "<nav class=\"controls\" aria-label=\"Player\">\n"
      "<button id=\"play\" type=\"button\" aria-pressed=\"false\" disabled>Play</button>\n"
      "<button id=\"stop\" type=\"button\" disabled>Stop</button>\n"
      "<label>Tempo <select id=\"speed\">";
  // The two arrays run in parallel: the value at an index is the factor, the percent its label, so
  // 0.75 shows as 75%. A speed added to one needs its partner in the other.
  static constexpr std::string_view speeds[] = {"0.25", "0.5", "0.75", "0.9", "1", "1.1", "1.25", "1.5", "2"};
  static constexpr std::string_view percents[] = {"25", "50", "75", "90", "100", "110", "125", "150", "200"};
  for (std::size_t i = 0; i < std::size(speeds); ++i) {
    out += "<option value=\"";
    out += speeds[i];
    out += speeds[i] == "1" ? "\" selected>" : "\">";
    out += percents[i];
    out += "%</option>";
  }
  out +=
      "</select></label>\n"
      "<label><input id=\"loop\" type=\"checkbox\"> Loop</label>\n";
  // With a single part there is nothing to choose between.
  if (score.parts.size() > 1) {
    out += "<label>Part <select id=\"part\"><option value=\"all\" selected>All parts</option></select></label>\n";
  }
  out +=
      "<span id=\"position\">0:00 / 0:00</span>\n"
      "<span id=\"status\" role=\"status\">Drawing the score\xe2\x80\xa6</span>\n</nav>\n";
}

void append_texts(std::string& out, const FingeredScore& score) {
  std::size_t count = 0;
  for (const TextEvent& text : score.texts) {
    if (text.kind != TextEvent::Kind::text && text.kind != TextEvent::Kind::marker) continue;
    if (text_to_utf8(text.bytes).empty()) continue;
    // Opened only when the first text to show turns up, so a file without one gets no empty box.
    if (count == 0) out += "<details>\n<summary>Texts in the file</summary>\n<ul>\n";
    // The 51st text ends the loop before it is written; count stays above zero, so the list is
    // still closed below.
    if (++count > shown_texts) break;
    out += "<li>";
    append_html_text(out, text.bytes);
    out += "</li>\n";
  }
  if (count > 0) out += "</ul>\n</details>\n";
}

}  // namespace

// Returns plain UTF-8 without HTML escaping, which is left to the caller. A part with capo 2, one
// note and no violations ends in ", capo 2, 1 note, every chord within the hand's reach".
std::string page_part_summary(const FingeredPart& part) {
  std::string line = text_to_utf8(part_name(part));
  line += ": ";
  for (std::size_t i = 0; i < part.instrument.open_pitches.size(); ++i) {
    if (i > 0) line += ' ';
    line += note_name(part.instrument.open_pitches[i]);
  }
  if (part.instrument.capo > 0) line += ", capo " + std::to_string(part.instrument.capo);
  const Playability& play = part.playability;
  line += ", " + std::to_string(play.notes) + (play.notes == 1 ? " note" : " notes");
  if (play.hard_violations == 0) {
    line += ", every chord within the hand's reach";
  } else {
    line += ", " + std::to_string(play.hard_violations) + (play.hard_violations == 1 ? " chord" : " chords") +
            " beyond the hand's reach";
    // Nested under the hard violations because the count is worded as a share of them: 3 hard and
    // 1 avoidable give "3 chords beyond the hand's reach (1 of them playable with another
    // fingering)".
    if (play.avoidable_violations > 0)
      line += " (" + std::to_string(play.avoidable_violations) + " of them playable with another fingering)";
  }
  return line;
}

// Everything up to the JSON data is gathered in one string and sent as the first piece; the
// scripts follow. After a false, the sink may already hold part of a page.
bool write_html(const FingeredScore& score, const FormatOptions& layout, const ByteSink& sink) {
  const PageAssets* assets = page_assets();
  // Checked before anything is sent, so missing assets leave the sink untouched.
  if (assets == nullptr) return false;
  // As the alphaTex names it: the file's own title, else the file's name.
  const std::string_view title =
      text_to_utf8(score.title).empty() ? file_stem(score.file) : std::string_view(score.title);
  std::string out;
  append_header(out, score, title, *assets);
  append_controls(out, score);
  out += "<main id=\"score\"></main>\n";
  append_texts(out, score);
  out += "<footer>Made by fretwright from ";
  std::string_view file = score.file;
  // Cuts at the last slash of either kind, so the page names the file but not its folders; a name
  // without a slash stays whole.
  if (const std::size_t slash = file.find_last_of("/\\"); slash != std::string_view::npos)
    file.remove_prefix(slash + 1);
  append_html_text(out, file);
  out +=
      ". Drawn and played by alphaTab (MPL-2.0) with the Bravura font (SIL OFL 1.1) and the Sonivox sound font "
      "(Apache-2.0).</footer>\n";

  // The score as data: a JSON script element, never run, which no text can end early.
  const std::size_t bars = score.parts.empty() ? 0 : RhythmGrid(score, layout.quantize).measures().size();
  // A score without parts counts 0 bars and no grid is built. The grid takes the same quantize
  // setting from the layout that is handed to the alphaTex writer.
  out += "<script type=\"application/json\" id=\"fretwright-score\">{\"bars\": ";
  out += std::to_string(bars);
  out += ", \"renderer\": ";
  append_script_string(out, layout.renderer);
  out += ", \"tex\": ";
  append_script_string(out, write_alphatex(score, layout));
  out += "}</script>\n";
  if (!sink(out)) return false;
  // This text is already with the sink; without clearing, the last call would send it a second
  // time.
  out.clear();

  if (layout.renderer.empty()) {
    // The chain runs from left to right and stops at the first refusal, so the order of the calls
    // is the order in the page. The renderer's pieces go straight to the sink and never pass
    // through out.
    if (!sink("<script>\n") || !write_renderer_script(sink) || !sink("</script>\n<script>\n") ||
        !write_renderer_assets(sink) || !sink("</script>\n")) {
      return false;
    }
  } else {
    for (const std::string_view name : {renderer_script_name, renderer_assets_name}) {
      out += "<script src=\"";
      // Prefix and name are joined with no slash between them, so a folder has to bring its own at
      // the end: "lib/" works as a folder, "lib" would merge with the file name.
      append_url_path(out, layout.renderer);
      append_url_path(out, name);
      out += "\"></script>\n";
    }
  }
  // Comes last, so that the main element, the score data and the renderer scripts stand before it
  // in the document.
  out += "<script>\n";
  out += assets->page_script;
  out += "</script>\n</body>\n</html>\n";
  return sink(out);
}

}  // namespace fretwright::score
