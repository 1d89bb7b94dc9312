#pragma once
// Shows a control panel when the level starts; nothing else.
#include "platform/core/object.h"

namespace bw::game {

class RoomEquipments : public Component {
  BW_CLASS(RoomEquipments)
 public:
  Ref<Object> controls;  ///< the panel shown at start

  void Start() override;
};

}  // namespace bw::game
