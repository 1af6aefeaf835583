/*
 * Turns a fingered score into a partwise MusicXML document whose parts have a notation staff and a
 * TAB staff. write_musicxml lays the score on one RhythmGrid, finds the runs of measures empty in
 * all parts, writes the header and then lets one PartWriter after another write its part. Free
 * text goes through libxml2, which escapes it, while numbers and fixed names are copied as ready
 * markup; both meet in one buffer in XmlOut. Calling markup() before direct writes and written()
 * after them keeps the two in order and passes full pieces to the sink. A failure stops the loops
 * and is returned by finish().
 */
#include "score/formats/musicxml_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "midi/chord_table.h"
#include "score/formats/chord_naming.h"
#include "score/formats/number_text.h"
#include "score/formats/piece_out.h"
#include "score/formats/pitch_spelling.h"
#include "score/formats/rhythm_layout.h"
#include "score/formats/xml_library.h"
#include "score/instrument.h"
#include "score/names.h"
#include "score/text_encoding.h"

namespace fretwright::score {

namespace {

// Markup of the writer's own numbers and fixed names, which need no escaping.
// Most of a document goes through it: names given as literals are copied with
// their length known when compiled. `Out` gives the room: `room(count)` is
// where `count` more bytes go, `set_end` where they ended.
template <typename Out>
class MarkupOps {
 public:
  // The array overloads take N with the terminating zero counted, so they are for string literals
  // only: an array filled in part would be copied whole.
  void raw(std::string_view markup) { put(markup); }
  template <std::size_t N>
  void raw(const char (&markup)[N]) {
    put_literal(markup);
  }

  void open(std::string_view name) { tag("<", name, ">"); }
  template <std::size_t N>
  void open(const char (&name)[N]) {
    tag_literal<N>('<', name, ">");
  }
  void close(std::string_view name) { tag("</", name, ">"); }
  template <std::size_t N>
  void close(const char (&name)[N]) {
    put_literal("</");
    put_literal(name);
    put('>');
  }
  void element(std::string_view name, std::string_view value) {
    open(name);
    put(value);
    close(name);
  }
  template <std::size_t N>
  void element(const char (&name)[N], std::string_view value) {
    // N counts the terminating zero, so the two tags together take 2 * N + 3 bytes: for "step" N
    // is 5 and the tags take 6 + 7 = 13. The room is exact, so no set_end is needed.
    char* at = out().room(2 * N + 3 + value.size());
    at = put_tag(at, "<", name);
    if (!value.empty()) std::memcpy(at, value.data(), value.size());
    put_tag(at + value.size(), "</", name);
  }
  void element(std::string_view name, long value) {
    open(name);
    number(value);
    close(name);
  }
  // One room for the whole element: <name>digits</name>.
  template <std::size_t N>
  void element(const char (&name)[N], long value) {
    // 20 bytes hold the longest 64-bit long, a sign and 19 digits. A shorter number leaves some of
    // them unused, so set_end moves the end back to the last byte written.
    char* at = out().room(2 * N + 3 + 20);
    at = put_tag(at, "<", name);
    out().set_end(put_tag(put_number(at, value), "</", name));
  }
  void empty(std::string_view name) { tag("<", name, "/>"); }
  template <std::size_t N>
  void empty(const char (&name)[N]) {
    tag_literal<N>('<', name, "/>");
  }
  void number(long value) { out().set_end(put_number(out().room(20), value)); }

 private:
  Out& out() { return static_cast<Out&>(*this); }
  [[gnu::always_inline]] void put(char c) { *out().room(1) = c; }
  [[gnu::always_inline]] void put(std::string_view bytes) {
    if (!bytes.empty()) std::memcpy(out().room(bytes.size()), bytes.data(), bytes.size());
  }
  template <std::size_t N>
  [[gnu::always_inline]] void put_literal(const char (&bytes)[N]) {
    std::memcpy(out().room(N - 1), bytes, N - 1);
  }
  void tag(std::string_view before, std::string_view name, std::string_view after) {
    put(before);
    put(name);
    put(after);
  }
  // Writes `before`, `name` and '>' at `at`; where they end.
  template <std::size_t B, std::size_t N>
  [[gnu::always_inline]] static char* put_tag(char* at, const char (&before)[B], const char (&name)[N]) {
    std::memcpy(at, before, B - 1);
    std::memcpy(at + B - 1, name, N - 1);
    at[B + N - 2] = '>';
    return at + B + N - 1;
  }
  template <std::size_t N, std::size_t M>
  [[gnu::always_inline]] void tag_literal(char before, const char (&name)[N], const char (&after)[M]) {
    char* at = out().room(N + M - 1);
    *at = before;
    std::memcpy(at + 1, name, N - 1);
    std::memcpy(at + N, after, M - 1);
  }
};

// Markup gathered in a buffer that grows as it needs.
class Markup : public MarkupOps<Markup> {
 public:
  void clear() { end_ = buffer_.data(); }
  std::size_t size() const { return static_cast<std::size_t>(end_ - buffer_.data()); }
  std::string_view text() const { return std::string_view(buffer_.data(), size()); }

  // Room for `count` more bytes; where they go.
  [[gnu::always_inline]] char* room(std::size_t count) {
    reserve(count);
    char* at = end_;
    end_ += count;
    return at;
  }
  void set_end(char* end) { end_ = end; }
  // Makes room for `count` more bytes without taking it.
  [[gnu::always_inline]] void reserve(std::size_t count) {
    if (static_cast<std::size_t>(limit_ - end_) < count) grow(count);
  }
  char* end() const { return end_; }

