/*
 * Builds a multitrack MIDI file in memory: a conductor track with tempo and meter changes, then
 * instrument tracks of pseudo-random notes. generate_midi writes the header, and each track
 * function fills its own TrackWriter and appends the finished chunk to the same byte vector. A
 * single Random runs through the instrument tracks in order, so the seed and note count fix the
 * whole file, and an extra draw in one track changes everything after it.
 */
#include "bench/midi_generator.h"

#include <algorithm>
#include <array>

namespace fretwright::bench {

namespace {

using Bytes = std::vector<std::uint8_t>;

class Random {
 public:
  // Multiplying spreads neighbouring seeds apart. The 1 keeps seed 0 from giving state 0, which
  // the xorshift in next() could never leave.
  explicit Random(std::uint32_t seed) : state_(seed * 2654435761u + 1) {}
  std::uint32_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_;
  }
  // Gives 0 to n - 1; n must be positive.
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint32_t>(n)); }

 private:
  std::uint32_t state_;
};

// Events of one track chunk, with running status as a sequencer writes it.
class TrackWriter {
 public:
  // Writes a variable-length quantity: seven bits a byte, highest group first, the top bit set on
  // all but the last. 480 splits into 3 and 0x60 and is written 0x83 0x60. The do loop makes 0
  // still write one byte, and five groups are enough for 32 bits.
  void delta(std::uint32_t ticks) {
    std::uint8_t groups[5];
    int n = 0;
    do {
      groups[n++] = static_cast<std::uint8_t>(ticks & 0x7F);
      ticks >>= 7;
    } while (ticks != 0);
    while (n-- > 1) bytes_.push_back(groups[n] | 0x80);
    bytes_.push_back(groups[0]);
  }
  void channel_event(std::uint32_t ticks, std::uint8_t status, std::uint8_t a) {
    delta(ticks);
    status_byte(status);
    bytes_.push_back(a);
  }
  void channel_event(std::uint32_t ticks, std::uint8_t status, std::uint8_t a, std::uint8_t b) {
    channel_event(ticks, status, a);
    bytes_.push_back(b);
  }
  // The length goes out as a single byte, so data must stay under 128 bytes. A meta event cancels
  // running status, hence the reset: the next channel event has to write its status again.
  void meta(std::uint32_t ticks, std::uint8_t type, const Bytes& data) {
    delta(ticks);
    bytes_.insert(bytes_.end(), {0xFF, type, static_cast<std::uint8_t>(data.size())});
    bytes_.insert(bytes_.end(), data.begin(), data.end());
    running_ = 0;
  }
  void text(std::uint32_t ticks, std::uint8_t type, const char* s) {
    Bytes data;
    while (*s) data.push_back(static_cast<std::uint8_t>(*s++));
    meta(ticks, type, data);
  }
  void time_signature(std::uint32_t ticks, int numerator, int exponent) {
    meta(ticks, 0x58, {static_cast<std::uint8_t>(numerator), static_cast<std::uint8_t>(exponent), 24, 8});
  }
  // Must be the last call on a writer. The end-of-track event is added before the size is taken,
  // because the chunk length, written high byte first, includes it.
  void append_to(Bytes& file) {
    meta(0, 0x2F, {});
    auto n = static_cast<std::uint32_t>(bytes_.size());
    file.insert(file.end(), {'M', 'T', 'r', 'k', static_cast<std::uint8_t>(n >> 24), static_cast<std::uint8_t>(n >> 16),
                             static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)});
    file.insert(file.end(), bytes_.begin(), bytes_.end());
  }
  void reserve(std::size_t n) { bytes_.reserve(n); }

 private:
  void status_byte(std::uint8_t status) {
    if (status != running_) bytes_.push_back(status);
    running_ = status;
  }
  Bytes bytes_;
  std::uint8_t running_ = 0;
};

constexpr int division = 480;
// Numerator and the power of two of the denominator: {6, 3} is 6/8.
constexpr std::array<std::array<int, 2>, 5> meters = {{{4, 2}, {3, 2}, {6, 3}, {5, 2}, {7, 3}}};

void write_conductor(Bytes& file, long bars) {
  TrackWriter t;
  t.text(0, 0x03, "Conductor");
  t.text(0, 0x02, "Generated for the FRETWRIGHT benchmark");
  t.meta(0, 0x51, {0x07, 0xA1, 0x20});
  t.time_signature(0, 4, 2);
  // A change of meter every 16 bars, a change of tempo every 32.
  for (long bar = 16; bar < bars; bar += 16) {
    const auto& m = meters[static_cast<std::size_t>(bar / 16) % meters.size()];
    // The delta is 30,720 ticks, 16 bars of 4/4, whichever meter is in force.
    t.time_signature(16 * division * 4, m[0], m[1]);
    if (bar % 32 == 0) t.meta(0, 0x51, {0x06, static_cast<std::uint8_t>(bar), 0x20});
  }
  t.append_to(file);
}

