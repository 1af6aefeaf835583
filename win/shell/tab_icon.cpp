/*
 * Builds the icon from compiled-in XPM data; QPixmap needs the application object to exist first.
 */
#include "win/shell/tab_icon.h"

#include <QPixmap>

#include "win/shell/resources/fretz.xpm"

namespace fretwright::win {

QIcon tab_icon() { return QIcon(QPixmap(tab_icon_xpm)); }

}  // namespace fretwright::win