 private:
  [[gnu::noinline]] void grow(std::size_t count) {
    // A pointer got from room or end is void after this. The used length is taken first, because
    // resize may move the bytes and leave end_ in the old storage. Doubling keeps such moves few;
    // the first call, on an empty buffer, makes count + 1024 bytes.
    const std::size_t used = size();
    buffer_.resize(std::max(buffer_.size() * 2, used + count + 1024));
    end_ = buffer_.data() + used;
    limit_ = buffer_.data() + buffer_.size();
  }

  // Used as plain storage: its size is the room there is, while the text ends at end_. It must
  // stay declared before the two pointers, which are set from it.
  std::string buffer_;
  char* end_ = buffer_.data();    // where the next byte goes
  char* limit_ = buffer_.data();  // the end of the room
};

// Markup written into room a Markup has made for it, without a check a
// piece: for the elements whose longest form is known.
class BoundedMarkup : public MarkupOps<BoundedMarkup> {
 public:
  // While this object lives the Markup's own end is out of date, so nothing else may write to that
  // Markup. Later writes are not checked, so the bound must cover all of them, with the 20 bytes a
  // number takes for a moment.
  BoundedMarkup(Markup& markup, std::size_t bound) : markup_(markup) {
    markup.reserve(bound);
    end_ = markup.end();
  }
  BoundedMarkup(const BoundedMarkup&) = delete;
  BoundedMarkup& operator=(const BoundedMarkup&) = delete;
  // What was written counts as part of the Markup only from here on, so this object must be gone
  // before the Markup's size is read or its text handed on.
  ~BoundedMarkup() { markup_.set_end(end_); }

  [[gnu::always_inline]] char* room(std::size_t count) {
    char* at = end_;
    end_ += count;
    return at;
  }
  void set_end(char* end) { end_ = end; }

 private:
  Markup& markup_;
  char* end_;
};

// libxml2's text writer behind calls that take string views and numbers.
// Once a call fails the rest do nothing and the document is cut short.
// The writer's own markup goes into the same buffer as libxml2's output,
// which goes on to the sink a piece at a time.
class XmlOut {
 public:
  // Without the library or a writer ok_ stays false, the calls do nothing and finish() gives
  // false. `this` is the context append gets, so the object must stay where it is. The sink is
  // kept by reference and must outlive it.
  explicit XmlOut(const ByteSink& sink) : xml_(xml_library()), sink_(sink) {
    if (xml_ == nullptr) return;
    xmlOutputBufferPtr output = xml_->output_buffer_create_io(&XmlOut::append, nullptr, this, nullptr);
    if (output) writer_ = xml_->new_text_writer(output);  // owns the output buffer from here on
    ok_ = writer_ != nullptr;
  }
  ~XmlOut() {
    // Freeing the writer closes its output, which may still call append; the members that append
    // uses live until this body has ended.
    if (writer_) xml_->free_text_writer(writer_);
  }
  XmlOut(const XmlOut&) = delete;
  XmlOut& operator=(const XmlOut&) = delete;

  // The loops over parts and measures use this as their test for going on, since it turns null
  // once a call or the sink has failed.
  xmlTextWriterPtr writer() { return ok_ ? writer_ : nullptr; }
  void start_document(const char* root, const char* public_id, const char* system_id) {
    pending_ = true;
    if (ok_) check(xml_->start_document(writer_, nullptr, "UTF-8", nullptr));
    if (ok_) check(xml_->write_dtd(writer_, to_xml(root), to_xml(public_id), to_xml(system_id), nullptr));
  }
  void check(int result) {
    if (result < 0) ok_ = false;
  }

  void open(const char* name) {
    // libxml2 now holds a start tag that is still open, so attributes may follow. The next
    // markup() call closes it, and no attribute can be added after that.
    pending_ = true;
    if (ok_) check(xml_->start_element(writer_, to_xml(name)));
  }
  // A line of its own for the larger elements keeps documents readable
  // without the cost of indenting every element.
  void open_line(const char* name) {
    raw("\n");
    open(name);
  }
  void close() {
    pending_ = true;
    if (ok_) check(xml_->end_element(writer_));
  }
  void attribute(const char* name, std::string_view value) {
    if (!ok_) return;
    pending_ = true;
    check(xml_->start_attribute(writer_, to_xml(name)));
    text(value);
    check(xml_->end_attribute(writer_));
  }
  void attribute(const char* name, long value) { attribute(name, number(value)); }
  void text(std::string_view value) {
    if (ok_ && !value.empty()) {
      pending_ = true;
      check(xml_->write_string(writer_, escaped_source(value)));
    }
  }
  void element(const char* name, std::string_view value) {
    open(name);
    text(value);
    close();
  }
  // Elements of the writer's own numbers and names need no escaping.
  void element(const char* name, long value) {
    markup().element(std::string_view(name), value);
    written();
  }
  void markup(std::string_view name, std::string_view value) {
    markup().element(name, value);
    written();
  }
  void empty(const char* name) {
    markup().empty(std::string_view(name));
    written();
  }
  void raw(std::string_view markup_text) {
    markup().raw(markup_text);
    written();
  }
  // Where the writer's own markup goes, once what the XML writer holds (an
  // open start tag closed) has gone before it; `written` after it.
  Markup& markup() {
    if (pending_ && ok_) {
      // Writing zero raw bytes makes libxml2 close an open start tag, and the flush sends what it
      // holds through append into document_. Without both, a "fifths" element written after
      // open("key") would land ahead of the key's own tag.
      check(xml_->write_raw(writer_, to_xml(""), 0));
      if (ok_) check(xml_->flush(writer_));
    }
    pending_ = false;
    return document_;
  }
  // Hands the markup on once it holds a piece (and drops it once the document is cut short).
  void written() {
    if (document_.size() >= piece) hand_on();
  }

