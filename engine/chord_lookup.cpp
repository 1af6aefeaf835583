// Chord lookup by a typed name ("#" sharp, "-" or "b" flat) and its fingering diagram.
#include <cstdio>
#include <cstring>

#include "engine/chords.h"
#include "engine/text_utils.h"

namespace fretwright {

namespace {

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_note_letter(char c) { return (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g'); }

}  // namespace

// Compares without regard to case or blanks, so "c #" equals " C#". Blanks have to be skipped
// because the table pads its shorter names.
int chord_names_equal(const char* a, const char* b) {
  for (;;) {
    while (*a == ' ') ++a;
    while (*b == ' ') ++b;
    if (*a == '\0' || *b == '\0') return *a == *b ? 1 : 0;
    if (upper(*a) != upper(*b)) return 0;
    ++a;
    ++b;
  }
}

// Rewrites the first "-" together with the nearest note letter before it: "E-m7" becomes "d#m7"
// and "C-" becomes "b ". The lower-case letter and the blank don't matter to chord_names_equal.
// Without a dash or a note letter the name stays as it is.
void flat_to_sharp(char* name) {
  char* flat = std::strchr(name, '-');
  if (flat == nullptr) return;
  char* letter = flat;
  while (!is_note_letter(*letter)) {
    if (letter == name) return;
    --letter;
  }
  // The note a semitone below; C and F need no sharp.
  switch (upper(*letter)) {
    case 'A':
      *letter = 'g';
      *flat = '#';
      break;
    case 'B':
      *letter = 'a';
      *flat = '#';
      break;
    case 'C':
      *letter = 'b';
      *flat = ' ';
      break;
    case 'D':
      *letter = 'c';
      *flat = '#';
      break;
    case 'E':
      *letter = 'd';
      *flat = '#';
      break;
    case 'F':
      *letter = 'e';
      *flat = ' ';
      break;
    case 'G':
      *letter = 'f';
      *flat = '#';
      break;
    default: break;
  }
}

void flat_b_to_dash(char* name) {
  char* root = name;
  while (*root == ' ') ++root;
  // Just the character after the root is looked at, so in "bb" the first b stays the note B and
  // the second becomes its flat.
  if (is_note_letter(*root) && root[1] == 'b') root[1] = '-';
}

int chord_diagram(char* name, char* diagram) {
  trim_text_end(name);
  flat_b_to_dash(name);
  flat_to_sharp(name);
  diagram[0] = '\0';
  int chord = -1;
  for (int i = 0; i < chord_count && chord < 0; ++i) {
    if (chord_names_equal(name, chord_names[i])) chord = i;
  }
  if (chord < 0) return 0;

  // sprintf returns the length without the terminator, so `out` starts on it. The heading takes at
  // most 23 characters, the six strings 10 each and the end 3 with its terminator: 86 in all,
  // within the 100 bytes asked of the caller.
  char* out = diagram + std::sprintf(diagram, "Crd: %s\r\n\r\n  123456\r\n", chord_names[chord]);
  for (int s = 0; s < 6; ++s) {
    const int fret = chord_fingerings[chord][s];
    *out++ = fret == 0 ? 'o' : fret == -1 ? 'x' : ' ';
    *out++ = '|';
    for (int k = 1; k <= 6; ++k) *out++ = k == fret ? 'X' : '-';
    *out++ = '\r';
    *out++ = '\n';
  }
  std::strcpy(out, "\r\n");
  return 1;
}

}  // namespace fretwright
