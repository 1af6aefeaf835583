/*
 * Saves and loads ConversionSettings as one fixed-size binary record: a signature, the flags, then
 * the numbers, packed without padding. The record carries no field names, so encode_options and
 * decode_options must walk the fields in the same order. Decoding fills a copy and replaces the
 * caller's settings only after every check has passed. The file functions return nothing; a
 * failure reaches the user through show_box.
 */
#include "win/dialogs/options_file.h"

#include <QFile>
#include <cstdio>
#include <cstring>

namespace fretwright::win {

namespace {

constexpr char signature_program[] = "FRETZV";
constexpr std::size_t signature_size = 10;

// The signature text: "FRETZV" followed by the program's version.
std::array<char, signature_size> options_signature() {
  std::array<char, signature_size> text{};
  // Ten bytes hold nine characters and the closing zero: six for the name and up to three of the
  // version, as snprintf cuts the rest. Unused bytes stay zero.
  std::snprintf(text.data(), text.size(), "%s%s", signature_program, program_version);
  return text;
}

// Appends values at a running offset. It does not check the end, so options_record_size must cover
// all that encode_options puts.
class RecordWriter {
 public:
  explicit RecordWriter(std::array<std::uint8_t, options_record_size>& bytes) : bytes_(bytes) {}
  void put8(std::int8_t value) { bytes_[at_++] = static_cast<std::uint8_t>(value); }
  void put16(std::int16_t value) {
    // Going through unsigned keeps the bit pattern of negative values: -2 becomes 0xFFFE and is
    // stored as FE, FF.
    const auto bits = static_cast<std::uint16_t>(value);
    bytes_[at_++] = static_cast<std::uint8_t>(bits & 0xFF);
    bytes_[at_++] = static_cast<std::uint8_t>(bits >> 8);
  }
  void skip(std::size_t count) { at_ += count; }

 private:
  std::array<std::uint8_t, options_record_size>& bytes_;
  std::size_t at_ = 0;
};

// The counterpart of RecordWriter, also without a bounds check; the caller must have checked the
// size.
class RecordReader {
 public:
  explicit RecordReader(const std::uint8_t* bytes) : bytes_(bytes) {}
  std::int8_t get8() { return static_cast<std::int8_t>(bytes_[at_++]); }
  std::int16_t get16() {
    const auto low = static_cast<std::uint16_t>(bytes_[at_]);
    const auto high = static_cast<std::uint16_t>(bytes_[at_ + 1]);
    at_ += 2;
    // Built from single bytes, so the result does not depend on the machine's byte order: FE, FF
    // gives 0xFFFE, which is -2.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
  }
  void skip(std::size_t count) { at_ += count; }

 private:
  const std::uint8_t* bytes_;
  std::size_t at_ = 0;
};

// The flags in record order, offsets 10 to 29.
constexpr std::int16_t ConversionSettings::*record_flags[] = {
    &ConversionSettings::debug,
    &ConversionSettings::suggest_transpose,
    &ConversionSettings::raw_track_only,
    &ConversionSettings::show_version,
    &ConversionSettings::print_tab,
    &ConversionSettings::force_fit,
    &ConversionSettings::override_errors,
    &ConversionSettings::show_channel_line,
    &ConversionSettings::show_special_line,
    &ConversionSettings::show_chord_line,
};

// The signature up to its first zero byte must be the program's own.
bool signature_matches(const std::uint8_t* bytes) {
  const auto expected = options_signature();
  const std::size_t length = std::strlen(expected.data());
  // The extra byte compares the closing zero too, so a longer version that merely begins like this
  // one is refused. Bytes after the zero are ignored.
  return std::memcmp(bytes, expected.data(), length + 1) == 0;
}

}  // namespace

std::array<std::uint8_t, options_record_size> encode_options(const ConversionSettings& settings) {
  std::array<std::uint8_t, options_record_size> bytes{};
  const auto signature = options_signature();
  std::memcpy(bytes.data(), signature.data(), signature.size());
  RecordWriter writer(bytes);
  // The signature is already in place, so the first flag goes to offset 10.
  writer.skip(signature_size);
  for (const auto flag : record_flags) writer.put16(settings.*flag);
  // A single byte at offset 30, so the 16-bit values after it start at the odd offset 31.
  writer.put8(settings.transpose);
  writer.put16(settings.tab_line_count);
  writer.put16(settings.tuning);
  for (const std::int16_t delta : settings.custom_deltas) writer.put16(delta);
  return bytes;
}

bool decode_options(const std::uint8_t* bytes, std::size_t size, ConversionSettings& settings) {
  // The size test must come first, since signature_matches reads the bytes without knowing their
  // number. Bytes beyond the record are ignored.
  if (size < options_record_size || !signature_matches(bytes)) return false;
  // Settings that the record does not hold keep their present values through this copy.
  ConversionSettings loaded = settings;
  RecordReader reader(bytes);
  reader.skip(signature_size);
  for (const auto flag : record_flags) loaded.*flag = reader.get16();
  loaded.transpose = reader.get8();
  loaded.tab_line_count = reader.get16();
  loaded.tuning = reader.get16();
  for (std::int16_t& delta : loaded.custom_deltas) delta = reader.get16();
  // The engine relies on these ranges; a file outside them is not ours.
  if (loaded.tab_line_count < 1 || loaded.tab_line_count > 26) return false;
  if (loaded.transpose < -30 || loaded.transpose > 30) return false;
  if (loaded.tuning < 0 || loaded.tuning > 4) return false;
  // The only write to the caller's settings, so a refused record changes nothing.
  settings = loaded;
  return true;
}

void save_options_file(const QString& path, const ConversionSettings& settings, QWidget* owner,
                       const ShowStopBox& show_box) {
  const auto bytes = encode_options(settings);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    show_box(owner, QStringLiteral("Can't open options file for write."));
    return;
  }
  // QFile buffers what it is given, so a full count can still hide a failure that shows only in
  // flush().
  const qint64 written = file.write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A record that did not reach the disk must not pass for saved.
  if (written != static_cast<qint64>(bytes.size()) || !file.flush())
    show_box(owner, QStringLiteral("Can't open options file for write."));
}

void load_options_file(const QString& path, ConversionSettings& settings, QWidget* owner, const ShowStopBox& show_box) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    show_box(owner, QStringLiteral("Can't open option file for read."));
    return;
  }
  std::array<std::uint8_t, options_record_size> bytes{};
  // Reads one record at most: a longer file is cut to it, and a shorter one gives a count that
  // decode_options refuses.
  const qint64 got = file.read(reinterpret_cast<char*>(bytes.data()), bytes.size());
  file.close();
  // A failed read gives -1, which must be caught before the cast turns it into a huge size that
  // would pass the size test.
  if (got < 0 || !decode_options(bytes.data(), static_cast<std::size_t>(got), settings))
    show_box(owner, QStringLiteral("Not a valid options file."));
}

}  // namespace fretwright::win