  bool finish() {
    // libxml2 ends the elements still open and empties its buffer into document_ before the last
    // piece goes to the sink; in another order the end of the document would be left behind.
    if (ok_) check(xml_->end_document(writer_));
    if (ok_) check(xml_->flush(writer_));
    if (document_.size() > 0) hand_on();
    return ok_;
  }

 private:
  static constexpr std::size_t piece = 256 * 1024;
  static const xmlChar* to_xml(const char* name) { return reinterpret_cast<const xmlChar*>(name); }
  static int append(void* context, const char* bytes, int length) {
    XmlOut& out = *static_cast<XmlOut*>(context);
    // libxml2 is C code, through which an exception must not pass, so a failure to grow becomes
    // -1, which makes the libxml2 call fail.
    try {
      out.document_.raw(std::string_view(bytes, static_cast<std::size_t>(length)));
    } catch (const std::bad_alloc&) {
      return -1;
    }
    out.written();
    return out.ok_ ? length : -1;
  }
  void hand_on() {
    // The buffer is emptied even after a failure, so a document cut short does not gather in
    // memory, and a sink that has refused is not called again.
    if (ok_) ok_ = sink_(document_.text());
    document_.clear();
  }
  // xmlTextWriterWriteString takes a terminated string.
  const xmlChar* escaped_source(std::string_view value) {
    scratch_.assign(value);
    return reinterpret_cast<const xmlChar*>(scratch_.c_str());
  }
  std::string_view number(long value) {
    const auto result = std::to_chars(digits_.data(), digits_.data() + digits_.size(), value);
    return std::string_view(digits_.data(), static_cast<std::size_t>(result.ptr - digits_.data()));
  }

  const XmlLibrary* xml_;
  const ByteSink& sink_;
  xmlTextWriterPtr writer_ = nullptr;
  bool ok_ = false;
  bool pending_ = false;  // the XML writer may hold output not yet handed on
  Markup document_;       // the next piece of the document
  std::string scratch_;
  std::array<char, 24> digits_{};
};

constexpr std::array<std::string_view, 11> type_names = {"whole", "half",  "quarter", "eighth", "16th",  "32nd",
                                                         "64th",  "128th", "256th",   "512th",  "1024th"};

// The type is a power of two that divides a whole note: 3 is an eighth. A negative type gives a
// breve, and one past 10 is held at 1024th so the index stays inside the table.
std::string_view type_name(int type) {
  if (type < 0) return "breve";
  return type_names[static_cast<std::size_t>(std::min(type, 10))];
}

std::string tempo_text(std::uint32_t microseconds_per_quarter) {
  // A minute has 60,000,000 microseconds, and 6e9 is a hundred times that, so rounding before the
  // division by 100 keeps two decimals: 320000 gives 18750 and then 187.5. Zero must not come
  // here; the PartWriter constructor leaves such tempo changes out.
  const double per_minute = std::round(6e9 / microseconds_per_quarter) / 100;
  std::array<char, 32> buffer{};
  const auto result =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), per_minute, std::chars_format::fixed, 2);
  std::string text(buffer.data(), result.ptr);
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// Something placed at a position of a measure above the first staff.
struct Mark {
  enum class Kind { tempo, chord, words };
  Tick offset = 0;  // from the start of the measure
  Kind kind = Kind::tempo;
  std::uint32_t value = 0;  // microseconds a quarter, the chord index, or the index of a text
};

class PartWriter {
 public:
  // The score, the grid and the rest runs are kept by reference and must outlive the writer, while
  // `placed` is used up by the layout. Members are set in the order of their declaration, so part_
  // must stay declared before chord_frames_, spellings_ and chords_, which are made from it.
  PartWriter(XmlOut& out, const FingeredScore& score, const RhythmGrid& grid, std::size_t index, PlacedChords&& placed,
             const std::vector<Tick>& rest_runs, bool tab_rhythm)
      : out_(out),
        score_(score),
        grid_(grid),
        part_(score.parts[index]),
        first_part_(index == 0),
        layout_(std::move(placed).lay_out()),
        rest_runs_(rest_runs),
        chord_frames_(is_standard_guitar(part_.instrument)),
        tab_rhythm_(tab_rhythm),
        spellings_(spell_part(part_, score.key_map)),
        chords_(name_chords(part_, score.meter_map, score.division, score.key_map)) {
    std::size_t near = grid_.measures().size();
    for (std::size_t c = 0; c < chords_.size(); ++c) {
      chord_marks_.push_back({grid_.position(chords_[c].onset, near), static_cast<std::uint32_t>(c)});
    }
    // Tempo and texts belong to the whole score, so only the first part carries them; in the
    // others these lists stay empty.
    if (first_part_) {
      for (const TempoChange& change : score_.tempo_map) {
        if (change.microseconds_per_quarter == 0) continue;
        const Tick at = grid_.position(change.tick);
        // Two changes can fall on one grid position, and the later one wins: 500000 and then
        // 480000 at the same place leave one mark of 480000. Looking only at the last mark needs
        // the tempo map in order of time.
        if (!tempo_marks_.empty() && tempo_marks_.back().first == at) tempo_marks_.pop_back();
        tempo_marks_.push_back({at, change.microseconds_per_quarter});
      }
      place_texts();
    }
  }

