#pragma once
// Tunings by preset name or note names, and the instrument they make.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "score/score.h"
#include "score/status.h"

namespace fretwright::score {

constexpr int min_strings = 4;
constexpr int max_strings = 8;
constexpr int max_frets = 24;

// "E2" = 40, "C#4"/"Db4" = 61, "B0" = 23; octaves from -1. Nothing for
// anything else or a pitch outside 0..127.
std::optional<int> parse_note_name(std::string_view name);

// The tuning chosen for the notes of the file (see choose_tuning in fit.h).
constexpr std::string_view auto_tuning = "auto";

// The preset names, in the order the help lists them.
const std::vector<std::string_view>& tuning_preset_names();

// The open pitches (lowest string first) of a preset or of note names
// separated by blanks or commas; a failure when it is neither.
Status parse_tuning(std::string_view tuning, std::vector<std::uint8_t>& open_pitches);

// A six-string guitar in standard tuning, no capo: what a score without parts
// of its own is written for, and what the chord table's diagrams are drawn on.
Instrument standard_guitar();
bool is_standard_guitar(const Instrument& instrument);

// A whole instrument; `frets` 0..24, `capo` 0..frets.
Status make_instrument(std::string_view tuning, int frets, int capo, Instrument& instrument);

}  // namespace fretwright::score
