/*
 * Finds the shift that brings a file's parts onto an instrument, applies it to a part, and picks
 * tunings by the same measure. The parts are first boiled down to a count for each of the 128
 * pitches, and the instrument to a table of the pitches it can play, so trying a shift costs one
 * pass over 128 entries however long the music is. The shift from choose_shift is what callers
 * hand to fit_part, notes_on_instrument and tuning_for_low_notes. choose_tuning runs the search
 * itself, once for each preset with six strings.
 */
#include "score/fit.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "midi/pitch_names.h"
#include "score/instrument.h"

namespace fretwright::score {

namespace {

using PlayableTable = std::array<bool, 128>;

PlayableTable playable_pitches(const Instrument& instrument) {
  PlayableTable table{};
  // Frets are counted from the capo here: an open string at 64 with 19 frets and a capo at 2 gives
  // 66 to 83. A capo at or past the last fret still leaves the open strings.
  const int top = std::max(0, instrument.frets - instrument.capo);
  for (std::uint8_t open : instrument.open_pitches)
    for (int fret = 0; fret <= top; ++fret) {
      const int pitch = open + instrument.capo + fret;
      if (pitch >= 0 && pitch < 128) table[static_cast<std::size_t>(pitch)] = true;
    }
  return table;
}

bool on_instrument(const PlayableTable& table, int pitch) {
  return pitch >= 0 && pitch < 128 && table[static_cast<std::size_t>(pitch)];
}

using PitchCounts = std::array<long, 128>;

int lowest_string(const Instrument& instrument) {
  if (instrument.open_pitches.empty()) return 0;
  return *std::min_element(instrument.open_pitches.begin(), instrument.open_pitches.end()) + instrument.capo;
}

PitchCounts count_pitches(const std::vector<Part>& parts) {
  PitchCounts counts{};
  for (const Part& part : parts)
    for (const Note& note : part.notes) ++counts[note.pitch & 0x7F];
  return counts;
}

long count_on_instrument(const PitchCounts& counts, const PlayableTable& table, int shift) {
  long count = 0;
  for (int pitch = 0; pitch < 128; ++pitch)
    if (counts[static_cast<std::size_t>(pitch)] != 0 && on_instrument(table, pitch + shift))
      count += counts[static_cast<std::size_t>(pitch)];
  return count;
}

// The notes the instrument holds once its lowest string is tuned down by up
// to a whole tone, as guitarists do for the D of drop D.
long count_with_dropped_string(const PitchCounts& counts, const PlayableTable& table, int lowest, int shift) {
  long count = count_on_instrument(counts, table, shift);
  // The pitches added lie below everything in the table, so no note is counted twice. With the
  // lowest string at 40 and a shift of -12, they are the notes that stood at 50 and 51.
  for (int pitch = lowest - 2; pitch < lowest; ++pitch)
    if (pitch - shift >= 0 && pitch - shift < 128) count += counts[static_cast<std::size_t>(pitch - shift)];
  return count;
}

// How far the shifted notes' mean lies from the middle of the instrument's range.
double distance_from_middle(const PitchCounts& counts, const PlayableTable& table, int shift) {
  int low = -1;
  int high = -1;
  for (int pitch = 0; pitch < 128; ++pitch) {
    if (!table[static_cast<std::size_t>(pitch)]) continue;
    if (low < 0) low = pitch;
    high = pitch;
  }
  double sum = 0;
  long count = 0;
  for (int pitch = 0; pitch < 128; ++pitch) {
    sum += static_cast<double>(counts[static_cast<std::size_t>(pitch)]) * (pitch + shift);
    count += counts[static_cast<std::size_t>(pitch)];
  }
  // Without notes or playable pitches each shift gets the same distance, so none is preferred.
  if (count == 0 || low < 0) return 0;
  return std::abs(sum / static_cast<double>(count) - (low + high) / 2.0);
}

// The nearest octave of `pitch` on the instrument; -1 when there is none.
int fold(const PlayableTable& table, int pitch) {
  for (int octaves = 1; octaves <= 11; ++octaves) {
    // Down is tried before up at each distance, so a tie goes to the lower octave.
    if (on_instrument(table, pitch - 12 * octaves)) return pitch - 12 * octaves;
    if (on_instrument(table, pitch + 12 * octaves)) return pitch + 12 * octaves;
  }
  return -1;
}

// Built in one string: a badly fitted long part reports every note. The
// pitch named is the shifted one, the one that was off the instrument.
std::string fold_report(int pitch, Tick onset, int folded) {
  std::string line;
  line.reserve(80);
  line += "note ";
  line += std::to_string(pitch);
  line += " (";
  line += note_name(pitch);
  line += ") at tick ";
  line += std::to_string(onset);
  if (folded < 0) {
    line += " left out: no octave of it is on the instrument";
  } else {
    line += " folded to ";
    line += std::to_string(folded);
    line += " (";
    line += note_name(folded);
    line += ")";
  }
  return line;
}

FittedPart shifted(const Part& part, const PlayableTable& table, int shift) {
  FittedPart out;
  out.shift = shift;
  out.notes.reserve(part.notes.size());
  for (std::size_t i = 0; i < part.notes.size(); ++i) {
    const Note& note = part.notes[i];
    FingeredNote fingered;
    fingered.onset = note.onset;
    fingered.duration = note.duration;
    fingered.source_pitch = note.pitch;
    fingered.velocity = note.velocity;
    // A part with fewer voice entries than notes puts the remaining notes in voice 1.
    fingered.voice = i < part.voices.size() ? part.voices[i] : 1;
    int pitch = note.pitch + shift;
    if (!on_instrument(table, pitch)) {
      const int folded = fold(table, pitch);
      out.reports.push_back(fold_report(pitch, note.onset, folded));
      // The note is dropped after it has been reported, so the indices of out.notes need not match
      // those of part.notes.
      if (folded < 0) continue;
      pitch = folded;
      fingered.folded = true;
    }
    fingered.pitch = static_cast<std::uint8_t>(pitch);
    out.notes.push_back(fingered);
  }
  return out;
}

// The pitch below which half the notes lie.
int median_pitch(const PitchCounts& counts) {
  long total = 0;
  for (long count : counts) total += count;
  long below = 0;
  for (int pitch = 0; pitch < 128; ++pitch) {
    below += counts[static_cast<std::size_t>(pitch)];
    // The pitch's own notes are included: for 60, 64 and 67 the sum reaches 2 of 3 at 64, which is
    // returned. With no notes at all the test holds at once and gives 0.
    if (2 * below >= total) return pitch;
  }
  return 0;
}

// Guitar music is written an octave above its sound, and many MIDI files keep the written pitch:
// a part whose middle lies a minor third above the open top string or higher is taken for one.
// Not an electric guitar's: its leads are played where they sound, high up the neck.
constexpr int written_pitch_margin = 3;

bool any_electric_guitar(const std::vector<Part>& parts) {
  return std::any_of(parts.begin(), parts.end(), [](const Part& part) { return is_electric_guitar(part.program); });
}

}  // namespace

std::string note_name(int pitch) { return midi::pitch_name(pitch, midi::OctaveNumbering::middle_c_4); }

int choose_shift(const std::vector<Part>& parts, const Instrument& instrument, const FitOptions& options) {
  // With these two modes the instrument plays no part in the shift.
  if (options.fit == Fit::none) return 0;
  if (options.fit == Fit::transpose) return options.transpose;
  const PlayableTable table = playable_pitches(instrument);
  const PitchCounts counts = count_pitches(parts);
  const int lowest = lowest_string(instrument);
  int best_shift = 0;
  // The search starts at 0 and moves outwards, and a later shift needs a higher count to win, so
  // among equals the smallest stays.
  long best_count = count_with_dropped_string(counts, table, lowest, 0);
  for (int octaves = 1; octaves <= 4; ++octaves) {
    for (int sign : {-1, 1}) {
      const int shift = sign * 12 * octaves;
      const long count = count_with_dropped_string(counts, table, lowest, shift);
      // Can only hold for the upward shift just after the downward one of the same size became the
      // best, so it settles ties between those two alone.
      const bool nearer_middle =
          std::abs(shift) == std::abs(best_shift) &&
          distance_from_middle(counts, table, shift) < distance_from_middle(counts, table, best_shift);
      if (count > best_count || (count == best_count && nearer_middle)) {
        best_count = count;
        best_shift = shift;
      }
    }
  }
  if (best_shift == 0 && !instrument.open_pitches.empty() && !any_electric_guitar(parts)) {
    const int top = *std::max_element(instrument.open_pitches.begin(), instrument.open_pitches.end());
    // With the top string at 64, a median of 67 or more counts as written pitch. The octave down
    // is taken only when it holds as many notes as the best shift did.
    if (median_pitch(counts) >= top + written_pitch_margin &&
        count_with_dropped_string(counts, table, lowest, -12) == best_count)
      best_shift = -12;
  }
  return best_shift;
}

FittedPart fit_part(const Part& part, const Instrument& instrument, int shift) {
  return shifted(part, playable_pitches(instrument), shift);
}

long notes_on_instrument(const std::vector<Part>& parts, const Instrument& instrument, int shift) {
  return count_on_instrument(count_pitches(parts), playable_pitches(instrument), shift);
}

std::string tuning_for_low_notes(const std::vector<Part>& parts, const Instrument& instrument, int shift) {
  if (instrument.open_pitches.empty()) return {};
  const int lowest = lowest_string(instrument);
  const PitchCounts counts = count_pitches(parts);
  bool any_low = false;
  // Looks for a note that ends up below the lowest string; without one there is no reason to
  // suggest another tuning.
  for (int pitch = 0; pitch < 128; ++pitch)
    any_low = any_low || (counts[static_cast<std::size_t>(pitch)] != 0 && pitch + shift < lowest);
  if (!any_low) return {};
  for (std::string_view name : tuning_preset_names()) {
    Instrument other;
    // Presets that cannot be built, have another number of strings or equal the present tuning are
    // passed over.
    if (!make_instrument(name, instrument.frets, instrument.capo, other) ||
        other.open_pitches.size() != instrument.open_pitches.size() || other.open_pitches == instrument.open_pitches)
      continue;
    const PlayableTable table = playable_pitches(other);
    bool holds = true;
    // Only the notes below the present lowest string are checked; the others may be off the other
    // tuning without ruling it out.
    for (int pitch = 0; pitch < 128 && holds; ++pitch)
      holds = counts[static_cast<std::size_t>(pitch)] == 0 || pitch + shift >= lowest ||
              on_instrument(table, pitch + shift);
    if (holds) return std::string(name);
  }
  return {};
}

std::string choose_tuning(const std::vector<Part>& parts, int frets, int capo, const FitOptions& options) {
  std::string best = "standard";
  // Starting at -1 lets the first usable preset win even when it holds no note.
  long best_count = -1;
  int best_shift = 0;
  for (std::string_view name : tuning_preset_names()) {
    Instrument instrument;
    if (!make_instrument(name, frets, capo, instrument) || instrument.open_pitches.size() != 6) continue;
    const int shift = choose_shift(parts, instrument, options);
    // This count leaves out the allowance for a dropped string that choose_shift makes, so a
    // preset that really has the low notes beats one that would need retuning.
    const long count = notes_on_instrument(parts, instrument, shift);
    // On equal counts the smaller shift wins, and on equal shifts the earlier preset stays.
    if (count > best_count || (count == best_count && std::abs(shift) < std::abs(best_shift))) {
      best_count = count;
      best_shift = shift;
      best = std::string(name);
    }
  }
  return best;
}

}  // namespace fretwright::score