  void write(const std::string& id) {
    out_.open_line("part");
    out_.attribute("id", id);
    KeyWalk keys(score_.key_map, grid_);
    int fifths = 0;
    bool minor = false;
    for (std::size_t m = 0; m < grid_.measures().size() && out_.writer() != nullptr; ++m) {
      const GridMeasure& measure = grid_.measures()[m];
      // Measures, backups and harmonies hold only the writer's own numbers and
      // names: markup of their own, as the XML writer would make it.
      {
        // The inner scope matters: the BoundedMarkup gives its end back on leaving it, and
        // written() has to see that end. The longest text here takes 18 + 20 + 2 = 40 bytes,
        // within the 64 asked for.
        BoundedMarkup markup(out_.markup(), 64);
        markup.raw("\n<measure number=\"");
        markup.number(static_cast<long>(m + 1));
        markup.raw("\">");
      }
      out_.written();
      const Tick measure_end = measure.start + measure.length;
      bool key_changed = m == 0;
      while (const KeyChange* key = keys.next_by(measure.start)) {
        // Several key changes may be due at one measure; the last one read is the one written. The
        // clamp keeps to the seven flats or seven sharps a common key signature can have.
        const int new_fifths = std::clamp(key->fifths, -7, 7);
        key_changed = key_changed || new_fifths != fifths || key->minor != minor;
        fifths = new_fifths;
        minor = key->minor;
      }
      const bool meter_changed = m == 0 || measure.held_numerator != grid_.measures()[m - 1].held_numerator ||
                                 measure.held_denominator != grid_.measures()[m - 1].held_denominator;
      const bool rest_run_starts = rest_runs_[m] > 0;
      if (m == 0 || key_changed || meter_changed || rest_run_starts) {
        // write_attributes leaves its element open so that measure-style can still be added as the
        // last thing in it, where the schema wants it. The close below ends it.
        write_attributes(m == 0, key_changed, fifths, minor, measure, meter_changed);
        if (rest_run_starts) {
          out_.open("measure-style");
          out_.element("multiple-rest", static_cast<long>(rest_runs_[m]));
          out_.close();
        }
        out_.close();
      }
      collect_marks(measure.start, measure_end);
      measure_start_ = measure.start;
      const RhythmMeasure& laid = layout_.measures[m];
      const std::uint32_t end = laid.first_event + laid.event_count;
      // The events of a measure must come with the first voice ahead of the second, so that one
      // scan finds where the second begins. Reaching `end` means there is no second voice.
      std::uint32_t second_voice = laid.first_event;
      while (second_voice < end && layout_.events[second_voice].voice == 1) ++second_voice;
      two_voices_ = second_voice < end;
      // Each voice moves the time position to the end of the measure, so it is set back by the
      // measure's length before the next one: staff 1 voice 1, back, staff 1 voice 2, back, then
      // staff 2 the same way. This needs the events of a voice to fill the measure. Marks go with
      // the first pass alone, so they are not written twice.
      for (int staff = 1; staff <= 2; ++staff) {
        if (staff == 2) backup(measure.length);
        write_events(laid.first_event, second_voice, staff, staff == 1);
        if (second_voice < end) {
          backup(measure.length);
          write_events(second_voice, end, staff, false);
        }
      }
      // The measure was opened as direct markup, so libxml2 does not know of it and it must be
      // closed the same way; close() would end the part instead.
      out_.raw("</measure>");
    }
    out_.close();
  }

 private:
  void write_attributes(bool first, bool key_changed, int fifths, bool minor, const GridMeasure& measure,
                        bool meter_changed) {
    out_.open_line("attributes");
    if (first) out_.element("divisions", grid_.divisions());
    if (key_changed) {
      out_.open("key");
      out_.element("fifths", fifths);
      out_.markup("mode", minor ? "minor" : "major");
      out_.close();
    }
    if (meter_changed) {
      // A measure cut short holds a meter of its own, not shown; so does the
      // return to the meter shown before it.
      const bool shown = !measure.short_of_meter() &&
                         (measure.numerator != shown_numerator_ || measure.denominator != shown_denominator_);
      // In 4/4, a measure cut to 1/4 writes a hidden 1/4, and the full measure after it a hidden
      // 4/4, since 4/4 is still the meter last shown. Only visible meters are remembered; storing
      // the hidden one would print 4/4 again.
      if (shown) {
        shown_numerator_ = measure.numerator;
        shown_denominator_ = measure.denominator;
        out_.open("time");
      } else {
        out_.raw("<time print-object=\"no\">");
      }
      out_.element("beats", measure.held_numerator);
      out_.element("beat-type", measure.held_denominator);
      if (shown) {
        out_.close();
      } else {
        out_.raw("</time>");
      }
    }
    if (first) {
      out_.element("staves", 2);
      out_.open("clef");
      out_.attribute("number", 1);
      out_.markup("sign", "G");
      out_.element("line", 2);
      out_.element("clef-octave-change", -1);
      out_.close();
      out_.open("clef");
      out_.attribute("number", 2);
      out_.markup("sign", "TAB");
      out_.element("line", 5);
      out_.close();
      write_staff_details();
    }
  }

