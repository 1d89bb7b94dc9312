#pragma once
// A general object that lives for the whole run: the first one survives scene loads, a later
// copy destroys itself when it is created.
#include "platform/core/engine.h"

namespace bw::game {

/// The keep-alive rule of the persistent front-end objects: the first object remembered in
/// `kept` survives scene loads; any other is destroyed. True when `self`'s object is kept.
bool KeepFirst(Component& self, Ref<Object>& kept);

class KeepAcrossScenes : public Component {
  BW_CLASS(KeepAcrossScenes)
 public:
  /// The object kept across scene loads; null until the first one is created.
  static Ref<Object> created;

  void Awake() override;
};

}  // namespace bw::game
