#include "engine.h"

#include <cstdarg>
#include <utility>

#include "text_utils.h"

namespace fretwright {

Engine::Engine(Edition edition, ErrorReport report) : edition_(edition), report_(std::move(report)) {}

void Engine::report(const char* message) {
  if (stopped_) return;
  report_(message);
}

void Engine::reportf(const char* format, ...) {
  std::string message;
  va_list args;
  va_start(args, format);
  format_text_v(message, format, args);
  va_end(args);
  report(message.c_str());
}

void Engine::stop_run() {
  stopped_ = true;
  output.drop_further_writes();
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