  void write_staff_details() {
    const Instrument& instrument = part_.instrument;
    out_.open("staff-details");
    out_.attribute("number", 2);
    out_.element("staff-lines", static_cast<long>(instrument.open_pitches.size()));
    for (std::size_t line = 0; line < instrument.open_pitches.size(); ++line) {
      const int pitch = instrument.open_pitches[line];
      const Spelling name = sharp_spelling(pitch % 12);
      out_.open("staff-tuning");
      out_.attribute("line", static_cast<long>(line + 1));
      out_.markup("tuning-step", std::string_view(&name.step, 1));
      if (name.alter != 0) out_.element("tuning-alter", name.alter);
      out_.element("tuning-octave", pitch / 12 - 1);
      out_.close();
    }
    if (instrument.capo > 0) out_.element("capo", instrument.capo);
    out_.close();
  }

  // Markers, and lyrics that fall on no onset of the first voice, stand above
  // the staff as words; the other lyrics go under their notes.
  void place_texts() {
    std::vector<Tick> onsets;
    for (std::size_t m = 0; m < grid_.measures().size(); ++m) {
      const RhythmMeasure& laid = layout_.measures[m];
      for (std::uint32_t e = laid.first_event; e < laid.first_event + laid.event_count; ++e) {
        const RhythmEvent& event = layout_.events[e];
        // Measures and their first-voice events are walked in order of time, so `onsets` comes out
        // sorted, as the binary search below needs. A note tied from the one before is no onset,
        // so a lyric there becomes words above the staff.
        if (event.voice == 1 && event.chord >= 0 && !event.tied_from_previous) {
          onsets.push_back(grid_.measures()[m].start + event.offset);
        }
      }
    }
    for (std::size_t t = 0; t < score_.texts.size(); ++t) {
      const TextEvent& text = score_.texts[t];
      if (text.kind != TextEvent::Kind::lyric && text.kind != TextEvent::Kind::marker) continue;
      if (text_to_utf8(text.bytes).empty()) continue;
      const Tick at = grid_.position(text.tick);
      // A position holds one lyric: a second one there finds the first at the back of lyrics_ and
      // goes above the staff as words.
      const bool on_note = text.kind == TextEvent::Kind::lyric &&
                           std::binary_search(onsets.begin(), onsets.end(), at) &&
                           (lyrics_.empty() || lyrics_.back().first != at);
      (on_note ? lyrics_ : words_marks_).push_back({at, static_cast<std::uint32_t>(t)});
    }
  }

  // The three cursors only move forward, so this must run once for each measure, in order, and the
  // lists must be in order of time. An entry that lies before the measure is moved to its start.
  void collect_marks(Tick start, Tick end) {
    marks_.clear();
    while (next_words_ < words_marks_.size() && words_marks_[next_words_].first < end) {
      const auto& [at, value] = words_marks_[next_words_++];
      marks_.push_back({std::max<Tick>(0, at - start), Mark::Kind::words, value});
    }
    while (next_tempo_ < tempo_marks_.size() && tempo_marks_[next_tempo_].first < end) {
      const auto& [at, value] = tempo_marks_[next_tempo_++];
      marks_.push_back({std::max<Tick>(0, at - start), Mark::Kind::tempo, value});
    }
    while (next_chord_ < chord_marks_.size() && chord_marks_[next_chord_].first < end) {
      const auto& [at, value] = chord_marks_[next_chord_++];
      marks_.push_back({std::max<Tick>(0, at - start), Mark::Kind::chord, value});
    }
    // The sort is stable, so at one offset words stay ahead of a tempo, and a tempo ahead of a
    // chord name.
    std::stable_sort(marks_.begin(), marks_.end(), [](const Mark& a, const Mark& b) { return a.offset < b.offset; });
  }

  void backup(Tick duration) {
    {
      BoundedMarkup m(out_.markup(), 64);
      m.raw("\n<backup><duration>");
      m.number(static_cast<long>(duration));
      m.raw("</duration></backup>");
    }
    out_.written();
  }

  void write_events(std::uint32_t from, std::uint32_t to, int staff, bool with_marks) {
    std::size_t next_mark = 0;
    for (std::uint32_t e = from; e < to; ++e) {
      const RhythmEvent& event = layout_.events[e];
      if (with_marks) {
        // A mark is written before the event during which it falls, with the distance as its
        // offset: with an event at 0 lasting 480 and a mark at 240, the mark comes first and
        // carries offset 240.
        while (next_mark < marks_.size() && marks_[next_mark].offset < event.offset + event.duration) {
          write_mark(marks_[next_mark++], event.offset);
        }
      }
      if (event.chord < 0) {
        write_note(event, staff, nullptr, false);
        continue;
      }
      const TextEvent* lyric = nullptr;
      if (with_marks && !event.tied_from_previous) {
        const Tick at = measure_start_ + event.offset;
        while (next_lyric_ < lyrics_.size() && lyrics_[next_lyric_].first < at) ++next_lyric_;
        // Lyrics before this onset have been passed over, so one that met no note cannot hold up
        // those after it. The lyric goes to the first note of the chord only.
        if (next_lyric_ < lyrics_.size() && lyrics_[next_lyric_].first == at)
          lyric = &score_.texts[lyrics_[next_lyric_++].second];
      }
      const RhythmChord& chord = layout_.chords[static_cast<std::size_t>(event.chord)];
      for (std::uint32_t k = 0; k < chord.count; ++k) {
        write_note(event, staff, &part_.notes[layout_.chord_notes[chord.first + k]], k > 0, k == 0 ? lyric : nullptr);
      }
    }
  }

