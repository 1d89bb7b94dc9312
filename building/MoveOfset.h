#pragma once
// Scrolls the main texture of this object's material sideways: the offset is game time (scaled)
// times `scrollSpeed` texture widths, kept in [0, 1) so that it stays exact after hours of play.
#include "platform/render/render.h"

namespace bw::game {

class MoveOfset : public Component {
  BW_CLASS(MoveOfset)
 public:
  float scrollSpeed = 0.5f;  ///< texture widths per second of game time
  /// This object's renderer, taken when the script starts; scrolled through its own material copy.
  Ref<render::MeshRenderer> rend;

  void Start() override;
  void Update() override;

  /// The offset shown at game time `seconds`: frac(seconds × speed), in [0, 1).
  static float OffsetAt(double seconds, float speed);
};

}  // namespace bw::game
