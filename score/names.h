#pragma once
// Names a document shows: the piece's title and composer from the file's own
// texts, and part names without the voice names notation programs append.
#include <string>
#include <string_view>

#include "score/score.h"

namespace fretwright::score {

// The sequence name: the first track's name, unless that track is one
// instrument among others, or plays and is named for its instrument
// ("Classical Guitar"), or the name is a placeholder ("Track 1", "untitled"),
// an address or a copyright line. File bytes, trimmed; empty for none.
std::string title_of(const Score& score);

// The file's name without its folder and suffix: the title of a file that names no piece.
std::string_view file_stem(std::string_view path);

// The composer where a text or copyright event says so in as many words
// ("Composer: ...", "Music by ..."); empty otherwise.
std::string composer_of(const Score& score);

// "Guitar" of "Guitar:upperVoice" and "MIDI Guitar:melody"; "" of
// ":upperVoice" and "staffOne:staffOneVoiceOne"; "Var 1" of "Var 1:". A name
// without a colon stays as it is.
std::string without_voice_suffix(std::string_view name);

}  // namespace fretwright::score
