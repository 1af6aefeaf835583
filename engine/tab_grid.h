#pragma once
#include <cstdint>
#include <span>

namespace fretwright {

inline constexpr std::uint8_t NO_FRET = 129;
inline constexpr std::uint8_t NO_CHANNEL = 130;
inline constexpr std::uint8_t LABEL_EMPTY = 131;
inline constexpr std::uint8_t LABEL_NOTE = 132;
inline constexpr std::uint8_t LABEL_TOO_LOW = 133;
inline constexpr std::uint8_t LABEL_NO_FRET = 134;
inline constexpr std::uint8_t LABEL_BAR = 135;
inline constexpr std::uint8_t LABEL_TRACK_START = 136;
inline constexpr std::uint8_t LABEL_TRACK_END = 137;

struct TabColumn {
  std::uint8_t frets[6];
  std::uint8_t info_label;
  std::uint8_t channel;
  char mark;
};

// A finished tab line as placement hands it to the writer: its complete
// columns, the index of the last column a line can have, and whether column
// 0 repeats the bar that ended the previous line.
struct TabLine {
  std::span<const TabColumn> columns;
  int last_possible_column;
  bool bar_carried;
};

// Where placement hands each finished tab line.
class TabLineSink {
 public:
  virtual ~TabLineSink() = default;
  // Lines of up to `columns` columns follow: room for them is made now, so
  // that writing them allocates nothing.
  virtual void prepare_lines(int columns) = 0;
  // 1 when the line was written whole; 0 after an unknown label was reported.
  virtual int write_tab_line(const TabLine& line) = 0;
};

}  // namespace fretwright
