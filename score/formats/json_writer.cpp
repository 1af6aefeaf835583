/*
 * Writes a fingered score as one JSON document, with the same code for a whole string and for a
 * stream of pieces. Both write_json overloads wrap a string in JsonOut, and write_score walks the
 * score through it, part by part. JsonOut appends to that string and, when it has a sink, empties
 * it into the sink at each flush that finds a full piece. A flush that fails makes write_part and
 * write_score return at once, so the document ends there.
 */
#include "score/formats/json_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "score/text_encoding.h"

namespace fretwright::score {

namespace {

using Sink = ByteSink;

// Text is gathered in `out`; with a sink it is handed on whenever a piece is full.
class JsonOut {
 public:
  // With a sink the room is taken once: flush runs after each note's line, so notes carry the text
  // only a little past `piece`. The string and the sink are referred to, not copied, and must
  // outlive this object.
  JsonOut(std::string& out, const Sink* sink) : out_(out), sink_(sink) {
    if (sink_ != nullptr) out_.reserve(piece + 4096);
  }

  // Hands a full piece to the sink; false once the sink has failed.
  bool flush(bool last = false) {
    // Without a sink the text just stays in `out_` and the answer is true. After a failure ok_
    // stays false and the sink is not called again.
    if (sink_ == nullptr || !ok_) return ok_;
    if (out_.size() >= piece || (last && !out_.empty())) {
      ok_ = (*sink_)(out_);
      out_.clear();
    }
    return ok_;
  }

  void raw(std::string_view text) { out_ += text; }
  void integer(long long value) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out_.append(buffer, result.ptr);
  }
  void number(double value) {
    // JSON has no infinity or NaN, so such a value is written as 0.
    if (!std::isfinite(value)) value = 0;
    // Four decimals are plenty for costs and means, and keep the figures stable.
    const double rounded = std::round(value * 10000.0) / 10000.0;
    char buffer[32];
    // to_chars gives the shortest text that reads back as the same double, whatever the locale:
    // 1.23456 is scaled to 12345.6, rounded to 12346 and written as 1.2346.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded);
    out_.append(buffer, result.ptr);
  }
  // A text from the file or a message, made valid UTF-8 first.
  void text(std::string_view bytes) {
    // Printable ASCII (every message the program makes) is its own UTF-8: no copy through the decoder.
    bool ascii = true;
    bool plain = true;  // nothing to escape
    for (char c : bytes) {
      // A byte from 0x80 up fails one of these two tests whether char is signed or not, so text
      // beyond ASCII goes to the decoder.
      ascii = ascii && c >= 0x20 && c < 0x7F;
      plain = plain && c != '"' && c != '\\';
    }
    const std::string decoded = ascii ? std::string() : text_to_utf8(bytes);
    const std::string_view utf8 = ascii ? bytes : std::string_view(decoded);
    out_ += '"';
    if (ascii && plain) {
      out_ += utf8;
      out_ += '"';
      return;
    }
    for (char c : utf8) {
      switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        default: out_ += c;  // no control characters are left
      }
    }
    out_ += '"';
  }
  void key(std::string_view name) {
    out_ += '"';
    out_ += name;
    out_ += "\": ";
  }

 private:
  static constexpr std::size_t piece = 256 * 1024;
  std::string& out_;
  const Sink* sink_;
  bool ok_ = true;
};

// The comma operator runs its operands from left to right, so a key goes out before its value. The
// object stays on one line.
void write_playability(JsonOut& json, const Playability& p) {
  json.raw("{");
  json.key("chords"), json.integer(p.chords), json.raw(", ");
  json.key("notes"), json.integer(p.notes), json.raw(", ");
  json.key("notes_folded"), json.integer(p.notes_folded), json.raw(", ");
  json.key("hard_violations"), json.integer(p.hard_violations), json.raw(", ");
  json.key("avoidable_violations"), json.integer(p.avoidable_violations), json.raw(", ");
  json.key("travel_per_chord"), json.number(p.travel_per_chord), json.raw(", ");
  json.key("shifts"), json.integer(p.shifts), json.raw(", ");
  json.key("mean_fret"), json.number(p.mean_fret), json.raw(", ");
  json.key("cost"), json.number(p.cost);
  json.raw("}");
}

