#pragma once
// Keeps the screen on for the whole run. The first object of its kind survives scene loads;
// a later copy destroys itself when it is created.
#include "platform/core/engine.h"

namespace bw::game {

class StayAwake : public Component {
  BW_CLASS(StayAwake)
 public:
  /// The object kept across scene loads; null until the first one is created (or once it is
  /// gone, so that a new run of the frame loop starts afresh).
  static Ref<Object> created;

  void Awake() override;
};

}  // namespace bw::game
