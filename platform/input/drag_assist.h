#pragma once
// Drag tasks by keys and pad alone. A script that takes pointer drags (a picture dragged onto
// a slot, a piece dragged onto a wall) offers what can be picked now and where each item may
// go; the keys and the pad then make the same pointer drag a mouse makes: a press on the item's
// screen point, moves towards the place, a release there. The scripts see no difference, so
// their counting is the mouse's.
//
//   auto& drags = world.Service<bw::input::DragAssist>();
//   drags.Add({.owner = &GetObject(), .pointer = DragTask::Pointer::Ui,
//              .sources = [] { return spots; }, .targets = [](Object& item) { return places; },
//              .carried = [](Object& item) { return item.activeInHierarchy(); }});
//
// Keys (the action table's "drag" rows, docs/controls.md): the arrows, the D-pad or the left
// stick move a yellow frame over the items (the nearest that way); Return or A picks the framed
// item up; the same directions then move it to the nearest place that way it may go; Return or
// A drops it there; Escape or B puts it back. While a panel waits for the player, or the UI's
// own focus is shown, the keys are the UI's; an arrow a machine on screen is driven with stays
// the machine's until the frame is shown (Return or A, or the D-pad, shows it).
// Main thread only; the world's InputService runs it right after each frame's latch.
#include <functional>
#include <optional>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/world.h"

namespace bw::input {

/// The action table's group of the drag rows.
inline constexpr std::string_view kDragGroup = "drag";

/// An item, or a place an item may go, as the player sees it now.
struct DragSpot {
  Ref<Object> object;
  glm::vec2 px{0.0f};    ///< where the pointer presses or lets go: screen pixels, origin bottom-left
  glm::vec4 rect{0.0f};  ///< the frame drawn round it: x, y, w, h in pixels
};

struct DragTask {
  /// Whose drag it is: the UI's pointer events (pictures on a canvas), or the input state's
  /// pointer 0, the one the mouse and the first touch drive (scripts that read the mouse).
  enum class Pointer : uint8_t { Ui, World };
  /// The task lives as long as this object does.
  Ref<Object> owner;
  Pointer pointer = Pointer::World;
  /// The items that can be picked now and are on screen; none while the task is not on.
  std::function<std::vector<DragSpot>()> sources;
  /// Where `item` may go now.
  std::function<std::vector<DragSpot>(Object& item)> targets;
  /// The drag still carries `item`: false once the script has taken it (snapped it into place).
  std::function<bool(Object& item)> carried;
  /// `item` as sources() would offer it now, or nothing (the frame is drawn round it every
  /// frame; without this, sources() is asked).
  std::function<std::optional<DragSpot>(Object& item)> spot;
};

class DragAssist {
 public:
  explicit DragAssist(World& world);
  ~DragAssist();
  DragAssist(const DragAssist&) = delete;
  DragAssist& operator=(const DragAssist&) = delete;

  /// The UI pointer of a key drag: a finger's, so it hovers nothing while up.
  static constexpr int kUiPointer = 90;
  /// Frames a moved item takes to glide from one place to the next (the pointer's path).
  static constexpr int kGlideFrames = 12;

  int Add(DragTask task);
  void Remove(int id);

  /// Some task offers an item now: a drag task is on screen.
  bool TaskOn();
  /// The frame is shown (after a drag key), on Focused() or on Held().
  bool CursorShown() const { return shown_; }
  /// The item the frame is on while nothing is held; null otherwise.
  Object* Focused() const;
  /// The item being dragged by keys, and the place it is on its way to (null: still at home).
  Object* Held() const;
  Object* Target() const;

 private:
  struct Entry {
    int id;
    DragTask task;
  };
  struct Source {
    DragSpot spot;
    size_t task;
  };
  void Frame();
  std::vector<Source> Sources();
  Entry* TaskOf(int id);
  enum class Phase { Down, Move, Up };
  void Send(Phase phase, glm::vec2 px);  // the pointer event, to the UI's pointer or pointer 0
  void Press(glm::vec2 px);
  void Move(glm::vec2 px);
  void Release(glm::vec2 px);
  void EndHold();
  void Show(const std::vector<Source>& sources, std::optional<glm::vec2> near);
  void UpdateMarkers();
  std::optional<DragSpot> SpotOf(Object& item);

  World& world_;
  int listener_ = -1;
  int nextId_ = 1;
  std::vector<Entry> tasks_;
  bool shown_ = false;
  Ref<Object> focused_;
  std::optional<glm::vec2> lastHome_;  // where the last item dropped came from
  // The drag in progress: its task, item, home point, pointer and the glide to its target.
  struct Hold {
    int task = 0;
    Ref<Object> item, target;
    DragSpot home;
    glm::vec2 px{0.0f}, from{0.0f}, to{0.0f};
    int frame = 0;  // of the glide; kGlideFrames: arrived
    int age = 0;    // frames since the press
    bool grabbed = false;
  };
  static constexpr int kGraceFrames = 3;
  std::optional<Hold> hold_;
  glm::vec2 mouse_{0.0f};  // the mouse when last looked at: a move of its own hides the frame
  int quiet_ = 0;          // frames our own pointer 0 writes may still move the mouse
};

}  // namespace bw::input
