/*
 * Turns tuning text into open-string pitches and builds a checked Instrument from them.
 * make_instrument checks frets and capo, then has parse_tuning look the text up among the presets
 * or split it into note names, each read by parse_note_name. Presets are stored as note names too,
 * so both ways run through the same parser.
 */
#include "score/instrument.h"

#include <array>
#include <cctype>

namespace fretwright::score {

namespace {

struct Preset {
  std::string_view name;
  std::string_view notes;
};

// Concert pitch, lowest string first.
constexpr std::array<Preset, 11> presets = {{
    {"standard", "E2 A2 D3 G3 B3 E4"},
    {"drop-d", "D2 A2 D3 G3 B3 E4"},
    {"open-g", "D2 G2 D3 G3 B3 D4"},
    {"d-modal", "D2 A2 D3 G3 A3 D4"},
    {"dadgad", "D2 A2 D3 G3 A3 D4"},
    {"open-d", "D2 A2 D3 F#3 A3 D4"},
    {"open-e", "E2 B2 E3 G#3 B3 E4"},
    {"half-down", "D#2 G#2 C#3 F#3 A#3 D#4"},
    {"seven-string", "B1 E2 A2 D3 G3 B3 E4"},
    {"bass", "E1 A1 D2 G2"},
    {"bass-five", "B0 E1 A1 D2 G2"},
}};

}  // namespace

// "F#3": F gives class 5, the sharp makes it 6, and (3 + 1) * 12 + 6 = 54. The class is not
// wrapped, so an accidental may cross the octave: "Cb4" is 60 - 1 = 59, the same pitch as B3.
std::optional<int> parse_note_name(std::string_view name) {
  static constexpr int letter_classes[7] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (name.empty()) return std::nullopt;
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  if (letter < 'A' || letter > 'G') return std::nullopt;
  int pitch_class = letter_classes[letter - 'A'];
  std::size_t i = 1;
  if (i < name.size() && (name[i] == '#' || name[i] == 'b')) pitch_class += name[i++] == '#' ? 1 : -1;
  bool negative = false;
  if (i < name.size() && name[i] == '-') {
    negative = true;
    ++i;
  }
  // Refuses a name without octave digits, such as "E" or "E-"; two digits at most also keep the
  // octave far from overflow.
  if (i == name.size() || name.size() - i > 2) return std::nullopt;
  int octave = 0;
  for (; i < name.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(name[i]))) return std::nullopt;
    octave = octave * 10 + (name[i] - '0');
  }
  if (negative) octave = -octave;
  const int pitch = (octave + 1) * 12 + pitch_class;
  if (pitch < 0 || pitch > 127) return std::nullopt;
  return pitch;
}

const std::vector<std::string_view>& tuning_preset_names() {
  static const std::vector<std::string_view> names = [] {
    std::vector<std::string_view> out;
    for (const Preset& p : presets) out.push_back(p.name);
    return out;
  }();
  return names;
}

Status parse_tuning(std::string_view tuning, std::vector<std::uint8_t>& open_pitches) {
  // Preset names match exactly, case included. The recursion goes one level deep, as no preset's
  // notes are themselves a preset name.
  for (const Preset& p : presets)
    if (p.name == tuning) return parse_tuning(p.notes, open_pitches);
  open_pitches.clear();
  std::size_t i = 0;
  while (i < tuning.size()) {
    while (i < tuning.size() && (tuning[i] == ' ' || tuning[i] == ',' || tuning[i] == '\t')) ++i;
    std::size_t end = i;
    while (end < tuning.size() && tuning[end] != ' ' && tuning[end] != ',' && tuning[end] != '\t') ++end;
    // Only separators were left.
    if (end == i) break;
    const std::string_view word = tuning.substr(i, end - i);
    const std::optional<int> pitch = parse_note_name(word);
    if (!pitch)
      return Status::failure("unknown tuning \"" + std::string(tuning) + "\": \"" + std::string(word) +
                             "\" is neither a preset nor a note name such as E2 or F#3");
    // Tested before the push, so an eighth string is taken and a ninth fails, with the first eight
    // left in open_pitches.
    if (open_pitches.size() == max_strings)
      return Status::failure("tuning \"" + std::string(tuning) + "\" has more than 8 strings");
    open_pitches.push_back(static_cast<std::uint8_t>(*pitch));
    i = end;
  }
  if (open_pitches.size() < min_strings)
    return Status::failure("tuning \"" + std::string(tuning) +
                           "\" needs 4 to 8 strings (a preset or note names, lowest first)");
  return {};
}

Status make_instrument(std::string_view tuning, int frets, int capo, Instrument& instrument) {
  if (frets < 0 || frets > max_frets) return Status::failure("frets must be 0 to 24, not " + std::to_string(frets));
  if (capo < 0 || capo > frets)
    return Status::failure("capo must be 0 to the number of frets (" + std::to_string(frets) + "), not " +
                           std::to_string(capo));
  // Built apart and moved out at the end, so a failure leaves the caller's instrument untouched.
  Instrument made;
  if (Status parsed = parse_tuning(tuning, made.open_pitches); !parsed) return parsed;
  for (std::uint8_t pitch : made.open_pitches) {
    // The highest fret of each string must still be a MIDI note: E4 with 24 frets reaches 64 + 24
    // = 88.
    if (pitch + frets > 127)
      return Status::failure("tuning \"" + std::string(tuning) + "\" reaches past the highest MIDI note");
  }
  made.tuning_name = std::string(tuning);
  made.frets = frets;
  made.capo = capo;
  instrument = std::move(made);
  return {};
}

Instrument standard_guitar() {
  Instrument guitar;
  guitar.tuning_name = "standard";
  guitar.open_pitches = {40, 45, 50, 55, 59, 64};
  return guitar;
}

// Compares pitches, not the tuning's name, and ignores the fret count: "E2 A2 D3 G3 B3 E4" spelt
// out counts too.
bool is_standard_guitar(const Instrument& instrument) {
  return instrument.capo == 0 && instrument.open_pitches == standard_guitar().open_pitches;
}

}  // namespace fretwright::score
