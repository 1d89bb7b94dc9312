#pragma once
// The steps every machine hand-off of the travel legs shares: the level's fade, the mission
// sentence with its briefing, the follow camera's anchor and a machine's driving input. Each
// step that finds nothing to act on writes one log line naming `who` and goes on.
#include <string_view>

#include "platform/core/engine.h"

namespace bw::game::handoff {

/// GameManager.BlinkingScreen(): the 4-second fade that hides the switch.
void Blink(const Component& who);
/// Writes `sentence` into the level's mission text, then shows the briefing.
void Brief(const Component& who, std::string_view sentence);
/// Points the follow camera at `anchor`.
void PointCamera(const Component& who, Object* anchor);
/// Sets the driving input flag of the machine on `machine`.
void SetDriving(const Component& who, Object* machine, bool on);
/// The linked object, or null with one log line naming the field.
Object* Linked(const Component& who, const Ref<Object>& link, const char* field);
/// Activates or deactivates the linked object (see Linked).
void Show(const Component& who, const Ref<Object>& link, bool on, const char* field);

}  // namespace bw::game::handoff
