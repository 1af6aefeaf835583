/*
 * Checks the options file at two levels. The record tests encode a ConversionSettings to its 47
 * bytes and decode it again in memory, fixing the byte layout, the accepted ranges and the rule
 * that a refused record changes nothing. The file tests save and load through a temporary folder
 * and a stop box recorder, so failures can be read as messages. Both levels compare with the same
 * helpers, and changed_settings() serves as the record that differs from the defaults.
 */
#include "win/dialogs/options_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstring>
#include <vector>

#include "tests/win/dialogs/stop_box_recorder.h"

using fretwright::ConversionSettings;
using namespace fretwright::win;

namespace {

// A vector, so that tests can compare, patch, shorten or lengthen the record, whatever container
// encode_options returns.
std::vector<std::uint8_t> bytes_of(const ConversionSettings& settings) {
  const auto record = encode_options(settings);
  return {record.begin(), record.end()};
}

// Compares field by field, because padding bytes in the struct could differ between equal
// settings. memcmp is fine for the deltas, an array of 16-bit integers without gaps.
// wait_for_return is compared too, although the record does not hold it.
bool same_settings(const ConversionSettings& a, const ConversionSettings& b) {
  return a.debug == b.debug && a.suggest_transpose == b.suggest_transpose && a.raw_track_only == b.raw_track_only &&
         a.show_version == b.show_version && a.print_tab == b.print_tab && a.force_fit == b.force_fit &&
         a.override_errors == b.override_errors && a.show_channel_line == b.show_channel_line &&
         a.show_special_line == b.show_special_line && a.show_chord_line == b.show_chord_line && a.tuning == b.tuning &&
         a.tab_line_count == b.tab_line_count && a.wait_for_return == b.wait_for_return && a.transpose == b.transpose &&
         std::memcmp(a.custom_deltas, b.custom_deltas, sizeof a.custom_deltas) == 0;
}

// Every field of the record differs from its default, so one that is not written or not read shows
// up. wait_for_return is left alone, as the record has no place for it. Transpose is at its lowest
// accepted value, and the deltas include both 16-bit limits.
ConversionSettings changed_settings() {
  ConversionSettings settings;
  settings.debug = 1;
  settings.suggest_transpose = 1;
  settings.raw_track_only = 1;
  settings.show_version = 1;
  settings.print_tab = 0;
  settings.force_fit = 1;
  settings.override_errors = 1;
  settings.show_channel_line = 1;
  settings.show_special_line = 1;
  settings.show_chord_line = 1;
  settings.tuning = 4;
  settings.tab_line_count = 12;
  settings.transpose = -30;
  const std::int16_t deltas[6] = {-2, 300, -32768, 32767, 1, -1};
  std::memcpy(settings.custom_deltas, deltas, sizeof deltas);
  return settings;
}

void write_file(const QString& path, const std::vector<std::uint8_t>& bytes) {
  QFile file(path);
  // A failed ASSERT returns from this helper, not from the calling test, which then goes on and
  // fails at its own checks.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

}  // namespace

// The parts add up to 47 bytes: signature 0 to 9, ten two-byte flags 10 to 29, transpose in the
// single byte 30, tab_line_count at 31, tuning at 33 and six deltas from 35 to 46. print_tab is
// the fifth flag, at 10 + 2 * 4 = 18.
TEST(OptionsRecord, DefaultSettingsGiveTheDocumentedBytes) {
  const std::vector<std::uint8_t> expected = {'F',  'R', 'E', 'T', 'Z', 'V', '2', '.', '1', 0,  // signature
                                              0,    0,   0,   0,   0,   0,   0,   0,   1,   0, 0, 0,
                                              0,    0,   0,   0,   0,   0,   0,   0,  // ten flags, print_tab on
                                              0,                                      // transpose
                                              0x1A, 0,                                // tab_line_count 26
                                              0,    0,                                // tuning
                                              0,    0,   0,   0,   0,   0,   0,   0,   0,   0, 0, 0};  // custom deltas
  EXPECT_EQ(bytes_of(ConversionSettings{}), expected);
}

TEST(OptionsRecord, FieldsAreLittleEndianAtTheirOffsets) {
  ConversionSettings settings;
  settings.transpose = -5;
  // 258 is beyond the 26 that decoding accepts: encoding writes the number without a range check.
  // Two different bytes are needed to show their order.
  settings.tab_line_count = 0x0102;
  settings.tuning = 4;
  settings.custom_deltas[0] = -2;
  settings.custom_deltas[5] = 0x1234;
  settings.show_chord_line = 1;
  const auto bytes = bytes_of(settings);
  EXPECT_EQ(bytes[28], 1);  // show_chord_line, the last flag
  // One signed byte: -5 is 256 - 5 = 251, or 0xFB.
  EXPECT_EQ(bytes[30], 0xFB);
  EXPECT_EQ(bytes[31], 0x02);
  EXPECT_EQ(bytes[32], 0x01);
  EXPECT_EQ(bytes[33], 4);
  EXPECT_EQ(bytes[35], 0xFE);
  EXPECT_EQ(bytes[36], 0xFF);
  // The last delta starts at 35 + 2 * 5 = 45, low byte first.
  EXPECT_EQ(bytes[45], 0x34);
  EXPECT_EQ(bytes[46], 0x12);
}

TEST(OptionsRecord, DecodeGivesBackEveryEncodedField) {
  const ConversionSettings saved = changed_settings();
  ConversionSettings loaded;
  loaded.wait_for_return = 1;  // not in the record: must stay
  const auto bytes = bytes_of(saved);
  ASSERT_TRUE(decode_options(bytes.data(), bytes.size(), loaded));
  // Expected is the saved record plus the one field that decoding must leave as the caller set it.
  ConversionSettings expected = saved;
  expected.wait_for_return = 1;
  EXPECT_TRUE(same_settings(loaded, expected));
}

TEST(OptionsRecord, RefusedRecordsLeaveTheSettingsAlone) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::vector<std::uint8_t> patch;
    // The size is handed over apart from the bytes, so the short and empty cases use a full record
    // and a smaller count.
    std::size_t size = options_record_size;
  };
  const Case cases[] = {
      {"bad signature", 0, {'M', 'T', 'h', 'd'}},
      {"other version", 6, {'2', '.', '0'}},
      {"longer version", 9, {'1'}},
      {"short record", 0, {}, options_record_size - 1},
      {"empty file", 0, {}, 0},
      {"transpose 31", 30, {31}},
      {"transpose -31", 30, {0xE1}},
      {"tab count 0", 31, {0, 0}},
      {"tab count 27", 31, {27, 0}},
      {"tab count -1", 31, {0xFF, 0xFF}},
      {"tuning 5", 33, {5, 0}},
      {"tuning -1", 33, {0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    // The base is a valid record, so the patch or the size alone causes the refusal. A patch of
    // '1' at offset 9 replaces the zero that ends the signature, and 0xE1 at offset 30 reads as
    // 225 - 256 = -31.
    auto bytes = bytes_of(ConversionSettings{});
    std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + static_cast<long>(c.offset));
    // The target differs from the default record being decoded, so even a partly applied record
    // would be noticed.
    ConversionSettings settings = changed_settings();
    EXPECT_FALSE(decode_options(bytes.data(), c.size, settings)) << c.what;
    EXPECT_TRUE(same_settings(settings, changed_settings())) << c.what;
  }
}

