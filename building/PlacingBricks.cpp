#include "building/PlacingBricks.h"

#include "platform/input/input.h"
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

}  // namespace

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
