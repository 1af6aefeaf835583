/*
 * Answers questions about the output formats from one constant table, whose rows pair a format
 * with its name, title and suffixes. Lookups by format, path or name scan it in order, and the
 * list of names is built from the same rows, so a new row reaches them all. Nothing here changes
 * after compilation.
 */
#include "score/formats/format.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace fretwright::score {

namespace {

// The table holds only spans onto these arrays, so they must live as long as it does.
constexpr std::array<std::string_view, 2> musicxml_suffixes{".musicxml", ".xml"};
constexpr std::array<std::string_view, 1> alphatex_suffixes{".atex"};
constexpr std::array<std::string_view, 1> text_suffixes{".txt"};
constexpr std::array<std::string_view, 1> json_suffixes{".json"};
constexpr std::array<std::string_view, 1> gp5_suffixes{".gp5"};
constexpr std::array<std::string_view, 2> html_suffixes{".html", ".htm"};

constexpr std::array<FormatInfo, 6> format_table{{
    {Format::musicxml, "musicxml", "MusicXML", musicxml_suffixes},
    {Format::alphatex, "alphatex", "alphaTex", alphatex_suffixes},
    {Format::text, "text", "Text tab", text_suffixes},
    {Format::json, "json", "JSON", json_suffixes},
    {Format::gp5, "gp5", "Guitar Pro 5", gp5_suffixes},
    {Format::html, "html", "Web page", html_suffixes},
}};

// Only `a` is folded, so `lower_case` must be so already. Sizes are compared first because
// std::equal would read past a shorter second range.
bool same_letters(std::string_view a, std::string_view lower_case) {
  return a.size() == lower_case.size() && std::equal(a.begin(), a.end(), lower_case.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == y;
         });
}

}  // namespace

std::span<const FormatInfo> formats() { return format_table; }

const FormatInfo& format_info(Format format) {
  for (const FormatInfo& info : format_table)
    if (info.format == format) return info;
  // A value without a row gets the first one, MusicXML.
  return format_table.front();
}

std::optional<Format> format_for_path(std::string_view path) {
  const std::size_t slash = path.find_last_of('/');
  const std::size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a folder: "out.d/song" has no suffix.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return std::nullopt;
  const std::string_view suffix = path.substr(dot);
  for (const FormatInfo& info : format_table)
    for (std::string_view known : info.suffixes)
      if (same_letters(suffix, known)) return info.format;
  return std::nullopt;
}

// Unlike suffixes, names must match in case: "GP5" finds nothing.
std::optional<Format> format_for_name(std::string_view name) {
  for (const FormatInfo& info : format_table)
    if (info.name == name) return info.format;
  return std::nullopt;
}

std::string_view format_suffix(Format format) { return format_info(format).suffixes.front(); }

std::string format_names() {
  std::string names;
  for (std::size_t i = 0; i < format_table.size(); ++i) {
    if (i > 0) names += i + 1 == format_table.size() ? " or " : ", ";
    names += format_table[i].name;
  }
  return names;
}

}  // namespace fretwright::score
