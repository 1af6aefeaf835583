#pragma once
#include <QIcon>

namespace fretwright::win {

// The icon "TABICON": a tab staff of six strings, 32 x 32 pixels.
QIcon tab_icon();

}  // namespace fretwright::win
