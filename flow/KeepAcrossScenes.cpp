/*
 * Keeps one object alive across scene loads by comparing each awakening component's object with a
 * shared static reference.
 */
#include "flow/KeepAcrossScenes.h"

#include "platform/log/log.h"

namespace bw::game {

void KeepAcrossScenes::Describe(reflect::ClassBuilder<KeepAcrossScenes>&) {}
BW_REGISTER(KeepAcrossScenes)

Ref<Object> KeepAcrossScenes::created;

bool KeepFirst(Component& self, Ref<Object>& kept) {
  Object& o = self.GetObject();
  // The object already kept passes again, so a repeated call does not destroy it.
  if (kept && kept.Get() != &o) {
    self.GetWorld().Destroy(&o);
    return false;
  }
  kept = &o;
  self.GetWorld().DontDestroyOnLoad(&o);
  return true;
}

void KeepAcrossScenes::Awake() {
  log::Line("Dont destroy : " + GetObject().name());
  KeepFirst(*this, created);
}

}  // namespace bw::game
