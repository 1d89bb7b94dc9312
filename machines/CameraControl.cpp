/*
 * Turns the pose a camera rig has framed into the one the player sees. Each LateUpdate finds the
 * rig's subject, reads the input into yaw, pitch and zoom, drops a view that is no longer offered,
 * computes a pose, writes it to the object and fades decor along the final sight line. The
 * player's part is kept as offsets from the framing, so the rig must write its own pose afresh
 * before this component runs. The same offsets serve the framing, orbiting views and fixed views,
 * and switching between them clears the offsets.
 */
#include "machines/CameraControl.h"

#include <algorithm>
#include <cmath>

#include "machines/CameraView.h"
#include "platform/core/math.h"
#include "platform/core/text.h"
#include "platform/input/actions.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/render/render.h"
#include "platform/vehicles/vehicles.h"

namespace bw::game {

namespace {
using input::Binding;
using input::Key;
using input::PadButton;

// The camera's rows of the action table: letters no machine, UI or development key uses (B V
// orbit, Y H tilt, C the next view, P the level's framing), "=" and "-" zoom as everywhere. The
// pad's sticks, triggers and shoulders all work machines (a camera sharing them would move with
// the bucket or the throttle), so by default the pad only switches the view (the right stick's
// click); its orbit, zoom and reset are for the Controls screen to bind.
bool AddCameraActions() {
  bool ok = true;
  auto row = [&](std::string_view id, std::string_view label, const char* axis, int sign, Key key,
                 PadButton pad = PadButton::None) {
    std::vector<Binding> defaults{Binding::OfKey(key)};
    if (pad != PadButton::None) defaults.push_back(Binding::OfPad(pad));
    // AddAction stands before "&& ok" so that one refused row does not keep the later ones from
    // being added.
    ok = input::AddAction({id, "camera", label, axis, sign, "", "", std::move(defaults)}) && ok;
  };
  row("camera.orbitRight", "orbit right (or drag with the right mouse button)", CameraControl::kOrbitAxis, 1,
      Key::B);
  row("camera.orbitLeft", "orbit left", CameraControl::kOrbitAxis, -1, Key::V);
  row("camera.higher", "view from higher", CameraControl::kTiltAxis, 1, Key::Y);
  row("camera.lower", "view from lower", CameraControl::kTiltAxis, -1, Key::H);
  row("camera.zoomIn", "zoom in (or the mouse wheel)", CameraControl::kZoomAxis, 1, Key::Equals);
  row("camera.zoomOut", "zoom out", CameraControl::kZoomAxis, -1, Key::Minus);
  row("camera.nextView", "next view (hook, cab, chase)", CameraControl::kViewAxis, 1, Key::C,
      PadButton::RightStick);
  row("camera.framing", "the level's framing", CameraControl::kViewAxis, -1, Key::P);
  return ok;
}
// The rows are added as a side effect of initialising this constant; Start names it only so that
// it counts as used.
const bool kCameraActionsAdded = AddCameraActions();

// Half extents of the engine's unit meshes (docs of render::Mesh), for the decor's sight test.
glm::vec3 MeshHalfExtents(render::Mesh mesh) {
  switch (mesh) {
    case render::Mesh::Cylinder:
    case render::Mesh::Capsule:
      // Round meshes are tested as their bounding box, so a sight line that only clips a corner of
      // the box counts as a hit.
      return {0.5f, 1.0f, 0.5f};
    case render::Mesh::Plane:
      return {5.0f, 0.01f, 5.0f};
    case render::Mesh::Quad:
      return {0.5f, 0.5f, 0.01f};
    default:
      return {0.5f, 0.5f, 0.5f};
  }
}

// The segment a → b passes through the box of half extents h about the origin (slab test).
bool SegmentHitsBox(glm::vec3 a, glm::vec3 b, glm::vec3 h) {
  const glm::vec3 d = b - a;
  // t0 to t1 is the stretch of the segment inside every slab tested so far. Starting at 0 to 1
  // leaves out boxes behind a or beyond b. From z = -2 to z = 2 with h = 0.5 the z slab gives
  // 0.375 to 0.625, which is not empty: a hit.
  float t0 = 0, t1 = 1;
  for (int i = 0; i < 3; ++i) {
    // Parallel to this pair of faces: there is nothing to divide by, and a alone tells whether the
    // segment lies between them.
    if (std::abs(d[i]) < 1e-9f) {
      if (a[i] < -h[i] || a[i] > h[i]) return false;
      continue;
    }
    float lo = (-h[i] - a[i]) / d[i], hi = (h[i] - a[i]) / d[i];
    if (lo > hi) std::swap(lo, hi);
    t0 = std::max(t0, lo);
    t1 = std::min(t1, hi);
    if (t0 > t1) return false;
  }
  return true;
}

// Both ends go into the mesh's local space, where the box is axis-aligned and the object's
// rotation and scale are already accounted for.
bool Hides(const render::MeshRenderer& r, glm::vec3 eye, glm::vec3 look) {
  const glm::mat4 toLocal = r.GetObject().worldToLocalMatrix();
  const glm::vec3 a(toLocal * glm::vec4(eye, 1.0f)), b(toLocal * glm::vec4(look, 1.0f));
  return SegmentHitsBox(a, b, MeshHalfExtents(r.mesh));
}

// The result lies above -180 and up to 180: 190 becomes -170, and -180 becomes 180.
float WrapDegrees(float a) {
  a = std::fmod(a, 360.0f);
  if (a > 180.0f) a -= 360.0f;
  if (a <= -180.0f) a += 360.0f;
  return a;
}
}  // namespace

void CameraControl::Describe(reflect::ClassBuilder<CameraControl>& c) {
  c.Field("yawLimit", &CameraControl::yawLimit)
      .Field("minPitch", &CameraControl::minPitch)
      .Field("maxPitch", &CameraControl::maxPitch)
      .Field("minZoom", &CameraControl::minZoom)
      .Field("maxZoom", &CameraControl::maxZoom)
      .Field("collisionRadius", &CameraControl::collisionRadius)
      .Field("collisionMask", &CameraControl::collisionMask)
      .Field("fadeDecor", &CameraControl::fadeDecor)
      .Field("fadeAlpha", &CameraControl::fadeAlpha)
      .Field("fadeTime", &CameraControl::fadeTime)
      .Handler("ResetView", &CameraControl::ResetView)
      .Handler("NextView", &CameraControl::NextView);
}
BW_REGISTER(CameraControl)

void CameraControl::Start() {
  (void)kCameraActionsAdded;
  auto* cam = GetComponent<render::Camera>();
  if (!cam) cam = GetObject().GetComponentInChildren<render::Camera>();
  camera_ = cam;
  // Kept because views overwrite the camera's field of view; the framing and OnDisable put this
  // value back.
  if (cam) baseFieldOfView_ = cam->fieldOfView;
  pieces_.clear();
  for (const Ref<Object>& link : fadeDecor) {
    Object* root = link.Get();
    if (!root) continue;
    std::vector<Object*> units(root->children().begin(), root->children().end());
    if (units.empty()) units.push_back(root);
    for (Object* unit : units) {
      Piece p;
      p.object = unit;
      for (render::MeshRenderer* r : unit->GetComponentsInChildren<render::MeshRenderer>())
        p.renderers.emplace_back(r);
      if (!p.renderers.empty()) pieces_.push_back(std::move(p));
    }
  }
}

// Undoes what reaches beyond this component, the field of view and the decor's materials. Before
// Start there is no camera and no piece, so it does nothing.
void CameraControl::OnDisable() {
  SetFieldOfView(baseFieldOfView_);
  for (Piece& p : pieces_) SetPieceAlpha(p, 1.0f);
}

// Knows only the piece objects themselves: a renderer's object further down, or a fadeDecor entry
// that was split into its children, gives 1.
float CameraControl::DecorAlpha(const Object& piece) const {
  for (const Piece& p : pieces_)
    if (p.object.Get() == &piece) return p.alpha;
  return 1.0f;
}

void CameraControl::Say(const std::string& text) const { log::Line("camera: " + text); }

// With several cameras in a level, only the control whose object holds the drawn one reads input
// and moves.
bool CameraControl::IsDrawn() const {
  Object* drawn = vehicles::ActiveCamera(GetWorld());
  return drawn && drawn->IsChildOf(GetObject());
}

void CameraControl::ResetView() {
  // Taken before the state is cleared, so that a reset with nothing to undo logs nothing.
  const bool changed = view_.Get() || yaw_ != 0 || pitch_ != 0 || zoom_ != 1;
  view_ = nullptr;
  yaw_ = pitch_ = 0;
  zoom_ = 1;
  viewPlaced_ = false;
  if (changed) Say("the level's framing");
}

void CameraControl::NextView() {
  const Object* followed = followed_.Get();
  std::vector<CameraView*> offered;
  for (CameraView* v : GetWorld().FindObjectsOfType<CameraView>())
    if (v->Offered(followed)) offered.push_back(v);
  // Views in use move to the front and both groups keep their order: near, far, hook with only the
  // hook in use becomes hook, near, far.
  std::stable_partition(offered.begin(), offered.end(), [](const CameraView* v) { return v->InUse(); });
  CameraView* next = nullptr;
  if (!view_.Get()) {
    if (!offered.empty()) next = offered.front();
  } else {
    const auto at = std::find(offered.begin(), offered.end(), view_.Get());
    // next stays null after the last view, and also when the current view is no longer in the
    // list; both lead back to the framing.
    if (at != offered.end() && at + 1 != offered.end()) next = *(at + 1);
  }
  if (!next && !view_.Get()) {
    Say("no other view here");
    return;
  }
  view_ = next;
  yaw_ = pitch_ = 0;
  zoom_ = 1;
  viewPlaced_ = false;
  // Negative means no distance to ease from, so an orbiting view starts at its full free distance
  // instead of sliding out from the old one.
  pulled_ = -1;
  Say(next ? next->title : "the level's framing");
}

void CameraControl::ReadInput(float dt) {
  const float v = input::GetAxis(kViewAxis);
  // Acts on crossing the threshold, not on the level: a held key steps one view, and the axis must
  // fall below 0.5 before it can step again.
  if (v >= 0.5f && prevViewAxis_ < 0.5f) NextView();
  if (v <= -0.5f && prevViewAxis_ > -0.5f) ResetView();
  prevViewAxis_ = v;

  yaw_ += input::GetAxis(kOrbitAxis) * kOrbitRate * dt;
  pitch_ += input::GetAxis(kTiltAxis) * kTiltRate * dt;
  // Zoom is a factor, so time goes into the exponent and the frame rate does not matter: one
  // second of full zoom-in multiplies the distance by 1 / 1.8, about 0.56.
  zoom_ *= std::pow(kZoomRate, -input::GetAxis(kZoomAxis) * dt);
  // Notches are amounts, not a rate, hence no dt: three notches away give 0.88³, about 0.68.
  zoom_ *= std::pow(kWheelStep, input::MouseScroll());
  if (input::GetMouseButton(1)) {
    const glm::vec2 mouse = input::MousePosition();
    // The first frame of a drag only records the mouse; measuring from where the last drag ended
    // would make the view jump.
    if (dragging_) {
      yaw_ += (mouse.x - lastMouse_.x) * kDegreesPerPixel;
      pitch_ -= (mouse.y - lastMouse_.y) * kDegreesPerPixel;  // drag up: a lower view
    }
    dragging_ = true;
    lastMouse_ = mouse;
  } else {
    dragging_ = false;
  }
}

// Writes the limited values back into the offsets, so a key held at a limit stores up nothing and
// the opposite key answers at once. The fixed-view branch does not use baseElevation.
void CameraControl::Clamp(float baseElevation) {
  const CameraView* v = view_.Get();
  zoom_ = std::clamp(zoom_, minZoom, maxZoom);
  if (v && !v->Orbiting()) {
    yaw_ = std::clamp(yaw_, -v->turnLimit, v->turnLimit);
    pitch_ = std::clamp(pitch_, -v->turnLimit, v->turnLimit);
    return;
  }
  yaw_ = yawLimit >= 180.0f ? WrapDegrees(yaw_) : std::clamp(yaw_, -yawLimit, yawLimit);
  // The framing's own elevation is always allowed, so the limits never move the level's view.
  const float lo = std::min(minPitch, baseElevation), hi = std::max(maxPitch, baseElevation);
  // Limits the total elevation, then turns it back into an offset. With a framing at 3 degrees and
  // limits of 5 to 80, lo is 3: a pitch_ of -10 becomes 0 and one of 100 becomes 77.
  pitch_ = std::clamp(baseElevation + pitch_, lo, hi) - baseElevation;
}

float CameraControl::PulledIn(glm::vec3 look, glm::vec3 dir, float wanted, const Object* machine) const {
  // A distance already within kClosest is returned as it is, so the lower bound below never pushes
  // the camera outwards.
  if (collisionRadius <= 0 || wanted <= kClosest) return wanted;
  auto& physics = physics::PhysicsWorld::Of(GetWorld());
  // The first hit that is not skipped decides, so this relies on the hits coming nearest first.
  for (const physics::RayHit& hit :
       physics.SphereCastAll(look, collisionRadius, dir, wanted, collisionMask, false)) {
    const Object* o = hit.object.Get();
    if (!o) continue;
    // The machine looked at, and what carries it, are no obstacle between it and the camera.
    if (machine && (o->IsChildOf(*machine) || machine->IsChildOf(*o))) continue;
    if (o->IsChildOf(GetObject())) continue;
    return std::max(kClosest, hit.distance);
  }
  return wanted;
}

CameraControl::Pose CameraControl::Orbit(glm::vec3 from, glm::vec3 look, const Object* machine, float dt) {
  Pose pose;
  pose.look = look;
  const glm::vec3 v = from - look;
  const float base = glm::length(v);
  // Too close to the look point there is no direction to orbit along, so the pose passes through
  // unchanged. Written negated so that a NaN length ends here too.
  if (!(base > 1e-3f)) {
    pose.position = from;
    pose.rotation = GetObject().rotation();
    return pose;
  }
  // The clamp keeps rounding from handing asin a value just outside -1 to 1.
  const float baseElevation = glm::degrees(std::asin(std::clamp(v.y / base, -1.0f, 1.0f)));
  Clamp(baseElevation);
  glm::vec3 dir = v / base;
  // Without an orbit the framed direction is used as it is, free of rounding from the trip through
  // angles.
  if (yaw_ != 0 || pitch_ != 0) {
    const float e = glm::radians(baseElevation + pitch_);
    // Heading 0 is +z and grows towards +x. A camera at -z has heading 180; a yaw_ of 90 makes it
    // 270, which puts the camera at -x.
    const float h = std::atan2(v.x, v.z) + glm::radians(yaw_);
    dir = {std::cos(e) * std::sin(h), std::sin(e), std::cos(e) * std::cos(h)};
  }
  const float wanted = base * zoom_;
  // The way out runs at wanted / kPullOutTime: for 7 m that is 20 m/s, or 0.4 m in a frame of 0.02
  // s. Zooming out grows the free distance as well and is eased the same way, while zooming in
  // takes effect at once.
  const float free = PulledIn(look, dir, wanted, machine);
  // In at once (never through the obstacle), out again smoothly.
  if (pulled_ < 0 || free <= pulled_)
    pulled_ = free;
  else
    pulled_ = std::min(free, pulled_ + wanted / kPullOutTime * dt);
  distance_ = pulled_;
  pose.position = look + dir * distance_;
  // Replaces the rig's rotation even without player input: the camera aims straight at the look
  // point.
  pose.rotation = math::LookRotation(-dir);
  return pose;
}

void CameraControl::SetFieldOfView(float fov) {
  if (auto* cam = camera_.Get()) cam->fieldOfView = fov;
}

void CameraControl::SetPieceAlpha(Piece& p, float alpha) {
  if (alpha == p.alpha) return;
  // The materials' own values are captured as a piece leaves full alpha and hold until it is back;
  // capturing them in mid-fade would take faded values for the originals.
  const bool wasFaded = p.alpha < 1.0f;
  p.alpha = alpha;
  if (!wasFaded) {
    p.baseAlpha.clear();
    p.baseTransparent.clear();
  }
  for (size_t i = 0; i < p.renderers.size(); ++i) {
    render::MeshRenderer* r = p.renderers[i].Get();
    if (!r) continue;
    render::Material& m = r->material();
    if (!wasFaded) {
      p.baseAlpha.push_back(m.color.w);
      p.baseTransparent.push_back(m.transparent);
    }
    if (i >= p.baseAlpha.size()) continue;
    // Scaled from the captured alpha, not the current one, which would shrink further with each
    // call: 0.8 at a fade of 0.25 gives 0.2.
    m.color.w = p.baseAlpha[i] * alpha;
    m.transparent = alpha < 1.0f || p.baseTransparent[i];
  }
}

void CameraControl::Fade(const Pose& pose, float dt) {
  // With fadeAlpha 0.25, fadeTime 0.3 and a frame of 0.02 s the step is 0.05, so a full fade takes
  // 15 frames. A fadeTime of 0 gives a step of 1, which gets there in one frame.
  const float step = fadeTime > 0 ? (1.0f - fadeAlpha) * dt / fadeTime : 1.0f;
  for (Piece& p : pieces_) {
    bool hides = false;
    // In a fixed view nothing counts as hiding, so faded pieces return to full alpha.
    if (pose.orbiting)
      for (const Ref<render::MeshRenderer>& link : p.renderers) {
        const render::MeshRenderer* r = link.Get();
        if (r && r->enabled() && r->GetObject().activeInHierarchy() && Hides(*r, pose.position, pose.look)) {
          hides = true;
          break;
        }
      }
    const float target = hides ? fadeAlpha : 1.0f;
    SetPieceAlpha(p, target < p.alpha ? std::max(target, p.alpha - step) : std::min(target, p.alpha + step));
  }
}

void CameraControl::LateUpdate() {
  if (!IsDrawn()) return;
  vehicles::CameraRig* rig = nullptr;
  for (vehicles::CameraRig* r : GetObject().GetComponents<vehicles::CameraRig>())
    if (r->enabled() && r->subject()) {
      rig = r;
      break;
    }
  if (!rig) return;
  Object* followed = rig->subject();
  // A scripted move (a hand-off turned the rig): the level's framing plays it.
  if (followed_.Get() && followed != followed_.Get()) {
    view_ = nullptr;
    yaw_ = pitch_ = 0;
    zoom_ = 1;
    pulled_ = -1;
  }
  // Must be set before ReadInput, because NextView asks the views whether they are offered for
  // followed_.
  followed_ = followed;
  input::NoteAxisOnScreen(kOrbitAxis);
  input::NoteAxisOnScreen(kTiltAxis);
  input::NoteAxisOnScreen(kZoomAxis);
  input::NoteAxisOnScreen(kViewAxis);

  const float dt = GetWorld().deltaTime();
  ReadInput(dt);
  // A view can lapse without a key press, for example when the control for its axis leaves the
  // screen.
  if (view_.Get() && !view_->Offered(followed)) ResetView();

  Object& self = GetObject();
  Pose pose;
  const CameraView* v = view_.Get();
  if (!v) {
    SetFieldOfView(baseFieldOfView_);
    // self.position() is the rig's pose of this frame. Had the rig not run yet, it would be the
    // result of the last frame, and the offsets would pile up.
    pose = Orbit(self.position(), rig->lookPoint(), followed, dt);
  } else if (v->Orbiting()) {
    SetFieldOfView(v->fieldOfView);
    const glm::vec3 at = v->GetObject().position();
    // A view just chosen starts at its object; smoothing from the position of an earlier view
    // would sweep the camera across the level.
    if (!viewPlaced_ || v->smoothTime <= 0) {
      viewPosition_ = at;
      viewVelocity_ = glm::vec3(0.0f);
    } else {
      viewPosition_ = math::SmoothDamp(viewPosition_, at, viewVelocity_, v->smoothTime, dt);
    }
    viewPlaced_ = true;
    pose = Orbit(viewPosition_, v->lookAt.Get()->position() + glm::vec3(0, v->lookHeight, 0),
                 v->machine.Get(), dt);
  } else {
    Clamp(0);
    // A fixed view cannot move closer, so zoom narrows the angle instead: 60 degrees at zoom 0.4
    // is 24.
    SetFieldOfView(std::clamp(v->fieldOfView * zoom_, 5.0f, 120.0f));
    const Object& mount = v->GetObject();
    pose.orbiting = false;
    pose.position = mount.position();
    // Yaw turns about the world's vertical and pitch about the mount's own x axis, so turning a
    // level mount does not tilt the horizon.
    pose.rotation = math::AngleAxis(yaw_, {0, 1, 0}) * mount.rotation() * math::AngleAxis(pitch_, {1, 0, 0});
    pose.look = pose.position + pose.rotation * glm::vec3(0, 0, 1);
  }
  self.SetPositionAndRotation(pose.position, pose.rotation);
  Fade(pose, dt);
}

void CameraControl::CheckLoaded(const World&, std::vector<Problem>& problems) const {
  auto within = [&](const char* field, float v, float lo, float hi) {
    // Written as a negated range so that NaN is reported too.
    if (!(v >= lo && v <= hi))
      problems.push_back({field, text::Str(v) + " is outside " + text::Str(lo) + " to " + text::Str(hi)});
  };
  const Object& self = GetObject();
  bool rigBefore = false;
  // Only components listed before this one count, since the rig has to frame the pose first.
  for (const auto& c : self.components()) {
    if (c.get() == this) break;
    rigBefore = rigBefore || dynamic_cast<const vehicles::CameraRig*>(c.get());
  }
  if (!rigBefore)
    problems.push_back({"", "'" + self.name() +
                                "' has no camera rig (FollowCamera, FreeLookCamera, VehicleCamera) before "
                                "CameraControl; it moves what the rig framed, so the rig comes first"});
  if (!self.GetComponent<render::Camera>() && !self.GetComponentInChildren<render::Camera>())
    problems.push_back({"", "no Camera on '" + self.name() + "' or below it"});
  within("yawLimit", yawLimit, 0, 180);
  within("minPitch", minPitch, -30, 89);
  within("maxPitch", maxPitch, -30, 89);
  if (minPitch >= maxPitch)
    problems.push_back(
        {"maxPitch", "maxPitch " + text::Str(maxPitch) + " is not above minPitch " + text::Str(minPitch)});
  // The two zoom ranges meet at 1, so the framing's own distance stays within the limits.
  within("minZoom", minZoom, 0.1f, 1);
  within("maxZoom", maxZoom, 1, 4);
  within("collisionRadius", collisionRadius, 0, 2);
  // At 1 the target and the full alpha would be equal and nothing would fade.
  within("fadeAlpha", fadeAlpha, 0, 0.95f);
  within("fadeTime", fadeTime, 0, 5);
  for (size_t i = 0; i < fadeDecor.size(); ++i) {
    const Object* d = fadeDecor[i].Get();
    if (!d)
      problems.push_back({"fadeDecor", "[" + std::to_string(i) + "] links nothing"});
    else if (self.IsChildOf(*d))
      problems.push_back(
          {"fadeDecor", "[" + std::to_string(i) + "] '" + d->name() +
                            "' holds the camera itself; it would fade the camera's own parts"});
  }
}

}  // namespace bw::game
