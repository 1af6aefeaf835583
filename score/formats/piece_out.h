#pragma once
// A document's bytes gathered in a string and handed to a ByteSink a piece
// at a time, so that a long document is never held whole.
#include <cstddef>
#include <string>

#include "score/formats/format.h"

namespace fretwright::score {

class PieceOut {
 public:
  explicit PieceOut(const ByteSink& sink) : sink_(sink) { text_.reserve(piece + piece / 4); }
  PieceOut(const PieceOut&) = delete;
  PieceOut& operator=(const PieceOut&) = delete;

  // Where the writer appends.
  std::string& text() { return text_; }
  // Hands the text on once it holds a piece; false once the sink has stopped.
  bool flush() { return text_.size() < piece ? ok_ : hand_on(); }
  // Hands on the rest; true when every byte arrived.
  bool finish() { return text_.empty() ? ok_ : hand_on(); }
  bool ok() const { return ok_; }

 private:
  static constexpr std::size_t piece = 256 * 1024;
  bool hand_on() {
    if (ok_) ok_ = sink_(text_);
    text_.clear();
    return ok_;
  }

  const ByteSink& sink_;
  std::string text_;
  bool ok_ = true;
};

// The document a streaming writer makes, whole in one string; empty when the writer fails.
template <typename Write>
std::string whole_document(const Write& write) {
  std::string document;
  const ByteSink gather = [&document](std::string_view bytes) {
    document += bytes;
    return true;
  };
  if (!write(gather)) document.clear();
  return document;
}

}  // namespace fretwright::score
