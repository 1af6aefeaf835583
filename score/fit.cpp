#include "fit.h"

#include <array>
#include <cstdlib>
#include <limits>

#include "pitch_names.h"

namespace fretwright::score {

namespace {

using PlayableTable = std::array<bool, 128>;

PlayableTable playable_pitches(const Instrument& instrument) {
  PlayableTable table{};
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

long count_on_instrument(const Part& part, const PlayableTable& table, int shift) {
  long count = 0;
  for (const Note& note : part.notes) count += on_instrument(table, note.pitch + shift);
  return count;
}

// The nearest octave of `pitch` on the instrument; -1 when there is none.
int fold(const PlayableTable& table, int pitch) {
  for (int octaves = 1; octaves <= 11; ++octaves) {
    if (on_instrument(table, pitch - 12 * octaves)) return pitch - 12 * octaves;
    if (on_instrument(table, pitch + 12 * octaves)) return pitch + 12 * octaves;
  }
  return -1;
}

FittedPart shifted(const Part& part, const PlayableTable& table, int shift, bool report) {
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
    fingered.voice = i < part.voices.size() ? part.voices[i] : 1;
    int pitch = note.pitch + shift;
    if (!on_instrument(table, pitch)) {
      const int folded = fold(table, pitch);
      if (report) {
        // Built in one string: a badly fitted long part reports every note.
        std::string line;
        line.reserve(80);
        line += "note ";
        line += std::to_string(note.pitch);
        line += " (";
        line += note_name(note.pitch);
        line += ") at tick ";
        line += std::to_string(note.onset);
        if (folded < 0) {
          line += " left out: no octave of it is on the instrument";
        } else {
          line += " folded to ";
          line += std::to_string(folded);
          line += " (";
          line += note_name(folded);
          line += ")";
        }
        out.reports.push_back(std::move(line));
      }
      if (folded < 0) continue;
      pitch = folded;
      fingered.folded = true;
    }
    fingered.pitch = static_cast<std::uint8_t>(pitch);
    out.notes.push_back(fingered);
  }
  return out;
}

}  // namespace

std::string note_name(int pitch) { return midi::pitch_name(pitch, midi::OctaveNumbering::middle_c_4); }

FittedPart fit_part(const Part& part, const Instrument& instrument, const FitOptions& options,
                    const FingeringOptions& fingering) {
  const PlayableTable table = playable_pitches(instrument);
  if (options.fit == Fit::none) return shifted(part, table, 0, true);
  if (options.fit == Fit::transpose) return shifted(part, table, options.transpose, true);

  long best_count = -1;
  std::vector<int> tied;
  for (int octaves = -4; octaves <= 4; ++octaves) {
    const long count = count_on_instrument(part, table, 12 * octaves);
    if (count > best_count) {
      best_count = count;
      tied.clear();
    }
    if (count == best_count) tied.push_back(12 * octaves);
  }
  int best_shift = tied.front();
  if (tied.size() > 1) {
    double best_cost = std::numeric_limits<double>::infinity();
    for (int shift : tied) {
      FittedPart trial = shifted(part, table, shift, false);
      const double cost = finger_notes(trial.notes, instrument, fingering);
      if (cost < best_cost || (cost == best_cost && std::abs(shift) < std::abs(best_shift))) {
        best_cost = cost;
        best_shift = shift;
      }
    }
  }
  return shifted(part, table, best_shift, true);
}

}  // namespace fretwright::score
