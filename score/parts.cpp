#include "parts.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace fretwright::score {

namespace {

constexpr int percussion_channel = 9;

// "Guitar" of "Guitar:upperVoice"; empty when the name has no colon.
std::string_view voice_family(std::string_view name) {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  return name.substr(0, colon);
}

bool wanted(const PartOptions& options, int track_index) {
  return options.tracks.empty() ||
         std::find(options.tracks.begin(), options.tracks.end(), track_index + 1) != options.tracks.end();
}

void merge_into(Part& into, Part&& from) {
  const int voice = std::min(2, static_cast<int>(into.tracks.size()) + 1);
  into.tracks.insert(into.tracks.end(), from.tracks.begin(), from.tracks.end());
  std::vector<Note> notes;
  std::vector<int> voices;
  notes.reserve(into.notes.size() + from.notes.size());
  voices.reserve(notes.capacity());
  std::size_t a = 0;
  std::size_t b = 0;
  const auto before = [](const Note& x, const Note& y) {
    return x.onset != y.onset ? x.onset < y.onset : x.pitch < y.pitch;
  };
  while (a < into.notes.size() || b < from.notes.size()) {
    if (b == from.notes.size() || (a < into.notes.size() && !before(from.notes[b], into.notes[a]))) {
      notes.push_back(into.notes[a]);
      voices.push_back(into.voices[a++]);
    } else {
      notes.push_back(from.notes[b++]);
      voices.push_back(voice);
    }
  }
  into.notes = std::move(notes);
  into.voices = std::move(voices);
}

}  // namespace

Parts build_parts(const Score& score, const PartOptions& options) {
  Parts out;
  for (const Track& track : score.tracks) {
    if (!wanted(options, track.index)) continue;
    if (track.notes.empty()) {
      out.skipped.push_back({track.index, "no notes"});
      continue;
    }
    std::array<std::size_t, 16> per_channel{};
    for (const Note& note : track.notes) ++per_channel[note.channel & 0x0F];
    if (per_channel[percussion_channel] != 0) out.skipped.push_back({track.index, "percussion (channel 10)"});
    for (int channel = 0; channel < 16; ++channel) {
      if (channel == percussion_channel || per_channel[channel] == 0) continue;
      Part part;
      part.name = track.name;
      part.tracks = {track.index};
      part.channel = channel;
      part.program = track.programs[channel];
      part.notes.reserve(per_channel[channel]);
      for (const Note& note : track.notes)
        if (note.channel == channel) part.notes.push_back(note);
      part.voices.assign(part.notes.size(), 1);
      out.parts.push_back(std::move(part));
    }
  }
  if (!options.merge_voices) return out;

  // Voices of one instrument: the same program and the same text before a
  // colon, from different tracks.
  std::vector<Part> merged;
  for (Part& part : out.parts) {
    const std::string_view family = voice_family(part.name);
    Part* home = nullptr;
    if (!family.empty()) {
      for (Part& candidate : merged) {
        if (candidate.program == part.program && voice_family(candidate.name) == family &&
            std::find(candidate.tracks.begin(), candidate.tracks.end(), part.tracks.front()) == candidate.tracks.end()) {
          home = &candidate;
          break;
        }
      }
    }
    if (home == nullptr) {
      merged.push_back(std::move(part));
      continue;
    }
    merge_into(*home, std::move(part));
  }
  for (Part& part : merged) {
    if (part.tracks.size() > 1) part.name = std::string(voice_family(part.name));
  }
  out.parts = std::move(merged);
  return out;
}

}  // namespace fretwright::score
