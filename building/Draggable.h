#pragma once
// An item picture of the interior drag and drop: the player drags it from its slot in the
// placing panel onto the drop zone that takes it (DropZone). While it is dragged it follows the
// pointer and lets pointer hits through, so the zone under it receives the drop; a drag that does
// not end on its zone sends it home in a 0.5 s glide, after which it can be dragged again.
//
// Home is the picture's anchored position when the script starts, and the glide goes back to
// that same anchored position, so the picture lands exactly where it started.
#include <vector>

#include <glm/vec3.hpp>

#include "platform/core/engine.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace bw::game {

class Draggable : public Component, public ui::PointerHandler<Draggable> {
  BW_CLASS(Draggable)
 public:
  /// The dragged picture is the first element (a UI image with a RectLayout); further elements
  /// are not used.
  std::vector<Ref<Object>> Sprite;
  glm::vec3 pos1{0.0f};     ///< working: home, the picture's anchored position at start (z 0)
  glm::vec3 lastpos{0.0f};  ///< working: the last pointer position of a drag, screen pixels
  bool event_true = false;  ///< working: a drag is moving the picture
  bool dragend = false;     ///< working: the last drag has ended
  /// Working: the picture has been placed. Nothing sets it: a placed picture is switched off by
  /// its zone before the drag ends, and any other picture flies home.
  bool rightplace = false;
  float speed = 0.0f;  ///< configured; not read

  static constexpr float kHomeSec = 0.5f;  ///< the glide home after a drag that missed

  void Start() override;
  void OnBeginDrag(const ui::PointerEventData& e) override;
  void OnDrag(const ui::PointerEventData& e) override;
  void OnEndDrag(const ui::PointerEventData& e) override;

  /// Puts `obj`'s anchored position at home at once (a linear tween of duration 0).
  void returntoposition(Object* obj);
  /// Destroys `gb`.
  void destroy(Object* gb);
  /// Kept for the scene's bindings; they do nothing.
  void RemovingExtraSprites(const std::vector<Object*>& gb);
  void scaledown(const std::vector<Object*>& gb);
  void Bake();

  /// The dragged picture (the first Sprite element), or null with one log line.
  Object* Picture() const;

 private:
  void SetHittable(bool on) const;
  void OfferToKeys();  // the picture and the zones, to the keys and the pad (input::DragAssist)
  tween::Tween home_;
};

}  // namespace bw::game
