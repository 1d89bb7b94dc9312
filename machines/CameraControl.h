#pragma once
// The player's hold on the level's camera. On the camera rig, after the rig's follow or orbit
// component, it takes the pose the rig framed and lets the player orbit it (right-button drag,
// the orbit and tilt axes), zoom it (wheel, the zoom axis) within the level's limits, step
// through the views the machine in use offers (CameraView) and go back to the level's framing.
// Every frame it keeps the camera out of terrain and large objects (a sphere cast from the
// point looked at) and fades the level's foreground decor that hides that point.
//
// A scripted camera move (a hand-off pointing the rig at another machine) brings the framing
// back and plays as the level made it; the player's orbit starts again from there. It only
// places the camera: nothing the simulation reads changes. Keys and limits: docs/cameras.md.
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scenes/bindings.h"

namespace bw::game {

class CameraView;

class CameraControl : public Component, public scenes::LoadChecked {
  BW_CLASS(CameraControl)
 public:
  // The axes it reads; keys are mapped in the .cpp, pads bind to the same names.
  static constexpr const char* kOrbitAxis = "CameraOrbit";  ///< +1 orbits right (clockwise from above)
  static constexpr const char* kTiltAxis = "CameraTilt";    ///< +1 views from higher
  static constexpr const char* kZoomAxis = "CameraZoom";    ///< +1 closer
  static constexpr const char* kViewAxis = "CameraView";    ///< +1 the next view, -1 the level's framing

  static constexpr float kOrbitRate = 90.0f;        ///< degrees per second at full orbit axis
  static constexpr float kTiltRate = 60.0f;         ///< degrees per second at full tilt axis
  static constexpr float kZoomRate = 1.8f;          ///< distance factor per second at full zoom axis
  static constexpr float kDegreesPerPixel = 0.25f;  ///< right-button drag
  static constexpr float kWheelStep = 0.88f;        ///< distance factor per wheel notch away
  static constexpr float kClosest = 0.6f;           ///< metres: a pulled-in camera stays this far out
  static constexpr float kPullOutTime = 0.35f;      ///< seconds to ease back out after a pull-in

  float yawLimit = 180.0f;       ///< degrees the player may orbit either side of the framing; 180 all round
  float minPitch = 5.0f;         ///< lowest elevation of an orbiting camera above the point it looks at
  float maxPitch = 80.0f;        ///< highest elevation, degrees
  float minZoom = 0.4f;          ///< closest zoom: distance (fixed views: field of view) times this
  float maxZoom = 1.8f;          ///< farthest zoom
  float collisionRadius = 0.4f;  ///< metres the camera keeps from terrain and large objects; 0 off
  int collisionMask = physics::kDefaultRaycastLayers;
  /// Decor that fades while it hides the point looked at: each child of these is one piece
  /// (an object without children is one piece itself).
  std::vector<Ref<Object>> fadeDecor;
  float fadeAlpha = 0.25f;  ///< how far hiding decor fades (alpha)
  float fadeTime = 0.3f;    ///< seconds for a full fade either way

  // ---- state, for the player's tools and tests ----
  float yaw() const { return yaw_; }      ///< the player's orbit from the framing, degrees
  float pitch() const { return pitch_; }  ///< the player's tilt, degrees
  float zoom() const { return zoom_; }
  /// The view in use; null for the level's framing.
  const CameraView* view() const { return view_.Get(); }
  /// The distance from the point looked at to the camera after the collision pull-in (orbiting).
  float distance() const { return distance_; }
  /// The alpha decor `piece` is drawn with now (1 when not faded).
  float DecorAlpha(const Object& piece) const;

  /// The level's framing again: no orbit, no zoom, no view.
  void ResetView();
  /// The next view the machine in use offers, after the last the framing.
  void NextView();

  void Start() override;
  void LateUpdate() override;
  void OnDisable() override;

  void CheckLoaded(const World& world, std::vector<Problem>& problems) const override;

 private:
  struct Piece {
    Ref<Object> object;
    float alpha = 1.0f;
    std::vector<Ref<render::MeshRenderer>> renderers;
    std::vector<float> baseAlpha;
    std::vector<bool> baseTransparent;
  };
  struct Pose {
    glm::vec3 position{0.0f}, look{0.0f};
    glm::quat rotation{1, 0, 0, 0};
    bool orbiting = true;
  };

  bool IsDrawn() const;
  void ReadInput(float dt);
  void Clamp(float baseElevation);
  Pose Orbit(glm::vec3 from, glm::vec3 look, const Object* machine, float dt);
  float PulledIn(glm::vec3 look, glm::vec3 dir, float wanted, const Object* machine) const;
  void Fade(const Pose& pose, float dt);
  void SetPieceAlpha(Piece& piece, float alpha);
  void SetFieldOfView(float fov);
  void Say(const std::string& text) const;

  float yaw_ = 0, pitch_ = 0, zoom_ = 1;
  float distance_ = 0, pulled_ = -1;  // pulled_: eased distance after a pull-in, <0 none
  Ref<CameraView> view_;
  Ref<Object> followed_;  // what the rig followed last frame: a change is a scripted move
  glm::vec3 viewPosition_{0.0f}, viewVelocity_{0.0f};
  bool viewPlaced_ = false;
  float prevViewAxis_ = 0;
  bool dragging_ = false;
  glm::vec2 lastMouse_{0.0f};
  Ref<render::Camera> camera_;
  float baseFieldOfView_ = 60.0f;
  std::vector<Piece> pieces_;
};

}  // namespace bw::game
