#pragma once
// The tab text has CR LF line ends and the bytes the run wrote; the edit
// window has line breaks and Unicode. Texts from a MIDI file (names, lyrics)
// come in whatever encoding its author used: the bytes are read as UTF-8
// when they are valid UTF-8, as Latin-1 otherwise, and written back the
// same way.
#include <QString>
#include <string>
#include <string_view>

namespace fretwright::win {

enum class TabEncoding { utf8, latin1 };

TabEncoding tab_encoding(std::string_view tab_text);
QString view_text_from_tab(std::string_view tab_text, TabEncoding encoding);
// Line breaks become CR LF. A Latin-1 text that has gained characters
// outside Latin-1 is written as UTF-8, and `encoding` says so, so that
// nothing typed is lost.
std::string tab_text_from_view(const QString& view_text, TabEncoding& encoding);

}  // namespace fretwright::win