TEST(OptionsRecord, RangeLimitsAreAccepted) {
  ConversionSettings edge;
  edge.transpose = 30;
  edge.tab_line_count = 1;
  edge.tuning = 4;
  // Together the two records cover transpose 30 and -30, the lowest tab count, 1, and the highest
  // tuning, 4.
  for (const ConversionSettings& saved : {edge, changed_settings()}) {
    ConversionSettings loaded;
    const auto bytes = bytes_of(saved);
    EXPECT_TRUE(decode_options(bytes.data(), bytes.size(), loaded));
    EXPECT_TRUE(same_settings(loaded, saved));
  }
}

// A fresh folder for each test, removed with the fixture. The owner is a real widget, so a
// QApplication must exist before the fixture is built.
class OptionsFileTest : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  StopBoxRecorder boxes;
  QWidget owner;
  QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(OptionsFileTest, SaveThenLoadKeepsEverySetting) {
  const ConversionSettings saved = changed_settings();
  save_options_file(path("mine.cfg"), saved, &owner, boxes.box());
  QFile file(path("mine.cfg"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray content = file.readAll();
  EXPECT_EQ(content.size(), 47);
  // The file is the bare record, with nothing before or after it.
  EXPECT_EQ(std::vector<std::uint8_t>(content.begin(), content.end()), bytes_of(saved));

  ConversionSettings loaded;
  load_options_file(path("mine.cfg"), loaded, &owner, boxes.box());
  EXPECT_TRUE(same_settings(loaded, saved));
  EXPECT_TRUE(boxes.texts.isEmpty());
}

TEST_F(OptionsFileTest, SaveTruncatesAnOlderLongerFile) {
  // If saving wrote over the old bytes without truncating, the file would stay 200 bytes long.
  write_file(path("old.cfg"), std::vector<std::uint8_t>(200, 'x'));
  save_options_file(path("old.cfg"), ConversionSettings{}, &owner, boxes.box());
  EXPECT_EQ(QFile(path("old.cfg")).size(), 47);
}

TEST_F(OptionsFileTest, FailuresShowTheirMessageOwnedByTheMainWindow) {
  // The folder does not exist, so the file cannot be created and the first message is due.
  save_options_file(path("no/such/folder/x.cfg"), ConversionSettings{}, &owner, boxes.box());
  ConversionSettings settings = changed_settings();
  load_options_file(path("missing.cfg"), settings, &owner, boxes.box());
  auto short_record = bytes_of(settings);
  // 46 bytes, one less than the record needs.
  short_record.pop_back();
  write_file(path("short.cfg"), short_record);
  load_options_file(path("short.cfg"), settings, &owner, boxes.box());
  auto other_version = bytes_of(ConversionSettings{});
  // Offset 8 is the last digit of the version, so the signature reads V2.2 and is refused with the
  // same message as a short file.
  other_version[8] = '2';
  write_file(path("v22.cfg"), other_version);
  load_options_file(path("v22.cfg"), settings, &owner, boxes.box());

  // Four failing calls give four texts in call order, so each failure shows exactly one box.
  EXPECT_EQ(boxes.texts, QStringList({"Can't open options file for write.", "Can't open option file for read.",
                                      "Not a valid options file.", "Not a valid options file."}));
  for (QWidget* box_owner : boxes.owners) EXPECT_EQ(box_owner, &owner);
  EXPECT_TRUE(same_settings(settings, changed_settings()));
}

TEST_F(OptionsFileTest, ALongerFileIsReadForItsFirst47Bytes) {
  auto bytes = bytes_of(changed_settings());
  // Grows the record from 47 to 60 bytes; the 13 bytes of 0xAA at the end must neither change a
  // setting nor bring up a message.
  bytes.resize(60, 0xAA);
  write_file(path("long.cfg"), bytes);
  ConversionSettings loaded;
  load_options_file(path("long.cfg"), loaded, &owner, boxes.box());
  EXPECT_TRUE(same_settings(loaded, changed_settings()));
  EXPECT_TRUE(boxes.texts.isEmpty());
}
