// The chord lookup of the chord display dialog on any typed text: the name
// sits in a buffer of exactly its size and the diagram in one of 100 bytes,
// so that any write past either is caught.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "engine/chords.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 256) return 0;
  auto name = std::make_unique<char[]>(size + 1);
  std::memcpy(name.get(), data, size);
  name[size] = '\0';
  auto diagram = std::make_unique<char[]>(100);
  int found = fretwright::chord_diagram(name.get(), diagram.get());
  if (found != 0 && found != 1) __builtin_trap();
  if (std::strlen(diagram.get()) >= 100) __builtin_trap();
  if (found == 0 && diagram[0] != '\0') __builtin_trap();
  return 0;
}
