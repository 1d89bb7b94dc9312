/*
 * Activates the one object in its controls field at start; an empty field is logged and leaves the
 * scene unchanged.
 */
#include "building/RoomEquipments.h"

#include "platform/log/log.h"

namespace bw::game {

void RoomEquipments::Describe(reflect::ClassBuilder<RoomEquipments>& c) {
  c.Field("controls", &RoomEquipments::controls);
}
BW_REGISTER(RoomEquipments)

void RoomEquipments::Start() {
  if (Object* panel = controls.Get())
    panel->SetActive(true);
  else
    log::Line("RoomEquipments: controls is not set");
}

}  // namespace bw::game