  void write_mark(const Mark& mark, Tick event_offset) {
    if (mark.kind == Mark::Kind::words) {
      out_.open_line("direction");
      out_.attribute("placement", "above");
      out_.open("direction-type");
      out_.element("words", text_to_utf8(score_.texts[mark.value].bytes));
      out_.close();
      if (mark.offset > event_offset) out_.element("offset", static_cast<long>(mark.offset - event_offset));
      out_.element("staff", 1);
      out_.close();
      return;
    }
    if (mark.kind == Mark::Kind::tempo) {
      out_.open_line("direction");
      out_.attribute("placement", "above");
      out_.open("direction-type");
      out_.open("metronome");
      out_.markup("beat-unit", "quarter");
      out_.markup("per-minute", tempo_text(mark.value));
      out_.close();
      out_.close();
      if (mark.offset > event_offset) out_.element("offset", static_cast<long>(mark.offset - event_offset));
      out_.element("staff", 1);
      out_.open("sound");
      out_.attribute("tempo", tempo_text(mark.value));
      out_.close();
      out_.close();
      return;
    }
    const ChordLabel& chord = chords_[mark.value];
    Markup& m = out_.markup();
    m.raw("\n<harmony><root><root-step>");
    m.raw(std::string_view(&chord.spelling.step, 1));
    m.raw("</root-step>");
    if (chord.spelling.alter != 0) m.element("root-alter", chord.spelling.alter);
    m.raw("</root><kind text=\"");
    // The suffix goes into an attribute without escaping, so the chord names must hold no quote,
    // ampersand or angle bracket.
    m.raw(chord_kind_suffix(chord.kind));
    m.raw("\">");
    m.raw(chord_kind_value(chord.kind));
    m.raw("</kind>");
    if (const int frame = chord_frames_ ? chord_frame(chord) : -1; frame >= 0) write_frame(m, frame);
    if (mark.offset > event_offset) m.element("offset", static_cast<long>(mark.offset - event_offset));
    m.raw("<staff>1</staff></harmony>");
    out_.written();
  }

  static void write_frame(Markup& m, int chord) {
    const std::int16_t* frets = midi::chord_fingerings[chord];
    m.raw("<frame><frame-strings>6</frame-strings><frame-frets>5</frame-frets>");
    for (int string = 6; string >= 1; --string) {
      // String 6 reads frets[5] and string 1 reads frets[0]. A string with a negative fret gets no
      // note in the frame.
      const int fret = frets[string - 1];
      if (fret < 0) continue;
      m.raw("<frame-note>");
      m.element("string", string);
      m.element("fret", fret);
      m.raw("</frame-note>");
    }
    m.raw("</frame>");
  }

  // Notes are most of a document and hold only numbers and fixed names:
  // each goes out as one piece of markup. Where the notation staff carries
  // the rhythm, the TAB staff shows frets only: no stems, beams or rests.
  void write_note(const RhythmEvent& event, int staff, const FingeredNote* note, bool in_chord,
                  const TextEvent* lyric = nullptr) {
    const bool bare_tab = staff == 2 && !tab_rhythm_;
    // With a lyric the note is left open inside its lyric element, so that libxml2 can add the
    // text and the raw markup below can close both. A piece may be handed on in between, as pieces
    // need not end where an element does.
    write_note_markup(event, staff, note, in_chord, bare_tab, lyric != nullptr);
    out_.written();
    if (lyric != nullptr) {
      // The one text in a note: escaped by the XML writer.
      out_.element("text", text_to_utf8(lyric->bytes));
      out_.raw("</lyric></note>");
    }
  }

  // The longest markup of a note without its dots: a rest or a pitch, ties, a
  // tuplet's time modification and brackets, string and fret all at once
  // take under 900 bytes.
  static constexpr std::size_t note_bound = 1024;

  // A note's markup up to its lyric's text when it has one, else to its end.
  void write_note_markup(const RhythmEvent& event, int staff, const FingeredNote* note, bool in_chord, bool bare_tab,
                         bool lyric) {
    // Each dot adds an empty element of 6 bytes, so the bound grows with their number, and any new
    // markup here must be counted in note_bound. The elements below follow the order the MusicXML
    // schema demands, which a change must keep.
    BoundedMarkup m(out_.markup(), note_bound + 6 * static_cast<std::size_t>(std::max(0, int{event.value.dots})));
    m.raw("\n");
    if (bare_tab && note == nullptr) {
      m.raw("<note print-object=\"no\">");
    } else if (bare_tab && event.value.dots > 0) {
      m.raw("<note print-dot=\"no\">");
    } else {
      m.open("note");
    }
    // Tells the reader that this note starts together with the one before it, so its duration does
    // not move the time on.
    if (in_chord) m.empty("chord");
    if (note == nullptr) {
      if (event.measure_rest) {
        m.raw("<rest measure=\"yes\"/>");
      } else {
        m.empty("rest");
      }
    } else {
      // The index is the note's distance from the start of part_.notes, so `note` must point into
      // that vector and not to a copy.
      const Spelling& name = spellings_[static_cast<std::size_t>(note - part_.notes.data())];
      m.open("pitch");
      m.element("step", std::string_view(&name.step, 1));
      if (name.alter != 0) m.element("alter", name.alter);
      // The octave depends on the spelling too: pitch 60 is C in octave 4 but, spelled as B sharp,
      // belongs to octave 3.
      m.element("octave", written_octave(note->pitch, name));
      m.close("pitch");
    }
    m.element("duration", event.duration);
    if (note != nullptr) {
      if (event.tied_from_previous) m.raw("<tie type=\"stop\"/>");
      if (event.tied_to_next) m.raw("<tie type=\"start\"/>");
    }
    // Voices 1 and 2 become 5 and 6 on the TAB staff, so the two staves share no voice number.
    m.element("voice", event.voice + (staff == 2 ? 4 : 0));
    // A rest for the whole measure lasts as long as the measure, whatever its meter, so it gets no
    // type, dots or tuplet.
    if (!event.measure_rest) {
      m.element("type", type_name(event.value.type));
      for (int dot = 0; dot < event.value.dots; ++dot) m.empty("dot");
      if (event.value.tuplet != 0) {
        m.open("time-modification");
        m.element("actual-notes", event.value.tuplet);
        // The count that fits the same time without the tuplet: 3 gives 2, and 6 gives 4.
        m.element("normal-notes", event.value.tuplet * 2 / 3);
        m.close("time-modification");
      }
    }
    if (note != nullptr) {
      if (bare_tab) {
        m.element("stem", "none");
      } else if (two_voices_) {
        m.element("stem", event.voice == 1 ? "up" : "down");
      }
    }
    m.element("staff", staff);
    if (!in_chord && !bare_tab && event.beam != RhythmEvent::Beam::none) {
      static constexpr std::array<std::string_view, 4> beams = {"", "begin", "continue", "end"};
      m.raw("<beam number=\"1\">");
      m.raw(beams[static_cast<std::size_t>(event.beam)]);
      m.raw("</beam>");
    }
    write_notations(m, event, note, in_chord ? Bracket::none : bare_tab ? Bracket::hidden : bracket_of(event));
    if (lyric) {
      m.raw("<lyric number=\"1\"><syllabic>single</syllabic>");
    } else {
      m.close("note");
    }
  }

