/*
 * Awake hands the shared reference to KeepFirst, then sets the sleep timeout to never, whichever
 * copy runs it.
 */
#include "flow/StayAwake.h"

#include "flow/KeepAcrossScenes.h"
#include "platform/os/os.h"

namespace bw::game {

void StayAwake::Describe(reflect::ClassBuilder<StayAwake>&) {}
BW_REGISTER(StayAwake)

Ref<Object> StayAwake::created;

void StayAwake::Awake() {
  KeepFirst(*this, created);
  os::SetSleepTimeout(os::kSleepNever);
}

}  // namespace bw::game
