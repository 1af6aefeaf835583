/*
 * Finds a piece's title and composer and cleans part names by matching raw text against short word
 * lists. Matching uses lowered or folded copies, while the names returned are cut from the
 * original bytes, except for the fixed word "Guitar". An empty result means that nothing usable
 * was found. The functions share no state.
 */
#include "score/names.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace fretwright::score {
namespace {

std::string_view trimmed(std::string_view text) {
  // Control bytes count as blank, NUL included. Where char is signed, the bytes of non-ASCII
  // letters would be negative without the cast and be trimmed too.
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values other than EOF, hence the cast. Bytes map one to
  // one, so composer_of can use a length matched here as an offset into the original line.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Letters and digits only, lower case: "MIDI Guitar" -> "midiguitar".
std::string folded(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte)) out += static_cast<char>(std::tolower(byte));
  }
  return out;
}

bool is_placeholder(std::string_view name) {
  // Trailing digits go after folding: "Track 12" becomes "track12" and then "track". A name of
  // digits alone ends up as the empty entry.
  std::string word = folded(name);
  while (!word.empty() && std::isdigit(static_cast<unsigned char>(word.back()))) word.pop_back();
  static constexpr std::array<std::string_view, 10> placeholders = {
      "", "untitled", "track", "spur", "staff", "sequence", "seq", "piste", "traccia", "noname"};
  if (std::find(placeholders.begin(), placeholders.end(), word) != placeholders.end()) return true;
  // The marks contain punctuation, which folding would remove, so they are sought in text that is
  // only lowered.
  const std::string text = lower(name);
  for (std::string_view mark : {"http:", "https:", "www.", "copyright", "(c)", "\xc2\xa9"}) {
    if (text.find(mark) != std::string::npos) return true;
  }
  return false;
}

// Words that name an instrument or a part rather than a piece.
bool names_an_instrument(std::string_view name) {
  const std::string word = folded(name);
  static constexpr std::array<std::string_view, 22> instruments = {
      "guitar",     "guitare", "gitarre", "chitarra", "guitarra", "piano", "bass",  "drum",
      "percussion", "lead",    "rhythm",  "rythm",    "solo",     "vocal", "voice", "melody",
      "strings",    "organ",   "synth",   "acoustic", "fretless", "staff"};
  return std::any_of(instruments.begin(), instruments.end(),
                     [&](std::string_view instrument) { return word.find(instrument) != std::string::npos; });
}

}  // namespace

std::string title_of(const Score& score) {
  if (score.tracks.empty()) return {};
  const Track& first = score.tracks.front();
  // The check for no tracks above must come first, as begin() + 1 needs an element to step over.
  const bool others_play = std::any_of(score.tracks.begin() + 1, score.tracks.end(),
                                       [](const Track& track) { return !track.notes.empty(); });
  if (!first.notes.empty() && others_play) return {};
  const std::string_view name = trimmed(first.name);
  // A lone track that plays is often named for its instrument.
  if (is_placeholder(name) || (!first.notes.empty() && names_an_instrument(name))) return {};
  return std::string(name);
}

std::string composer_of(const Score& score) {
  static constexpr std::array<std::string_view, 8> lead_ins = {
      "composer:",           "composed by ", "music by ",  "words and music by ",
      "music and words by ", "music:",       "komponist:", "compositor:"};
  for (const Track& track : score.tracks) {
    for (const TextEvent& text : track.texts) {
      if (text.kind != TextEvent::Kind::text && text.kind != TextEvent::Kind::copyright) continue;
      const std::string_view line = trimmed(text.bytes);
      const std::string start = lower(line.substr(0, 24));
      for (std::string_view lead_in : lead_ins) {
        // A match also proves that the line is at least as long as the lead-in, which keeps the
        // substr below in range.
        if (start.compare(0, lead_in.size(), lead_in) != 0) continue;
        const std::string_view name = trimmed(line.substr(lead_in.size()));
        // "<Name>" is a program's template left unfilled.
        if (name.empty() || name.size() > 80 || name.find('<') != std::string_view::npos ||
            name.find('\n') != std::string_view::npos) {
          continue;
        }
        return std::string(name);
      }
    }
  }
  return {};
}

std::string without_voice_suffix(std::string_view name) {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return std::string(name);
  const std::string_view family = trimmed(name.substr(0, colon));
  if (family.empty() || family.front() == '\\') return {};
  const std::string word = folded(family);
  // Tested before "staff", so "Guitar Staff:one" gives "Guitar" and not an empty name.
  if (word.find("guitar") != std::string::npos) return "Guitar";
  if (word.find("staff") != std::string::npos || word == "upper" || word == "lower" || word == "voice") return {};
  return std::string(family);
}

std::string_view file_stem(std::string_view path) {
  // The folder goes first, so that a dot in it is not taken for the suffix: "v1.2/song" gives
  // "song".
  if (const std::size_t slash = path.find_last_of("/\\"); slash != std::string_view::npos)
    path.remove_prefix(slash + 1);
  // Only the last suffix goes, "a.b.mid" giving "a.b", and a leading dot stays, so ".mid" is kept
  // whole. The result is a view into the caller's path and must not outlive it.
  if (const std::size_t dot = path.rfind('.'); dot != std::string_view::npos && dot > 0) path = path.substr(0, dot);
  return path;
}

}  // namespace fretwright::score
