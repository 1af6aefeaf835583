#pragma once
#include <cstdint>

#include "engine/midi_reader.h"
#include "engine/output_stream.h"
#include "engine/reporter.h"
#include "engine/settings.h"
#include "engine/song_builder.h"

namespace fretwright {

// One event of the current track chunk per call: note-ons become notes of
// the Song, controller-type events mark the last note, text meta events and
// the time signature fill the track's record; everything else is read past.
// The events are read in the engine's own grammar over MidiReader's bytes,
// not as the tokenizer's tokens: every status byte runs on (F0 and FF too), a
// data byte is whatever byte comes, F1 to FE carry no data, a meta event of
// fixed size is read by that size whatever its length says, and an end of
// track ends nothing while the chunk has bytes left.
class EventDecoder {
 public:
  EventDecoder(MidiReader& reader, SongBuilder& builder, const ConversionSettings& settings, OutputStream& output,
               Reporter& reporter)
      : reader_(reader), builder_(builder), settings_(settings), output_(output), reporter_(reporter) {}

  // Clears running_status, pending_delta and track_time for a new track.
  void start_track();
  // 1 when the caller may go on with the next event; 0 when this track's
  // decoding stops (the file ended, a report, or its end-of-track event).
  [[nodiscard]] int read_event();

  std::uint16_t running_status() const { return running_status_; }
  std::int32_t pending_delta() const { return pending_delta_; }
  std::int32_t track_time() const { return track_time_; }
  std::uint32_t last_program() const { return last_program_; }

 private:
  [[nodiscard]] int read_meta_event();
  void read_channel_message(unsigned status, int channel);
  void read_sysex();
  void read_text_event(std::uint8_t type, char* field);

  MidiReader& reader_;
  SongBuilder& builder_;
  const ConversionSettings& settings_;
  OutputStream& output_;
  Reporter& reporter_;
  std::uint16_t running_status_ = 0;
  std::int32_t pending_delta_ = 0;
  std::int32_t track_time_ = 0;
  std::uint32_t last_program_ = 0;
};

}  // namespace fretwright
