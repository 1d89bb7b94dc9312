#pragma once
// Records a play as input-file events that replay it exactly (docs/replays.md).
//
//   bw::input::Recorder recorder(world);   // before any input file player of the world
//   ... frames ...
//   std::string events = recorder.EventsJson();
//
// What it keeps: every call that reaches the input state (keys, the mouse, pointers) or the
// UI's queue (pointer input, screen size) from outside the world's frame, which is the window's
// devices, or from the frame's input sources (an input file being played); and the virtual
// axes those sources changed. Each is stamped with the timeline time of the frame that first
// sees it, as an input file player counts it, so a replay applies it in that very frame, in
// the same order. What the frame itself derives (the keyboard mapping, the UI's own clicks,
// on-screen sticks) is not kept: the replay derives it again.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/input/input.h"

namespace bw {
class World;
}

namespace bw::input {

class Recorder {
 public:
  explicit Recorder(World& world);
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  /// The members of the "events" array so far: one JSON object a line, separated by ",\n".
  const std::string& EventsJson() const { return journal_; }
  /// Frames the recording covers so far.
  uint64_t Frames() const { return frames_; }
  /// Events recorded so far.
  uint64_t Events() const { return events_; }

 private:
  enum class When : uint8_t { Outside, Sources, Frame };
  void Add(const std::string& object);  // one event: {"at": ..., ...}
  void Tap(const TapEvent& e);

  World& world_;
  When when_ = When::Outside;
  bool started_ = false;
  double last_ = 0, timeline_ = 0;
  uint64_t frames_ = 0, events_ = 0;
  std::vector<std::string> pending_;                 // arrived between frames: stamped by the next frame
  std::vector<std::pair<std::string, float>> axes_;  // before the sources ran
  std::string journal_;
  int first_ = 0, last_source_ = 0;
  uint64_t endHook_ = 0;
};

}  // namespace bw::input