  enum class Bracket { none, hidden, number, bracket };

  // A tuplet under one beam shows its number; one with rests or unbeamed
  // values its bracket.
  Bracket bracket_of(const RhythmEvent& event) const {
    // write_notations uses the choice only where a tuplet starts, so elsewhere the answer has no
    // effect. From a start the scan runs up to the tuplet's stop: three beamed eighths give the
    // number, while a rest among them gives the bracket. `event` must lie in layout_.events, since
    // the scan goes on from its address.
    if (!event.tuplet_start) return Bracket::number;
    for (const RhythmEvent* e = &event; e < layout_.events.data() + layout_.events.size(); ++e) {
      if (e->chord < 0 || e->beam == RhythmEvent::Beam::none) return Bracket::bracket;
      if (e->tuplet_stop) break;
    }
    return Bracket::number;
  }

  // Ties, the tuplet (on the first note of a chord; without number or
  // bracket on a TAB staff without rhythm), string and fret.
  static void write_notations(BoundedMarkup& m, const RhythmEvent& event, const FingeredNote* note, Bracket bracket) {
    const bool tuplet = bracket != Bracket::none && (event.tuplet_start || event.tuplet_stop);
    // A rest needs this element only where a tuplet starts or stops; otherwise it would be written
    // empty.
    if (note == nullptr && !tuplet) return;
    m.open("notations");
    if (note != nullptr) {
      if (event.tied_from_previous) m.raw("<tied type=\"stop\"/>");
      if (event.tied_to_next) m.raw("<tied type=\"start\"/>");
    }
    if (tuplet && event.tuplet_start) {
      m.raw(bracket == Bracket::hidden   ? "<tuplet type=\"start\" bracket=\"no\" show-number=\"none\"/>"
            : bracket == Bracket::number ? "<tuplet type=\"start\" bracket=\"no\"/>"
                                         : "<tuplet type=\"start\" bracket=\"yes\"/>");
    }
    if (tuplet && event.tuplet_stop) m.raw("<tuplet type=\"stop\"/>");
    if (note != nullptr) {
      m.open("technical");
      m.element("string", note->string);
      m.element("fret", note->fret);
      m.close("technical");
    }
    m.close("notations");
  }