bool write_part(JsonOut& json, const FingeredPart& fingered) {
  const Part& part = fingered.part;
  json.raw("    {");
  json.key("name"), json.text(part.name), json.raw(", ");
  json.key("tracks"), json.raw("[");
  for (std::size_t i = 0; i < part.tracks.size(); ++i) {
    if (i != 0) json.raw(", ");
    // Tracks and channels count from 0 in the score and from 1 in the document: channel 9 is
    // written as 10. A program of 0 or more goes out unchanged.
    json.integer(part.tracks[i] + 1);
  }
  json.raw("], ");
  json.key("channel"), json.integer(part.channel + 1), json.raw(", ");
  json.key("program");
  if (part.program >= 0) {
    json.integer(part.program);
  } else {
    json.raw("null");
  }
  json.raw(", ");
  json.key("tuning"), json.raw("[");
  const auto& open = fingered.instrument.open_pitches;
  // Strings go out from the last index to the first. The test lowers i before the body sees it, so
  // six strings give i = 5 down to 0, and an empty list never enters the loop.
  for (std::size_t i = open.size(); i-- > 0;) {
    json.integer(open[i]);
    if (i != 0) json.raw(", ");
  }
  json.raw("], ");
  json.key("capo"), json.integer(fingered.instrument.capo), json.raw(", ");
  json.key("shift"), json.integer(fingered.shift), json.raw(",\n");
  json.raw("     ");
  json.key("notes"), json.raw("[");
  // One line a note, formatted in place: the bulk of every document.
  for (std::size_t i = 0; i < fingered.notes.size(); ++i) {
    const FingeredNote& note = fingered.notes[i];
    char line[256];  // the longest line takes under 170
    char* at = line;
    const auto literal = [&](std::string_view text) {
      // A text that does not fit is dropped whole, so `at` cannot pass the end of `line`.
      if (static_cast<std::size_t>(line + sizeof line - at) < text.size()) return;
      std::memcpy(at, text.data(), text.size());
      at += text.size();
    };
    // Each value at its own width: the small ones format faster as int.
    const auto integer = [&](auto value) { at = std::to_chars(at, line + sizeof line, value).ptr; };
    if (i != 0) literal(",");
    literal("\n      {\"onset\": ");
    integer(note.onset);
    literal(", \"duration\": ");
    integer(note.duration);
    literal(", \"pitch\": ");
    integer(int{note.pitch});
    literal(", \"source_pitch\": ");
    integer(int{note.source_pitch});
    literal(", \"string\": ");
    integer(note.string);
    literal(", \"fret\": ");
    integer(note.fret);
    literal("}");
    json.raw(std::string_view(line, static_cast<std::size_t>(at - line)));
    // Asking after each note keeps the buffer near one piece however long the part is, and ends
    // the loop once the sink refuses.
    if (!json.flush()) return false;
  }
  json.raw(fingered.notes.empty() ? "],\n" : "\n     ],\n");
  json.raw("     ");
  json.key("playability"), write_playability(json, fingered.playability);
  json.raw("}");
  return json.flush();
}

bool write_score(const FingeredScore& score, JsonOut& json) {
  json.raw("{\n  ");
  json.key("file"), json.text(score.file), json.raw(",\n  ");
  json.key("title"), json.text(score.title), json.raw(",\n  ");
  json.key("composer"), json.text(score.composer), json.raw(",\n  ");
  json.key("division"), json.integer(score.division), json.raw(",\n  ");
  json.key("parts"), json.raw("[");
  for (std::size_t i = 0; i < score.parts.size(); ++i) {
    json.raw(i == 0 ? "\n" : ",\n");
    if (!write_part(json, score.parts[i])) return false;
  }
  json.raw(score.parts.empty() ? "],\n  " : "\n  ],\n  ");
  json.key("playability"), write_playability(json, score.playability), json.raw(",\n  ");
  json.key("skipped"), json.raw("[");
  for (std::size_t i = 0; i < score.skipped.size(); ++i) {
    json.raw(i == 0 ? "\n    {" : ",\n    {");
    json.key("track"), json.integer(score.skipped[i].track + 1), json.raw(", ");
    json.key("reason"), json.text(score.skipped[i].reason), json.raw("}");
  }
  json.raw(score.skipped.empty() ? "],\n  " : "\n  ],\n  ");
  json.key("warnings"), json.raw("[");
  for (std::size_t i = 0; i < score.warnings.size(); ++i) {
    json.raw(i == 0 ? "\n    " : ",\n    ");
    json.text(score.warnings[i]);
    if (!json.flush()) return false;
  }
  json.raw(score.warnings.empty() ? "]\n}\n" : "\n  ]\n}\n");
  return json.flush(true);
}

}  // namespace

std::string write_json(const FingeredScore& score) {
  std::string out;
  std::size_t notes = 0;
  for (const FingeredPart& part : score.parts) notes += part.notes.size();
  // An estimate, not a limit. The fixed text of a note's line takes 84 bytes with its comma, so
  // 112 a note leaves 28 for the six numbers.
  out.reserve(256 + notes * 112);
  JsonOut json(out, nullptr);
  write_score(score, json);
  return out;
}

bool write_json(const FingeredScore& score, const Sink& sink) {
  std::string piece;
  JsonOut json(piece, &sink);
  return write_score(score, json);
}

}  // namespace fretwright::score
