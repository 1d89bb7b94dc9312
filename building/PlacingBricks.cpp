#include "building/PlacingBricks.h"

#include <algorithm>

#include "building/Brick.h"
#include "building/Cement.h"
#include "building/Counter.h"
#include "building/PlacingRods.h"
#include "platform/input/input.h"
#include "platform/input/playthrough.h"
#include "platform/log/log.h"
#include "platform/render/render.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace bw::game {

void PlacingBricks::Describe(reflect::ClassBuilder<PlacingBricks>& c) {
  c.Field("activeTouch", &PlacingBricks::activeTouch);
}
BW_REGISTER(PlacingBricks)

namespace {

struct CameraRay {
  const render::Camera* camera = nullptr;
  glm::vec2 screen{0.0f};
};

CameraRay SceneCamera(World& world) {
  CameraRay c;
  c.camera = render::FindActiveCamera(world);
  if (auto* ui = world.FindService<ui::UiSystem>()) c.screen = ui->ScreenSize();
  return c;
}

std::optional<physics::Ray> RayUnder(World& world, glm::vec2 px) {
  const CameraRay c = SceneCamera(world);
  if (!c.camera || c.screen.x <= 0 || c.screen.y <= 0) return std::nullopt;
  const glm::vec3 nearPoint = render::ScreenToWorldPoint(*c.camera, px, c.camera->near, c.screen);
  const glm::vec3 farPoint = render::ScreenToWorldPoint(*c.camera, px, c.camera->far, c.screen);
  return physics::Ray{nearPoint, glm::normalize(farPoint - nearPoint)};
}

// The trigger a piece's script lays it on: where the keys may take it.
const char* ZoneOf(Object& piece) {
  if (piece.GetComponent<Brick>()) return "BricksLine";
  if (piece.GetComponent<Cement>()) return "CementLine";
  if (piece.GetComponent<PlacingRods>()) return "Down";
  return nullptr;
}

std::optional<glm::vec2> OnScreen(const CameraRay& c, glm::vec3 point) {
  auto px =
      input::ProjectToScreen(c.camera->GetObject(), c.camera->fieldOfView, c.camera->near, point, c.screen);
  if (!px || px->x < 0 || px->y < 0 || px->x > c.screen.x || px->y > c.screen.y) return std::nullopt;
  return px;
}

// The screen rectangle round a box of `size` (world metres, axes of `frame`) centred on `centre`.
glm::vec4 ScreenBox(const CameraRay& c, const Object& frame, glm::vec3 centre, glm::vec3 size) {
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (int i = 0; i < 8; ++i) {
    const glm::vec3 corner((i & 1 ? 0.5f : -0.5f) * size.x, (i & 2 ? 0.5f : -0.5f) * size.y,
                           (i & 4 ? 0.5f : -0.5f) * size.z);
    const auto px = input::ProjectToScreen(c.camera->GetObject(), c.camera->fieldOfView, c.camera->near,
                                           centre + frame.rotation() * corner, c.screen);
    if (!px) continue;
    lo = glm::min(lo, *px);
    hi = glm::max(hi, *px);
  }
  if (hi.x < lo.x) return glm::vec4(0.0f);
  return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

// A piece's box in world metres: its collider's size times its scale.
glm::vec3 PieceSize(const Object& piece) {
  if (const auto* box = piece.GetComponent<physics::BoxCollider>()) return box->size * piece.lossyScale();
  return piece.lossyScale();
}

}  // namespace

void PlacingBricks::Start() {
  Ref<PlacingBricks> self = this;
  GetWorld().Service<input::DragAssist>().Add(
      {.owner = &GetObject(),
       .pointer = input::DragTask::Pointer::World,
       .sources = [self] { return self ? self->KeySources() : std::vector<input::DragSpot>{}; },
       .targets =
           [self](Object& piece) { return self ? self->KeyTargets(piece) : std::vector<input::DragSpot>{}; },
       .carried = [self](Object& piece) { return self && self->gObj.Get() == &piece; },
       .spot = [self](Object& piece) { return self ? self->KeySpot(piece, true) : std::nullopt; }});
}

std::vector<input::DragSpot> PlacingBricks::KeySources() {
  std::vector<input::DragSpot> out;
  // Whether a zone of each name is open now, looked up once for all the pieces.
  std::vector<std::pair<const char*, bool>> open;
  for (Object* piece : GetWorld().FindAllWithTag("PickAble")) {
    const char* zone = piece->activeInHierarchy() ? ZoneOf(*piece) : nullptr;
    if (!zone) continue;
    auto known = std::find_if(open.begin(), open.end(), [zone](const auto& z) { return z.first == zone; });
    if (known == open.end()) known = open.insert(open.end(), {zone, !KeyTargets(*piece).empty()});
    if (!known->second) continue;
    if (auto spot = KeySpot(*piece, false)) out.push_back(std::move(*spot));
  }
  return out;
}

std::optional<input::DragSpot> PlacingBricks::KeySpot(Object& piece, bool checkZone) {
  if (!isActiveAndEnabled() || !piece.activeInHierarchy() || !piece.CompareTag("PickAble") || !ZoneOf(piece))
    return std::nullopt;
  const CameraRay c = SceneCamera(GetWorld());
  if (!c.camera || c.screen.x <= 0 || c.screen.y <= 0) return std::nullopt;
  const bool returning = std::any_of(homes_.begin(), homes_.end(), [&piece](const Home& h) {
    return h.piece.Get() == &piece && h.returning;
  });
  if (returning || (checkZone && KeyTargets(piece).empty())) return std::nullopt;
  const auto px = OnScreen(c, piece.position());
  if (!px) return std::nullopt;
  // Only a piece a press at that point would grab: the first thing the picking ray meets.
  const auto ray = RayUnder(GetWorld(), *px);
  const auto hit = ray ? physics::Raycast(*ray, physics::kMaxRayDistance, physics::kAllLayers) : std::nullopt;
  if (!hit || hit->object.Get() != &piece) return std::nullopt;
  return input::DragSpot{&piece, *px, ScreenBox(c, piece, piece.position(), PieceSize(piece))};
}

std::vector<input::DragSpot> PlacingBricks::KeyTargets(Object& piece) {
  std::vector<input::DragSpot> out;
  const char* zone = ZoneOf(piece);
  const CameraRay c = SceneCamera(GetWorld());
  if (!zone || !c.camera) return out;
  const Counter* counter = GetWorld().FindObjectOfType<Counter>();
  for (physics::BoxCollider* box : GetWorld().FindObjectsOfType<physics::BoxCollider>()) {
    Object& o = box->GetObject();
    if (!box->isTrigger || !box->inWorld() || o.name() != zone) continue;
    // The slot the piece would be laid in, else the zone's middle.
    const int slot = counter ? counter->count : -1;
    const Object* seat = slot >= 0 && slot < o.childCount() ? o.GetChild(slot) : nullptr;
    const glm::vec3 at = seat ? seat->position() : o.TransformPoint(box->center);
    // The piece moves in the plane that faces the camera through it: aim at the point of that
    // plane inside the zone nearest the slot (projections onto the plane and into the box, in
    // turn, meet where the two cross), so the piece touches the zone when it gets there.
    const glm::vec3 n = -c.camera->GetObject().forward();
    const glm::vec3 onPiece = piece.position();
    glm::vec3 q = at;
    for (int i = 0; i < 12; ++i) {
      q -= glm::dot(q - onPiece, n) * n;
      const glm::vec3 half = 0.45f * box->size;
      q = o.TransformPoint(box->center + glm::clamp(o.InverseTransformPoint(q) - box->center, -half, half));
    }
    const auto px =
        input::ProjectToScreen(c.camera->GetObject(), c.camera->fieldOfView, c.camera->near, q, c.screen);
    if (!px) continue;
    const glm::vec2 margin = 0.02f * c.screen;
    const glm::vec2 aim = glm::clamp(*px, margin, c.screen - margin);
    glm::vec4 frame = ScreenBox(c, seat ? *seat : o, at, PieceSize(piece));
    const glm::vec2 middle(frame.x + frame.z / 2, frame.y + frame.w / 2);
    // A slot off screen is marked where the piece is aimed at instead.
    if (glm::any(glm::lessThan(middle, glm::vec2(0.0f))) || glm::any(glm::greaterThan(middle, c.screen)))
      frame = {aim.x - frame.z / 2, aim.y - frame.w / 2, frame.z, frame.w};
    out.push_back({&o, aim, frame});
  }
  return out;
}

std::optional<physics::Ray> PlacingBricks::GenerateMouseRay() const {
  return RayUnder(GetWorld(), input::MousePosition());
}

void PlacingBricks::Update() {
  // The first touch, or the mouse (pointer 0 drives both, as a phone's mouse simulation does).
  const bool touching = input::TouchCount() > 0;
  const input::Touch touch = touching ? input::GetTouch(0) : input::Touch{};
  const glm::vec2 px = touching ? touch.position : input::MousePosition();
  const bool began = (touching && touch.phase == input::TouchPhase::Began) || input::GetMouseButtonDown(0);
  const bool moved = (touching && touch.phase == input::TouchPhase::Moved) || input::GetMouseButton(0);
  const bool ended = (touching && touch.phase == input::TouchPhase::Ended) || input::GetMouseButtonUp(0);
  if (began)
    Grab(px);
  else if (gObj && moved)
    Drag(px);
  else if (gObj && ended && gObj->CompareTag("PickAble"))
    Release();
}

PlacingBricks::Home& PlacingBricks::HomeOf(Object& piece) {
  std::erase_if(homes_, [](const Home& h) { return !h.piece; });
  for (Home& h : homes_)
    if (h.piece.Get() == &piece) return h;
  Home h;
  h.piece = &piece;
  h.parent = piece.parent();
  h.hadParent = piece.parent() != nullptr;
  h.localPosition = piece.localPosition();
  h.localRotation = piece.localRotation();
  if (auto* body = piece.GetComponent<physics::Rigidbody>()) h.wasKinematic = body->isKinematic;
  homes_.push_back(h);
  return homes_.back();
}

void PlacingBricks::Grab(glm::vec2 px) {
  const auto ray = RayUnder(GetWorld(), px);
  if (!ray) return;
  const auto hit = physics::Raycast(*ray, physics::kMaxRayDistance, physics::kAllLayers);
  Object* piece = hit ? hit->object.Get() : nullptr;
  if (!piece || !piece->CompareTag("PickAble")) return;
  Home& home = HomeOf(*piece);
  if (home.returning) {
    // Caught on its way home: the glide stops here and the piece keeps its first start.
    tween::Kill(*piece);
    home.returning = false;
  }
  initialPos = piece->parent();
  gObj = piece;
  const glm::vec3 forward = SceneCamera(GetWorld()).camera->GetObject().forward();
  objPlane = physics::Plane(-forward, piece->position());
  float enter = 0;
  if (objPlane.Raycast(*ray, enter)) mO = piece->position() - ray->GetPoint(enter);
}

void PlacingBricks::Drag(glm::vec2 px) {
  const auto ray = RayUnder(GetWorld(), px);
  float enter = 0;
  if (ray && objPlane.Raycast(*ray, enter)) gObj->SetPosition(ray->GetPoint(enter) + mO);
}

void PlacingBricks::Release() {
  log::Line("Go Back");
  Object& piece = *gObj;
  Home& home = HomeOf(piece);
  // The seat it was grabbed from; a piece without one goes back to where it was grabbed.
  Object* seat = home.parent.Get();
  const glm::vec3 target = seat             ? seat->TransformPoint(home.localPosition)
                           : home.hadParent ? piece.position()  // its seat is gone: it stays
                                            : home.localPosition;
  // Kinematic on the way, so nothing knocks it off its path; its own body comes back at home.
  if (auto* body = piece.GetComponent<physics::Rigidbody>()) body->isKinematic = true;
  home.returning = true;
  if (seat) piece.SetParent(seat);
  Ref<PlacingBricks> self = this;
  Ref<Object> ref = &piece;
  tween::DOMove(piece, target, kGoBackSec).SetEase(tween::Ease::InOutSine).OnComplete([self, ref] {
    PlacingBricks* drag = self.Get();
    if (!drag || !ref) return;
    drag->Settle(drag->HomeOf(*ref));
  });
  gObj = nullptr;
}

void PlacingBricks::Settle(Home& home) {
  Object& piece = *home.piece;
  // Exactly on its start pose, not a float's breadth beside it.
  if (Object* seat = home.parent.Get(); seat && piece.parent() == seat) {
    piece.SetLocalPosition(home.localPosition);
    piece.SetLocalRotation(home.localRotation);
  } else if (!home.hadParent) {
    piece.SetPosition(home.localPosition);
    piece.SetRotation(home.localRotation);
  }
  if (auto* body = piece.GetComponent<physics::Rigidbody>()) body->isKinematic = home.wasKinematic;
  home.returning = false;
}

void PlacingBricks::LetGo(const Object* piece) {
  if (!piece || gObj.Get() == piece) gObj = nullptr;
  if (piece) std::erase_if(homes_, [piece](const Home& h) { return !h.piece || h.piece.Get() == piece; });
}

}  // namespace bw::game