  XmlOut& out_;
  const FingeredScore& score_;
  const RhythmGrid& grid_;
  const FingeredPart& part_;
  bool first_part_;
  RhythmLayout layout_;
  const std::vector<Tick>& rest_runs_;
  bool chord_frames_;
  bool tab_rhythm_;
  bool two_voices_ = false;
  // Zero until a meter has been shown, so the first full measure differs from it and its meter is
  // printed.
  int shown_numerator_ = 0;
  int shown_denominator_ = 0;
  std::vector<Spelling> spellings_;  // one a note of the part
  std::vector<ChordLabel> chords_;
  std::vector<std::pair<Tick, std::uint32_t>> tempo_marks_;
  std::vector<std::pair<Tick, std::uint32_t>> chord_marks_;
  std::vector<std::pair<Tick, std::uint32_t>> words_marks_;
  std::vector<std::pair<Tick, std::uint32_t>> lyrics_;  // position and index of a text
  std::size_t next_words_ = 0;
  std::size_t next_lyric_ = 0;
  Tick measure_start_ = 0;
  std::size_t next_tempo_ = 0;
  std::size_t next_chord_ = 0;
  std::vector<Mark> marks_;
};

std::string part_name(const FingeredPart& part) {
  std::string name = text_to_utf8(part.part.name);
  return name.empty() ? "Guitar" : name;
}

void write_header(XmlOut& out, const FingeredScore& score) {
  const std::string title = text_to_utf8(score.title);
  out.open_line("work");
  out.element("work-title", title.empty() ? text_to_utf8(file_stem(score.file)) : title);
  out.close();
  out.open_line("identification");
  if (const std::string composer = text_to_utf8(score.composer); !composer.empty()) {
    out.open("creator");
    out.attribute("type", "composer");
    out.text(composer);
    out.close();
  }
  for (const TextEvent& text : score.texts) {
    if (text.kind != TextEvent::Kind::copyright) continue;
    const std::string rights = text_to_utf8(text.bytes);
    if (!rights.empty()) out.element("rights", rights);
  }
  out.open("encoding");
  out.element("software", "fretwright");
  out.close();
  out.close();
  out.open_line("part-list");
  for (std::size_t p = 0; p < score.parts.size(); ++p) {
    const FingeredPart& part = score.parts[p];
    std::string id = "P";
    // Ids run P1, P2 and so on by position. write_musicxml builds the same ids for
    // PartWriter::write, and the two must agree, as a part is tied to this entry by its id.
    id += std::to_string(p + 1);
    out.open_line("score-part");
    out.attribute("id", id);
    out.element("part-name", part_name(part));
    out.open("score-instrument");
    // midi-instrument below refers to this instrument by the same id, so the two must change
    // together.
    out.attribute("id", id + "-I1");
    out.element("instrument-name", part_name(part));
    out.close();
    out.open("midi-instrument");
    out.attribute("id", id + "-I1");
    // MusicXML counts channels from 1 to 16 and programs from 1 to 128: channel 9 is written as 10
    // and program 24 as 25. A channel out of range is held within it, while a program out of range
    // is left out.
    out.element("midi-channel", std::clamp(part.part.channel, 0, 15) + 1);
    if (part.part.program >= 0 && part.part.program <= 127) out.element("midi-program", part.part.program + 1);
    out.close();
    out.close();
  }
  out.close();
}

// Runs of two or more measures in which no part plays, with no change of
// meter and no tempo or text inside, are written as one multi-measure rest:
// the run's length at its first measure, 0 elsewhere.
std::vector<Tick> multiple_rests(const FingeredScore& score, const RhythmGrid& grid,
                                 const std::vector<PlacedChords>& placed) {
  const std::vector<GridMeasure>& measures = grid.measures();
  std::vector<char> empty(measures.size(), 1);
  for (const PlacedChords& part : placed) {
    const std::vector<bool> silent = part.silent_measures();
    for (std::size_t m = 0; m < measures.size(); ++m) empty[m] = empty[m] && silent[m];
  }
  std::vector<char> starts_run(measures.size(), 0);  // a run may start here but not go on through it
  const auto mark = [&](Tick tick) {
    const std::size_t m = grid.measure_at(grid.position(tick));
    if (m < starts_run.size()) starts_run[m] = 1;
  };
  for (std::size_t t = 1; t < score.tempo_map.size(); ++t) mark(score.tempo_map[t].tick);
  for (const TextEvent& text : score.texts) mark(text.tick);
  for (const KeyChange& key : score.key_map) mark(key.tick);
  std::vector<Tick> runs(measures.size(), 0);
  // With four empty measures and a tempo change in the third, the run from 0 stops at 2 and a
  // second one goes to the end, so `runs` holds 2, 0, 2, 0. A measure with notes, or a single
  // empty one, gives end - m = 1 and keeps its 0.
  for (std::size_t m = 0; m < measures.size();) {
    std::size_t end = m + 1;
    while (empty[m] && end < measures.size() && empty[end] && !starts_run[end] &&
           measures[end].held_numerator == measures[m].held_numerator &&
           measures[end].held_denominator == measures[m].held_denominator) {
      ++end;
    }
    if (end - m >= 2) runs[m] = static_cast<Tick>(end - m);
    m = end;
  }
  return runs;
}

}  // namespace

bool write_musicxml(const FingeredScore& score, const FormatOptions& layout, const ByteSink& sink) {
  // A document needs a part; a score without one gets an empty guitar part.
  FingeredScore empty_guitar;
  const FingeredScore* source = &score;
  if (score.parts.empty()) {
    // The score is copied only when it has no parts. The copy must live to the end of this
    // function, as the writers refer to it through `source`.
    empty_guitar = score;
    FingeredPart part;
    part.instrument = standard_guitar();
    empty_guitar.parts.push_back(part);
    source = &empty_guitar;
  }
  const RhythmGrid grid(*source, layout.quantize);
  // Each part's chords placed once, for the rests and for its layout; a
  // part's go once it is written.
  std::vector<PlacedChords> placed;
  placed.reserve(source->parts.size());
  for (const FingeredPart& part : source->parts) placed.emplace_back(part, grid);
  // This has to come before the parts are written, because each PartWriter takes its entry out of
  // `placed` by a move.
  const std::vector<Tick> rest_runs = multiple_rests(*source, grid, placed);
  XmlOut out(sink);
  out.start_document("score-partwise", "-//Recordare//DTD MusicXML 4.0 Partwise//EN",
                     "http://www.musicxml.org/dtds/partwise.dtd");
  out.open("score-partwise");
  out.attribute("version", "4.0");
  write_header(out, *source);
  for (std::size_t p = 0; p < source->parts.size() && out.writer() != nullptr; ++p) {
    // The writer is a temporary, so its layout and marks are freed before the next part is laid
    // out.
    PartWriter(out, *source, grid, p, std::move(placed[p]), rest_runs, layout.tab_rhythm)
        .write("P" + std::to_string(p + 1));
  }
  out.raw("\n");
  out.close();
  return out.finish();
}

std::string write_musicxml(const FingeredScore& score, const FormatOptions& layout) {
  return whole_document([&](const ByteSink& sink) { return write_musicxml(score, layout, sink); });
}

}  // namespace fretwright::score
