#pragma once
#include <QFont>

namespace fretwright::win {

inline constexpr int small_font_height = 10;
inline constexpr int medium_font_height = 14;
inline constexpr int huge_font_height = 18;

// "Courier New" at a character height in pixels, or the closest monospaced
// face the system has.
QFont make_display_font(int pixel_height);

// The three sizes of the Display menu, made once at start-up.
struct DisplayFonts {
  QFont small = make_display_font(small_font_height);
  QFont medium = make_display_font(medium_font_height);
  QFont huge = make_display_font(huge_font_height);
};

}  // namespace fretwright::win
