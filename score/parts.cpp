#include "score/parts.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "score/names.h"

namespace fretwright::score {

namespace {

constexpr int percussion_channel = 9;

bool names_a_voice(std::string_view text) {
  static constexpr std::string_view voice = "voice";
  if (text.size() < voice.size()) return false;
  for (std::size_t i = 0; i + voice.size() <= text.size(); ++i) {
    std::size_t k = 0;
    while (k < voice.size() && std::tolower(static_cast<unsigned char>(text[i + k])) == voice[k]) ++k;
    if (k == voice.size()) return true;
  }
  return false;
}

// "Guitar" of "Guitar:upperVoice", "" of ":lowerVoice" (voices of a guitar
// left unnamed); nothing when the name does not say it is a voice.
std::optional<std::string_view> voice_family(std::string_view name) {
  const std::size_t colon = name.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  if (colon == 0 && !names_a_voice(name.substr(1))) return std::nullopt;
  return name.substr(0, colon);
}

bool wanted(const PartOptions& options, int track_index) {
  return options.tracks.empty() ||
         std::find(options.tracks.begin(), options.tracks.end(), track_index + 1) != options.tracks.end();
}

// One part of voice tracks: the notes of all, by onset then pitch; the
// first track's notes are voice 1, the others' voice 2.
Part merge_voices(std::vector<Part>& parts, const std::vector<std::size_t>& members) {
  Part merged = std::move(parts[members.front()]);
  merged.name = std::string(voice_family(merged.name).value_or(std::string_view()));
  std::vector<std::pair<Note, int>> notes;
  for (std::size_t m = 0; m < members.size(); ++m) {
    Part& part = m == 0 ? merged : parts[members[m]];
    if (m != 0) merged.tracks.push_back(part.tracks.front());
    for (std::size_t i = 0; i < part.notes.size(); ++i) notes.emplace_back(part.notes[i], m == 0 ? part.voices[i] : 2);
  }
  std::stable_sort(notes.begin(), notes.end(), [](const auto& x, const auto& y) {
    return x.first.onset != y.first.onset ? x.first.onset < y.first.onset : x.first.pitch < y.first.pitch;
  });
  merged.notes.clear();
  merged.voices.clear();
  merged.notes.reserve(notes.size());
  merged.voices.reserve(notes.size());
  for (const auto& [note, voice] : notes) {
    merged.notes.push_back(note);
    merged.voices.push_back(voice);
  }
  return merged;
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
  // colon, from different tracks, whatever their channels; the part stands
  // where its first track was.
  std::vector<std::vector<std::size_t>> groups;
  std::map<std::pair<std::string, int>, std::size_t> family_group;
  for (std::size_t i = 0; i < out.parts.size(); ++i) {
    const Part& part = out.parts[i];
    if (const std::optional<std::string_view> family = voice_family(part.name)) {
      const auto [found, added] = family_group.try_emplace({std::string(*family), part.program}, groups.size());
      std::vector<std::size_t>& group = groups.size() > found->second ? groups[found->second] : groups.emplace_back();
      const bool same_track = !added && out.parts[group.front()].tracks.front() == part.tracks.front();
      if (!same_track) {
        group.push_back(i);
        continue;
      }
    }
    groups.push_back({i});
  }
  std::vector<Part> merged;
  merged.reserve(groups.size());
  for (const std::vector<std::size_t>& group : groups)
    merged.push_back(group.size() > 1 ? merge_voices(out.parts, group) : std::move(out.parts[group.front()]));
  out.parts = std::move(merged);
  // Merged or not, a part is an instrument now: its name loses the voice.
  for (Part& part : out.parts) part.name = without_voice_suffix(part.name);
  return out;
}

}  // namespace fretwright::score
