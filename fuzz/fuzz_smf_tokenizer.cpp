// The tokenizer on one input: every chunk and every event of the file. The
// first byte says after how many faults the report stops the reading (its low
// three bits; 0: never) and whether the framing is fixed (bit 3).
#include <cstddef>
#include <cstdint>
#include <span>

#include "midi/smf_tokenizer.h"

namespace {

using namespace fretwright::midi;

class StopAfter : public FaultReport {
 public:
  explicit StopAfter(int faults) : left_(faults) {}
  bool report(Fault, std::uint64_t) override { return left_ == 0 || --left_ != 0; }

 private:
  int left_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  StopAfter faults(data[0] & 7);
  ByteSource source;
  source.open_memory(std::span<const std::uint8_t>(data + 1, size - 1));
  ChunkReader chunks(source, faults, (data[0] & 8) != 0 ? Framing::fixed : Framing::resync);
  Header header;
  if (chunks.read_header(header) != HeaderResult::read) return 0;
  for (ChunkHeader chunk; chunks.next_chunk(chunk);) {
    if (!chunk.is_track()) {
      if (chunks.skip_body(chunk.length) < chunk.length) break;
      continue;
    }
    TrackTokenizer track(chunks, chunk.length, 64);
    for (Token token; track.next(token);) {
      if (token.kind == Token::Kind::meta && token.bytes.size() > 64) __builtin_trap();
    }
    track.finish();
  }
  return 0;
}
