#pragma once
// A short highlight that tells the player an action happened: a load taken up or set down, a
// bucket that scooped or dumped. Flash() brightens every mesh under an object for a moment and
// gives each its colour back; the sound for the same action goes through PlayFeedback().
#include <utility>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/render/render.h"

namespace bw::game {

class Highlight : public Component {
  BW_CLASS(Highlight)
 public:
  static constexpr float kFlashSec = 0.35f;     ///< game seconds a flash lasts
  static constexpr float kFlashAmount = 0.55f;  ///< how far each colour moves towards white

  /// Brightens the meshes under `target` (this component is added to it when missing). A flash
  /// while one runs lengthens it and keeps the colours from before the first.
  static void Flash(Object& target);
  bool Lit() const { return remaining_ > 0.0f; }

  void Update() override;
  void OnDisable() override;

 private:
  void Restore();
  float remaining_ = 0.0f;
  std::vector<std::pair<Ref<render::MeshRenderer>, glm::vec4>> originals_;
};

/// Plays `clip` once on `source`, or on an audio source of `owner`'s object (added when there is
/// none). Nothing for an unset clip.
void PlayFeedback(Component& owner, const Ref<audio::AudioSource>& source, const Ref<audio::AudioClip>& clip);

}  // namespace bw::game
