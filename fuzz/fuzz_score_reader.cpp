// The score library on one input: the lenient reader, parts, fit, fingering
// and a writer. The first byte picks the strategy, the fit, the tuning and
// the format, the rest is the MIDI file. A document within its bound holds
// only valid UTF-8 (alphaTex aside) and every fingered note sounds its pitch.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "score/convert.h"
#include "score/text_encoding.h"

using namespace fretwright::score;

namespace {

// is_valid_utf8 on a whole document, but past ASCII eight bytes at a time:
// byte by byte under the fuzzer's coverage tracing, a document of megabytes
// took seconds.
bool document_is_utf8(std::string_view document) {
  std::size_t i = 0;
  while (i < document.size()) {
    std::uint64_t word = 0;
    if (document.size() - i >= sizeof word) {
      std::memcpy(&word, document.data() + i, sizeof word);
      if ((word & 0x8080808080808080ull) == 0) {
        i += sizeof word;
        continue;
      }
    }
    const auto lead = static_cast<unsigned char>(document[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (document.size() - i < length || !is_valid_utf8(document.substr(i, length))) return false;
    i += length;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  static constexpr const char* tunings[] = {"standard", "seven-string", "bass", "C4 C4 C4 C4 C4 C4 C4 C4"};
  ConvertOptions options;
  options.format = formats()[((choice >> 2) & 7) % formats().size()].format;
  options.fingering = static_cast<Strategy>(choice % 3);
  options.fit = static_cast<Fit>((choice / 3) % 3);
  options.transpose = (choice & 0x80) ? -13 : 7;
  options.tuning = tunings[(choice >> 5) & 3];
  options.frets = (choice & 0x10) ? 24 : 3;
  options.span = 1 + (choice & 3);
  options.merge_voices = (choice & 0x08) != 0;
  // A small bound keeps every document small enough to check in full, and cuts often.
  options.bound.measures = 2000;
  options.bound.per_note = 4;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string document;
  const ConvertResult result = convert_bytes(bytes, "fuzz.mid", options, document);
  if (!result.status && result.status.message().empty()) __builtin_trap();
  const bool text_document = options.format != Format::alphatex && options.format != Format::gp5;
  if (result.status && text_document && !document_is_utf8(document)) __builtin_trap();
  if (result.status && options.format == Format::gp5 && document.size() < 1000) __builtin_trap();
  for (const FingeredPart& part : result.score.parts) {
    const auto& open = part.instrument.open_pitches;
    for (const FingeredNote& note : part.notes) {
      if (note.string < 1 || note.string > static_cast<int>(open.size())) __builtin_trap();
      if (open[open.size() - static_cast<std::size_t>(note.string)] + part.instrument.capo + note.fret != note.pitch)
        __builtin_trap();
    }
  }
  return 0;
}
