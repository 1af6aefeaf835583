#include "engine.h"

#include <cstdarg>
#include <utility>

namespace fretwright {

Engine::Engine(Edition edition, ErrorReport report) : edition_(edition), report_(std::move(report)) {}

void Engine::reportf(const char* format, ...) {
  // Messages may carry a file name of any length.
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int length = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string message(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  std::vsnprintf(message.data(), message.size() + 1, format, args);
  va_end(args);
  report(message.c_str());
}

const char* Engine::track_label(int index) const {
  const TrackRecord* track = index < 0 ? nullptr : song_.track(static_cast<std::size_t>(index));
  if (track == nullptr) return "";
  for (const char* text : {track->name, track->text, track->misc_text, track->instrument, track->lyric}) {
    if (text[0] != '\0') return text;
  }
  return "";
}

}  // namespace fretwright
