#pragma once
// A circular scrolling list: a ring of boxes (the list's children) that slides along one axis,
// snaps a box to the centre when let go, and feeds the boxes from a ring of entries.
//
// At start the middle child (index childCount / 2) is the centre box and shows entry 0; the
// boxes after it show entries 1, 2 ... and the boxes before it the last entries, wrapping. A box
// that leaves one end is moved to the other end and then asked for its new content: the entry
// after its new neighbour's when it moved forward (the content slid towards lower coordinates),
// the entry before it when it moved back.
#include <functional>
#include <vector>

#include "platform/ui/events.h"

namespace bw::ui {

/// One box of a circular list; the list sets its links and its entry.
class CircularListBox : public Component {
  BW_CLASS(CircularListBox)
 public:
  Ref<CircularListBox> previous, next;
  /// The entry this box shows, in [0, entryCount).
  int entry = 0;
  /// Called after `entry` changes (at start too), for scripts on the box that show it.
  std::vector<HandlerBinding> onEntryChanged;
  /// Called after onEntryChanged when the box was moved to the high end (the list stepped
  /// forward: it takes the entry after its new neighbour's) or to the low end (stepped back).
  std::vector<HandlerBinding> onNextContent, onLastContent;
};

class CircularList : public Component, public PointerEvents {
  BW_CLASS(CircularList)
 public:
  /// Number of entries in the ring (at least 1).
  int entryCount = 10;
  /// Distance between box centres, canvas units.
  float spacing = 300.0f;
  bool vertical = false;
  /// Speed of sliding to a snap or a SlideBy target, canvas units per real second.
  float snapSpeed = 2000.0f;
  /// Called when a new box settles in the centre.
  std::vector<HandlerBinding> onCenterChanged;
  /// Code hook called after a box receives a new entry (after the box's own bindings).
  std::function<void(CircularListBox& box)> showEntry;

  /// The box nearest the centre and its entry.
  CircularListBox* CenterBox() const;
  int CenterEntry() const;
  /// The boxes from the low end to the high end.
  std::vector<CircularListBox*> Boxes() const;
  /// Moves the content by `delta` canvas units along the axis at once, wrapping boxes round.
  void Scroll(float delta);
  /// Slides `boxes` steps forward (positive: the box after the centre comes to the centre).
  void SlideBy(int boxes);
  /// SlideBy(1) and SlideBy(-1), for arrow buttons.
  void SlideForward() { SlideBy(1); }
  void SlideBack() { SlideBy(-1); }
  bool IsSliding() const { return remaining_ != 0.0f; }

  void Start() override;
  void Update() override;
  uint32_t HandledPointerEvents() const override;
  void OnBeginDrag(const PointerEventData& e) override;
  void OnDrag(const PointerEventData& e) override;
  void OnEndDrag(const PointerEventData& e) override;

 private:
  void Arrange();
  void Place(CircularListBox& box, float at);
  void Show(CircularListBox& box, int entry, int step = 0);
  void Relink();
  float Along(glm::vec2 px) const;
  std::vector<Ref<CircularListBox>> ring_;  // low end to high end
  std::vector<float> at_;                   // position of each box along the axis
  float remaining_ = 0.0f;
  bool dragging_ = false;
  bool arranged_ = false;
  Ref<CircularListBox> settled_;
};

}  // namespace bw::ui