// One instrument track with `notes` notes. Chord tracks strike three or four
// notes at once; others play single notes. Notes end with note-off or with
// note-on at velocity 0; controller events fall between notes.
void write_instrument(Bytes& file, int index, long notes, bool chords, Random& random) {
  static constexpr const char* names[] = {"Lead Guitar", "Rhythm Guitar", "Bass", "Keys",
                                          "Strings",     "Brass",         "Pad",  "Organ"};
  static constexpr int shapes[][4] = {{0, 4, 7, 12}, {0, 3, 7, 12}, {0, 4, 7, 10}, {0, 5, 7, 12}, {0, 3, 6, 9}};
  // Modulo 9 keeps to channels 0 to 8, clear of channel 9, which General MIDI gives to percussion.
  auto channel = static_cast<std::uint8_t>(index % 9);
  TrackWriter t;
  t.reserve(static_cast<std::size_t>(notes) * 9 + 256);
  t.text(0, 0x03, names[index % 8]);
  t.text(0, 0x04, names[(index + 3) % 8]);
  t.channel_event(0, 0xC0 | channel, static_cast<std::uint8_t>(24 + index));
  t.channel_event(0, 0xB0 | channel, 7, 100);
  int low = chords ? 40 : (index % 3 == 2 ? 28 : 52);
  long written = 0;
  long step = 0;
  std::uint32_t rest = 0;
  while (written < notes) {
    int size = chords ? 3 + random.below(2) : 1;
    // Trims the last chord so that the track holds exactly the notes asked for.
    size = static_cast<int>(std::min<long>(size, notes - written));
    int root = low + random.below(chords ? 20 : 30);
    const int* shape = shapes[random.below(5)];
    // 120 to 480 ticks, a sixteenth to a quarter.
    std::uint32_t length = static_cast<std::uint32_t>(division / 4 * (1 + random.below(4)));
    for (int k = 0; k < size; ++k)
      t.channel_event(k == 0 ? rest : 0, 0x90 | channel, static_cast<std::uint8_t>(root + shape[k]),
                      static_cast<std::uint8_t>(70 + random.below(50)));
    bool note_off = random.below(2) == 0;
    for (int k = 0; k < size; ++k) {
      auto pitch = static_cast<std::uint8_t>(root + shape[k]);
      if (note_off) t.channel_event(k == 0 ? length : 0, 0x80 | channel, pitch, 64);
      else t.channel_event(k == 0 ? length : 0, 0x90 | channel, pitch, 0);
    }
    written += size;
    // A pending delay of 60 ticks or none. Whichever event comes next spends it, so each branch
    // below that writes one sets it to 0, or the gap would be counted twice.
    rest = static_cast<std::uint32_t>(random.below(3) == 0 ? division / 8 : 0);
    switch (++step % 16) {
      case 3:
        t.channel_event(rest, 0xB0 | channel, 1, static_cast<std::uint8_t>(random.below(128)));
        rest = 0;
        break;
      case 7:
        t.channel_event(rest, 0xE0 | channel, 0, static_cast<std::uint8_t>(random.below(128)));
        rest = 0;
        break;
      case 11:
        t.channel_event(rest, 0xD0 | channel, static_cast<std::uint8_t>(random.below(128)));
        rest = 0;
        break;
      case 13:
        t.channel_event(rest, 0xA0 | channel, static_cast<std::uint8_t>(root), 40);
        rest = 0;
        break;
      default: break;
    }
    if (step % 500 == 250) {
      const auto& m = meters[static_cast<std::size_t>(step / 500) % meters.size()];
      t.time_signature(rest, m[0], m[1]);
      rest = 0;
    }
    if (step % 1000 == 999) {
      t.channel_event(rest, 0xC0 | channel, static_cast<std::uint8_t>(random.below(128)));
      rest = 0;
    }
  }
  t.append_to(file);
}

}  // namespace

GeneratedMidi generate_midi(long notes, std::uint32_t seed) {
  constexpr int instruments = 7;
  GeneratedMidi out;
  out.tracks = instruments + 1;
  out.notes = notes;
  Bytes& file = out.bytes;
  // Header numbers are high byte first: length 6, format 1, the track count, then 480 as 1 and
  // 224.
  file = {'M',
          'T',
          'h',
          'd',
          0,
          0,
          0,
          6,
          0,
          1,
          0,
          static_cast<std::uint8_t>(out.tracks),
          static_cast<std::uint8_t>(division >> 8),
          static_cast<std::uint8_t>(division & 0xFF)};
  file.reserve(static_cast<std::size_t>(notes) * 9 + 1024);
  write_conductor(file, notes / 20 + 16);
  Random random(seed);
  long left = notes;
  for (int i = 0; i < instruments; ++i) {
    // The last track takes what the division leaves: 100 notes give six tracks of 14 and one of
    // 16.
    long share = i == instruments - 1 ? left : notes / instruments;
    write_instrument(file, i, share, i == 1 || i == 3 || i == 4, random);
    left -= share;
  }
  return out;
}

}  // namespace fretwright::bench
