#pragma once
// The tab text has CR LF line ends and one byte per character; the edit
// window has line breaks and Unicode.
#include <QString>
#include <string>

namespace fretwright::win {

QString view_text_from_tab(const char* tab_text);
// Line breaks become CR LF; characters outside Latin-1 become '?'.
std::string tab_text_from_view(const QString& view_text);

}  // namespace fretwright::win
