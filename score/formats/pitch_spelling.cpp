#include "score/formats/pitch_spelling.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <numeric>

namespace fretwright::score {
namespace {

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// Positions on the line of fifths: C = 0, G = 1, F = -1, F# = 6, Bb = -2.
Spelling at_position(int position) {
  static constexpr char letters[] = "FCGDAEB";
  const int from_f = position + 1;
  const int index = from_f - 7 * floor_div(from_f, 7);
  return {letters[index], floor_div(from_f, 7)};
}

// The position of the pitch class between 0 and 11 (7 * 7 = 49 = 1 mod 12).
int base_position(int pitch_class) { return ((pitch_class % 12 + 12) % 12) * 7 % 12; }

}  // namespace

Spelling spell_pitch_class(int pitch_class, const KeyChange& key, int direction) {
  const int fifths = std::clamp(key.fifths, -7, 7);
  const int lowest = fifths - 1;  // the scale of the signature spans seven positions
  const int highest = fifths + 5;
  int position = base_position(pitch_class);
  while (position > lowest) position -= 12;
  while (position < lowest) position += 12;
  if (position <= highest) return at_position(position);
  // Outside the scale: `position` is on its sharp side, `position - 12` on its flat side.
  const int sharp = position;
  const int flat = position - 12;
  // No double sharp or flat where a single accidental will do (G, not F##, in F#).
  const bool sharp_double = std::abs(at_position(sharp).alter) > 1;
  const bool flat_double = std::abs(at_position(flat).alter) > 1;
  if (sharp_double != flat_double) return at_position(sharp_double ? flat : sharp);
  // Nearer the middle of the scale; a minor key leans sharpwards for its leading note.
  const int twice_centre = 2 * (fifths + 2) + (key.minor ? 1 : 0);
  const int sharp_distance = 2 * sharp - twice_centre;
  const int flat_distance = twice_centre - 2 * flat;
  // The lowered third of a major key is the blue third, written flat even as it rises.
  const bool blue_third = !key.minor && flat == fifths - 3;
  // The way the line goes decides between two spellings a fifth or less apart
  // from the ends of the scale (G#/Ab, D#/Eb, C#/Db in C; not A#/Bb).
  constexpr int farthest = 14;
  if (direction > 0 && sharp_distance <= farthest && !blue_third) return at_position(sharp);
  if (direction < 0 && flat_distance <= farthest) return at_position(flat);
  return at_position(sharp_distance < flat_distance ? sharp : flat);
}

Spelling sharp_spelling(int pitch_class) {
  static constexpr Spelling names[12] = {{'C', 0}, {'C', 1}, {'D', 0}, {'D', 1}, {'E', 0}, {'F', 0},
                                         {'F', 1}, {'G', 0}, {'G', 1}, {'A', 0}, {'A', 1}, {'B', 0}};
  return names[(pitch_class % 12 + 12) % 12];
}

int written_octave(int pitch, const Spelling& spelling) { return floor_div(pitch - spelling.alter, 12) - 1; }

std::string spelling_text(const Spelling& spelling) {
  std::string text(1, spelling.step);
  for (int i = 0; i < spelling.alter; ++i) text += '#';
  for (int i = 0; i > spelling.alter; --i) text += 'b';
  return text;
}

KeyChange key_at(const std::vector<KeyChange>& key_map, Tick tick) {
  KeyChange key;
  for (const KeyChange& change : key_map) {
    if (change.tick > tick) break;
    key = change;
  }
  return key;
}

std::vector<Spelling> spell_part(const FingeredPart& part, const std::vector<KeyChange>& key_map) {
  const std::vector<FingeredNote>& notes = part.notes;
  std::vector<std::size_t> order(notes.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // By voice, then by onset: for notes already by onset, of one or two voices, a stable partition.
  const auto by_voice = [](const FingeredNote& a, const FingeredNote& b) { return a.voice < b.voice; };
  const auto [lowest, highest] = std::minmax_element(notes.begin(), notes.end(), by_voice);
  if (!notes.empty() && highest->voice - lowest->voice <= 1 &&
      std::is_sorted(notes.begin(), notes.end(),
                     [](const FingeredNote& a, const FingeredNote& b) { return a.onset < b.onset; })) {
    const int first_voice = lowest->voice;
    std::stable_partition(order.begin(), order.end(), [&](std::size_t n) { return notes[n].voice == first_voice; });
  } else {
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      if (notes[a].voice != notes[b].voice) return notes[a].voice < notes[b].voice;
      return notes[a].onset < notes[b].onset;
    });
  }
  std::vector<Spelling> spellings(notes.size());
  std::size_t next_key = 0;
  KeyChange key;
  Tick key_tick = -1;
  for (std::size_t g = 0; g < order.size();) {
    // One onset of one voice, and the onset after it in that voice.
    std::size_t group_end = g;
    const FingeredNote& first = notes[order[g]];
    while (group_end < order.size() && notes[order[group_end]].voice == first.voice &&
           notes[order[group_end]].onset == first.onset) {
      ++group_end;
    }
    std::size_t next_end = group_end;
    while (next_end < order.size() && notes[order[next_end]].voice == first.voice &&
           notes[order[next_end]].onset == notes[order[group_end]].onset) {
      ++next_end;
    }
    if (first.onset < key_tick) next_key = 0;  // a new voice starts from the beginning
    while (next_key < key_map.size() && key_map[next_key].tick <= first.onset) key = key_map[next_key++];
    if (next_key == 0) key = KeyChange{};
    key_tick = first.onset;
    for (std::size_t k = g; k < group_end; ++k) {
      const int pitch = notes[order[k]].pitch;
      int direction = 0;
      for (std::size_t n = group_end; n < next_end; ++n) {
        const int step = notes[order[n]].pitch - pitch;
        if (step == 1) direction = 1;
        if (step == -1 && direction == 0) direction = -1;
      }
      spellings[order[k]] = spell_pitch_class(pitch % 12, key, direction);
    }
    g = group_end;
  }
  return spellings;
}

}  // namespace fretwright::score
