#pragma once
// One direction of an on-screen pad: while a pointer holds it, it writes `value` into the
// virtual axis `axis`; released, it sets the axis back to 0. Four of them in a cross make the
// 4-way pads of the crane and drive panels ("SCranRotateHor" -1 / +1, "SCranRotateVer" -1 / +1).
// Like every hold button it lets go when the pointer slides off it, and when it is hidden or
// disabled, since no pointer-up can reach it then.
#include <string>

#include "platform/core/engine.h"
#include "platform/ui/events.h"

namespace bw::game {

class AxisButton : public Component, public ui::PointerHandler<AxisButton> {
  BW_CLASS(AxisButton)
 public:
  std::string axis;    ///< the virtual axis written, e.g. "SCranRotateHor"
  float value = 1.0f;  ///< written while held; the pads use exactly -1 or +1

  /// Held by a pointer now.
  bool held() const { return held_; }
  /// Lit as pressed: held by a pointer (the UI lights that) or its axis held this way by any
  /// other writer, a key or an input file.
  bool lit() const { return lit_; }

  void OnPointerDown(const ui::PointerEventData&) override;
  void OnPointerUp(const ui::PointerEventData&) override;
  void OnPointerExit(const ui::PointerEventData&) override;
  void OnDisable() override;
  void Update() override;

 private:
  void Let();
  void Light(bool on);
  bool held_ = false;
  bool lit_ = false;
  glm::vec4 restColor_{1.0f};
};

}  // namespace bw::game
