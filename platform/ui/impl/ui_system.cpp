// The UI system: layout pass, raycast, pointer event routing, draw list.
#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include <cstdio>
#include "platform/log/log.h"
#include "platform/ui/impl/layout_math.h"
#include "platform/ui/ui.h"

namespace bw::ui {

namespace {
// Pointer of the presses and releases queued by Click and Press when no pointer is given.
constexpr int kScriptPointer = 1000;

// Formats with %g, so whole numbers print without decimals: (640, 360). Two floats in this form
// fit well within 64 characters.
std::string Px(glm::vec2 p) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "(%g, %g)", static_cast<double>(p.x), static_cast<double>(p.y));
  return buf;
}
}  // namespace

// Everything the service works on. Input calls only append to the queue; Process later takes it,
// lays the tree out, finds the hit and sends events to handlers. Layout rebuilds nodes, index and
// hits from scratch, while pointers, focus and markers last from frame to frame.
struct UiSystem::State {
  // One laid-out object, valid until the next Layout. Size is in local units, while pivotPx and
  // rect are in screen pixels; rect holds the lower corner in x and y, and width and height in z
  // and w.
  struct Node {
    Object* object = nullptr;
    int parent = -1;
    int sortOrder = 0;
    glm::vec2 size{0.0f}, pivot{0.5f};
    glm::vec2 pivotPx{0.0f};  // pivot on screen
    glm::vec2 scale{1.0f};    // screen pixels per local unit
    glm::vec4 rect{0.0f};
    float canvasScale = 1.0f;
    float alpha = 1.0f;
    bool interactable = true, blocks = true, visible = true;
  };
  // Refers to its node by index because the nodes vector reallocates while the walk is still
  // adding to it.
  struct Hit {
    int node;
    Graphic* graphic;
    int sortOrder;
  };
  // Stays in the map after release, so the last position and the hovered objects are still known
  // when the pointer is next used. Targets are held as Ref, since a handler may destroy an object
  // between two events of the same press.
  struct PointerState {
    int id = 0;
    bool down = false;
    glm::vec2 pos{0.0f}, pressPos{0.0f}, lastDragPos{0.0f};
    Ref<Object> pressTarget, dragTarget;
    bool dragging = false, eligibleForClick = false, moved = false, seen = false;
    uint64_t dragBeganFrame = 0;
    std::vector<Ref<Object>> hovered;  // hit object first, then its ancestors
  };
  // Release carries no position of its own: Process ends the press where the pointer was last
  // seen.
  enum class InputKind { Down, Move, Up, Release };
  struct Input {
    InputKind kind;
    int pointer;
    glm::vec2 px;
  };

  explicit State(World& w) : world(w) {}

  World& world;
  World::HookId uiHook = 0, switchHook = 0;
  glm::vec2 screen{1280.0f, 720.0f};
  InputTap tap;
  std::vector<Node> nodes;
  std::unordered_map<const Object*, int> index;
  std::vector<Hit> hits;  // drawing order
  std::vector<Input> queue;
  // A std::map keeps references to its elements valid across insertions, which the PointerState&
  // held during event delivery relies on.
  std::map<int, PointerState> pointers;
  Ref<Object> focused;
  bool focusVisible = false;
  std::vector<glm::vec4> markers;  // frames of a key drag, drawn as the focus frame is
  // The topmost canvases in scene order, found again only when the object tree has changed:
  // the layout walks their trees and never the rest of the world.
  std::vector<Object*> rootCanvases;
  uint64_t rootCanvasesVersion = ~uint64_t{0};  // no version the world has: none found yet

  void Layout();
  /// Empty when a click at the element's centre would reach it; the reason otherwise.
  std::string WhyUnreachable(Object& element, bool needClick, glm::vec2& centre);
  void Walk(Object& o, int parent, int sortOrder, float alpha, bool interactable, bool blocks, bool visible);
  void FindRootCanvases(Object& o);
  Object* TopHit(glm::vec2 px) const;
  void Process();
  void ApplyDown(int pointer, glm::vec2 px);
  void ApplyMove(int pointer, glm::vec2 px);
  void ApplyUp(int pointer, glm::vec2 px);
  void CheckBeginDrag(PointerState& p);
  void UpdateHover(PointerState& p, Object* hit, int pointer);
  PointerEventData Data(int pointer, const PointerState& p, Object* hit) const;
  bool Reachable(Object& element, bool needClick, const char* what, glm::vec2& centre);
  // Creates the state on first use, so it must not serve for mere queries; IsPressed and ApplyUp
  // use find instead.
  PointerState& Pointer(int id) {
    PointerState& p = pointers[id];
    p.id = id;
    return p;
  }
  // The pointer goes into the nodes vector and dies with the next Layout; copy what is needed
  // before calling anything that lays out again.
  const Node* Find(const Object& o) const {
    auto it = index.find(&o);
    return it == index.end() ? nullptr : &nodes[it->second];
  }
};

// ---- event routing --------------------------------------------------------------------------

namespace {

// The mask is asked at the moment of delivery, so a component can start or stop taking an event
// between two calls.
bool Takes(const Component& c, PointerEvent e) {
  if (!c.isActiveAndEnabled() || c.IsDestroyRequested()) return false;
  auto* h = dynamic_cast<const PointerEvents*>(&c);
  return h && (h->HandledPointerEvents() & Bit(e));
}

// One willing component is enough to make the object the handler; Deliver then calls each
// component on it that takes the event.
bool ObjectTakes(const Object& o, PointerEvent e) {
  for (auto& c : o.components())
    if (Takes(*c, e)) return true;
  return false;
}

// First object from `start` up through its ancestors that takes `e`.
Object* HandlerUp(Object* start, PointerEvent e) {
  // The search does not stop at a component that ignores the event, so a press on a label inside a
  // button climbs to the button.
  for (Object* o = start; o; o = o->parent())
    if (o->activeInHierarchy() && ObjectTakes(*o, e)) return o;
  return nullptr;
}

void Call(PointerEvents& h, PointerEvent e, const PointerEventData& d) {
  switch (e) {
    case PointerEvent::Down:
      return h.OnPointerDown(d);
    case PointerEvent::Up:
      return h.OnPointerUp(d);
    case PointerEvent::Enter:
      return h.OnPointerEnter(d);
    case PointerEvent::Exit:
      return h.OnPointerExit(d);
    case PointerEvent::Click:
      return h.OnPointerClick(d);
    case PointerEvent::BeginDrag:
      return h.OnBeginDrag(d);
    case PointerEvent::Drag:
      return h.OnDrag(d);
    case PointerEvent::EndDrag:
      return h.OnEndDrag(d);
    case PointerEvent::Drop:
      return h.OnDrop(d);
  }
}

// Every component of `o` that takes `e`, in attach order; handlers may add components.
void Deliver(Object* o, PointerEvent e, const PointerEventData& d) {
  if (!o) return;
  // Indexes and reads the size again on each turn because a handler that adds a component may
  // reallocate the list. Takes is also asked again, so a component disabled by an earlier handler
  // is passed over.
  for (size_t i = 0; i < o->components().size(); ++i) {
    Component& c = *o->components()[i];
    if (!Takes(c, e)) continue;
    auto* h = dynamic_cast<PointerEvents*>(&c);
    World::Guard(c, PointerEventName(e), [&] { Call(*h, e, d); });
  }
}

// Both edges count as inside. A point on the border shared by two neighbours lies in both, and the
// one drawn later gets the hit.
bool Contains(glm::vec4 r, glm::vec2 p) {
  return p.x >= r.x && p.x <= r.x + r.z && p.y >= r.y && p.y <= r.y + r.w;
}

}  // namespace

// ---- layout ---------------------------------------------------------------------------------

void UiSystem::State::Layout() {
  nodes.clear();
  index.clear();
  hits.clear();
  // Only the list of root canvases is cached; positions, scales and visibility are read again on
  // each run.
  if (rootCanvasesVersion != world.structureVersion()) {
    rootCanvases.clear();
    std::vector<Object*> roots;
    world.VisitAll([&](Object& o) {
      if (!o.parent()) roots.push_back(&o);
      return true;
    });
    for (Object* r : roots) FindRootCanvases(*r);
    rootCanvasesVersion = world.structureVersion();
  }
  for (Object* c : rootCanvases) Walk(*c, -1, 0, 1.0f, true, true, true);
  // Drawing order: canvas sort order, then the walk's hierarchy order (stable).
  std::stable_sort(hits.begin(), hits.end(),
                   [](const Hit& a, const Hit& b) { return a.sortOrder < b.sortOrder; });
}

// Stops at the first canvas on each branch. A canvas nested below it is laid out by Walk as part
// of the outer one, and listing it here too would lay it out twice.
void UiSystem::State::FindRootCanvases(Object& o) {
  if (o.GetComponent<Canvas>()) {
    rootCanvases.push_back(&o);
    return;
  }
  for (Object* c : o.children()) FindRootCanvases(*c);
}

// Visits parents before children, so nodes[parent] is complete when a child reads it. Sort order,
// alpha and the flags are passed by value: what one object changes reaches its descendants but not
// its siblings.
void UiSystem::State::Walk(Object& o, int parent, int sortOrder, float alpha, bool interactable, bool blocks,
                           bool visible) {
  Canvas* canvas = o.GetComponent<Canvas>();
  Node n;
  n.object = &o;
  n.parent = parent;
  // A disabled canvas or an inactive object hides its whole subtree, yet the nodes are still made,
  // so rectangles can be asked for and WhyUnreachable can tell why something is hidden.
  visible = visible && o.activeInHierarchy() && !(canvas && !canvas->enabled());
  if (parent < 0) {
    // A root canvas covers the screen; its object sits at the screen centre, scaled, so that
    // world positions below it are screen pixels.
    const float s = canvas->ScaleFor(screen);
    // On a 1280 x 720 screen with scale 2 the canvas is 640 x 360 units with its pivot at pixel
    // (640, 360). With the pivot in the middle, the rect comes out as the whole screen.
    n.canvasScale = s;
    n.size = screen / s;
    n.pivotPx = screen * 0.5f;
    n.scale = glm::vec2(s);
    sortOrder = canvas->sortingOrder;
    const glm::vec3 centre(screen.x * 0.5f, screen.y * 0.5f, 0.0f);
    if (!o.parent()) {
      if (o.localPosition() != centre) o.SetLocalPosition(centre);
      if (o.localScale() != glm::vec3(s)) o.SetLocalScale(glm::vec3(s));
    } else {
      // Below a parent, the scale is divided by the parent's so that the product is s again: for s
      // = 2 under a parent scaled by 4, the local scale is 0.5. A zero parent scale would divide
      // by zero, so s is used as it is.
      o.SetPosition(centre);
      const glm::vec3 up = o.parent()->lossyScale();
      o.SetLocalScale({up.x != 0 ? s / up.x : s, up.y != 0 ? s / up.y : s, up.z != 0 ? s / up.z : s});
    }
  } else {
    // This reference is valid only until nodes.push_back below, which may move the vector; all
    // reads of p come before that.
    const Node& p = nodes[parent];
    if (canvas && canvas->overrideSorting) sortOrder = canvas->sortingOrder;
    RectLayout* layout = o.GetComponent<RectLayout>();
    const detail::Placement place = detail::Place({p.size, p.pivot}, layout);
    n.size = place.size;
    n.pivot = place.pivot;
    glm::vec3 local = o.localPosition();
    if (layout) {
      // A local position written since the last layout wins; otherwise the anchored position
      // decides, so anchored elements follow their parent's size.
      if (layout->synced_ && (local.x != layout->syncedLocal_.x || local.y != layout->syncedLocal_.y))
        layout->anchoredPosition = glm::vec2(local) - place.reference;
      const glm::vec3 want(place.reference + layout->anchoredPosition, local.z);
      if (want != local) {
        o.SetLocalPosition(want);
        local = want;
      }
      // Remembers the position just settled, so that the next layout can tell a write from
      // elsewhere from its own. Before the first layout there is nothing to compare with and
      // anchoredPosition decides.
      layout->synced_ = true;
      layout->syncedLocal_ = local;
    }
    n.canvasScale = p.canvasScale;
    // Only x, y and scale are carried down; rotation plays no part, so rectangles stay aligned
    // with the screen axes.
    n.pivotPx = p.pivotPx + p.scale * glm::vec2(local);
    n.scale = p.scale * glm::vec2(o.localScale());
  }
  n.sortOrder = sortOrder;
  // Groups combine with those above them: alpha 0.5 inside alpha 0.5 gives 0.25, and one group
  // that refuses raycasts or interaction refuses it for everything below. A disabled group changes
  // nothing.
  for (auto* g : o.GetComponents<CanvasGroup>()) {
    if (!g->enabled()) continue;
    alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
    interactable = interactable && g->interactable;
    blocks = blocks && g->blocksRaycasts;
  }
  n.alpha = alpha;
  n.interactable = interactable;
  n.blocks = blocks;
  n.visible = visible;
  const glm::vec2 lo = n.pivotPx - n.pivot * n.size * n.scale;
  const glm::vec2 hi = lo + n.size * n.scale;
  // A negative scale puts hi below lo. With the pivot at pixel 100 and 0 across, size 50 and scale
  // -1, lo is 100 and hi is 50, which becomes x = 50 and width 50.
  n.rect = {std::min(lo.x, hi.x), std::min(lo.y, hi.y), std::fabs(hi.x - lo.x), std::fabs(hi.y - lo.y)};

  const int me = static_cast<int>(nodes.size());
  nodes.push_back(n);
  index[&o] = me;
  // Each enabled graphic gets its own entry, so an object with two graphics appears twice in hits.
  // The order of entry is the drawing order within one sort order.
  if (visible)
    for (auto* g : o.GetComponents<Graphic>())
      if (g->enabled() && !g->IsDestroyRequested()) hits.push_back({me, g, sortOrder});
  for (Object* c : o.children()) Walk(*c, me, sortOrder, alpha, interactable, blocks, visible);
}

// Walks the drawing order backwards, so the first match is the one seen on top. The result is the
// object that owns the graphic, not the handler; callers climb from it with HandlerUp. Keep the
// conditions in step with RaycastAll.
Object* UiSystem::State::TopHit(glm::vec2 px) const {
  for (auto it = hits.rbegin(); it != hits.rend(); ++it) {
    const Node& n = nodes[it->node];
    // Hidden groups (alpha 0) take no hits, like groups that do not block raycasts.
    if (!it->graphic->raycastTarget || !n.blocks || n.alpha <= 0.0f) continue;
    if (n.rect.z <= 0 || n.rect.w <= 0 || !Contains(n.rect, px)) continue;
    return n.object;
  }
  return nullptr;
}

// ---- pointer input --------------------------------------------------------------------------

PointerEventData UiSystem::State::Data(int pointer, const PointerState& p, Object* hit) const {
  // Describes the press as it stands at the moment of the call, so it has to be built before the
  // targets are cleared. The delta is not filled in here; the drag step in Process sets it.
  PointerEventData d;
  d.pointer = pointer;
  d.position = p.pos;
  d.pressPosition = p.pressPos;
  d.hit = hit;
  d.pressTarget = p.pressTarget;
  d.dragTarget = p.dragTarget;
  d.dragging = p.dragging;
  return d;
}

void UiSystem::State::Process() {
  std::vector<Input> inputs;
  inputs.swap(queue);  // input queued by handlers waits for the next frame
  for (const Input& in : inputs) {
    switch (in.kind) {
      case InputKind::Down:
        ApplyDown(in.pointer, in.px);
        break;
      case InputKind::Move:
        ApplyMove(in.pointer, in.px);
        break;
      case InputKind::Up:
        ApplyUp(in.pointer, in.px);
        break;
      case InputKind::Release:
        // A release for a pointer that has never been seen is ignored.
        if (auto it = pointers.find(in.pointer); it != pointers.end()) ApplyUp(in.pointer, it->second.pos);
        break;
    }
  }
  // One drag event per frame with movement, from the frame after the drag began.
  const uint64_t frame = world.frameCount();
  for (auto& [id, p] : pointers) {
    // Several moves in one frame merge into one Drag. If the drag begins at x = 10 and reaches 14
    // in that frame, then 20 in the next, the first Drag has a delta of 10, since lastDragPos
    // stayed where the drag began. A release in the same frame sends EndDrag with no Drag for that
    // last movement.
    if (p.down && p.dragging && p.moved && p.dragBeganFrame < frame) {
      Layout();
      PointerEventData d = Data(id, p, TopHit(p.pos));
      d.delta = p.pos - p.lastDragPos;
      p.lastDragPos = p.pos;
      Deliver(p.dragTarget.Get(), PointerEvent::Drag, d);
    }
    // Cleared for each pointer, whether or not it drags, so that a still pointer sends no Drag in
    // the next frame.
    p.moved = false;
  }
}

// Compares the hit object and its ancestors with the previous chain. Moving from one child to its
// sibling exits the first and enters the second, while their common parent hears neither. A null
// hit exits everything.
void UiSystem::State::UpdateHover(PointerState& p, Object* hit, int pointer) {
  std::vector<Object*> now;
  for (Object* o = hit; o; o = o->parent()) now.push_back(o);
  std::vector<Object*> before;
  for (auto& r : p.hovered)
    if (Object* o = r.Get()) before.push_back(o);
  auto has = [](const std::vector<Object*>& v, Object* o) {
    return std::find(v.begin(), v.end(), o) != v.end();
  };
  const PointerEventData d = Data(pointer, p, hit);
  // The new chain is stored before any handler runs, and exits go out before enters.
  p.hovered.clear();
  for (Object* o : now) p.hovered.emplace_back(o);
  for (Object* o : before)
    if (!has(now, o)) Deliver(o, PointerEvent::Exit, d);
  for (Object* o : now)
    if (!has(before, o)) Deliver(o, PointerEvent::Enter, d);
}

void UiSystem::State::ApplyDown(int pointer, glm::vec2 px) {
  // Script presses leave the focus frame showing, because SubmitFocus and Cancel click through
  // this pointer.
  if (pointer != kScriptPointer) focusVisible = false;
  PointerState& p = Pointer(pointer);
  // The old press ends at its last known position, with its own up, click or drop events, before
  // the fields are set for the new one.
  if (p.down) ApplyUp(pointer, p.pos);  // a second press without a release ends the first
  Layout();
  Object* hit = TopHit(px);
  p.seen = true;
  p.down = true;
  p.pos = p.pressPos = p.lastDragPos = px;
  p.dragging = false;
  p.eligibleForClick = true;
  p.moved = false;
  p.pressTarget = nullptr;
  p.dragTarget = nullptr;
  UpdateHover(p, hit, pointer);  // a touch enters at press
  // Held as a Ref because the enter and down handlers may destroy the hit object before the later
  // searches start from it.
  Ref<Object> hitRef = hit;
  Object* down = HandlerUp(hitRef.Get(), PointerEvent::Down);
  if (down) {
    p.pressTarget = down;
    Deliver(down, PointerEvent::Down, Data(pointer, p, hit));
  }
  // Used when nothing takes the press, or when the object that took it is gone after its handler
  // ran. ApplyUp clicks only the press target, so without this an object that takes clicks but not
  // presses would never be clicked.
  if (!p.pressTarget.Get()) p.pressTarget = HandlerUp(hitRef.Get(), PointerEvent::Click);
  p.dragTarget = HandlerUp(hitRef.Get(), PointerEvent::Drag);
}

void UiSystem::State::CheckBeginDrag(PointerState& p) {
  Object* drag = p.dragTarget.Get();
  // The distance is measured from the press point, not from the last move, so slow movement adds
  // up to a drag as well. Exactly the threshold is not yet a drag.
  if (!p.down || p.dragging || !drag || glm::length(p.pos - p.pressPos) <= kDragThresholdPx) return;
  p.dragging = true;
  p.dragBeganFrame = world.frameCount();
  p.lastDragPos = p.pos;
  const int pointer = p.id;
  Deliver(drag, PointerEvent::BeginDrag, Data(pointer, p, nullptr));
  // A drag of another object takes the press: its target hears the release now, and no click.
  if (p.pressTarget.Get() != drag) {
    Object* press = p.pressTarget.Get();
    p.pressTarget = nullptr;
    p.eligibleForClick = false;
    Deliver(press, PointerEvent::Up, Data(pointer, p, nullptr));
  }
}

void UiSystem::State::ApplyMove(int pointer, glm::vec2 px) {
  // Compared before pos is overwritten below; a mouse reported at the same place again leaves the
  // focus frame visible.
  if (pointer == kMousePointer && px != Pointer(pointer).pos) focusVisible = false;  // the mouse took over
  PointerState& p = Pointer(pointer);
  if (px != p.pos) p.moved = true;
  p.pos = px;
  p.seen = true;
  if (p.down) CheckBeginDrag(p);
  // The mouse hovers with no button held, while other pointers have a hover only during a press.
  if (p.down || pointer == kMousePointer) {
    Layout();
    UpdateHover(p, TopHit(px), pointer);
  }
}

void UiSystem::State::ApplyUp(int pointer, glm::vec2 px) {
  auto it = pointers.find(pointer);
  if (it == pointers.end() || !it->second.down) return;
  PointerState& p = it->second;
  if (px != p.pos) p.moved = true;
  p.pos = px;
  // Checked at the release position too, so a press and a distant release within one frame still
  // give a begin, a drop and an end of drag.
  CheckBeginDrag(p);
  Layout();
  Ref<Object> hit = TopHit(px);
  // Release order: pointer up, click, drop, end drag.
  Ref<Object> press = p.pressTarget;
  // If a drag of another object took the press, the target is empty here and Deliver does nothing,
  // so the up event is not sent twice.
  Deliver(press.Get(), PointerEvent::Up, Data(pointer, p, hit.Get()));
  Object* click = HandlerUp(hit.Get(), PointerEvent::Click);
  // The click handler above the release point must be the very object pressed. Sliding off a
  // button before letting go cancels the click, and sliding back before release restores it.
  if (p.eligibleForClick && click && click == press.Get())
    Deliver(click, PointerEvent::Click, Data(pointer, p, hit.Get()));
  if (p.dragging) {
    Deliver(HandlerUp(hit.Get(), PointerEvent::Drop), PointerEvent::Drop, Data(pointer, p, hit.Get()));
    Deliver(p.dragTarget.Get(), PointerEvent::EndDrag, Data(pointer, p, hit.Get()));
  }
  // The press is cleared after the last of these events, so handlers running during the release
  // still see the pointer as pressed through IsPressed.
  p.down = false;
  p.dragging = false;
  p.eligibleForClick = false;
  p.pressTarget = nullptr;
  p.dragTarget = nullptr;
  if (pointer != kMousePointer) UpdateHover(p, nullptr, pointer);  // a touch exits at release
}

// ---- the service ----------------------------------------------------------------------------

UiSystem::UiSystem(World& world) : s_(std::make_unique<State>(world)) {
  // Both hooks capture this, so the destructor must remove them before the state goes away, and
  // the world has to outlive the system.
  s_->uiHook = world.AddHook(Phase::UiEvents, [this] { s_->Process(); });
  s_->switchHook = world.AddHook(Phase::SceneSwitch, [this] { s_->Layout(); });
}

UiSystem::~UiSystem() {
  s_->world.RemoveHook(s_->uiHook);
  s_->world.RemoveHook(s_->switchHook);
}

void UiSystem::SetScreenSize(int width, int height) {
  if (width <= 0 || height <= 0) {
    log::Line("ui: screen size " + std::to_string(width) + " x " + std::to_string(height) + " refused");
    return;
  }
  const glm::vec2 size{static_cast<float>(width), static_cast<float>(height)};
  if (size == s_->screen) return;  // the window sets it every frame
  // No layout is made here: the next Layout picks up the new size. The tap hears only real
  // changes, not the repeated calls of each frame.
  s_->screen = size;
  if (s_->tap) s_->tap(Queued::Screen, 0, size);
}
void UiSystem::SetInputTap(InputTap tap) { s_->tap = std::move(tap); }
glm::vec2 UiSystem::ScreenSize() const { return s_->screen; }

void UiSystem::PointerDown(int pointer, glm::vec2 px) {
  // Nothing is delivered yet; the event goes out when Process next takes the queue. The tap hears
  // each input as it is queued, including those made by Click and Press.
  s_->queue.push_back({State::InputKind::Down, pointer, px});
  if (s_->tap) s_->tap(Queued::Down, pointer, px);
}
void UiSystem::PointerMove(int pointer, glm::vec2 px) {
  s_->queue.push_back({State::InputKind::Move, pointer, px});
  if (s_->tap) s_->tap(Queued::Move, pointer, px);
}
void UiSystem::PointerUp(int pointer, glm::vec2 px) {
  s_->queue.push_back({State::InputKind::Up, pointer, px});
  if (s_->tap) s_->tap(Queued::Up, pointer, px);
}
void UiSystem::Release(int pointer) {
  s_->queue.push_back({State::InputKind::Release, pointer, {}});
  if (s_->tap) s_->tap(Queued::Release, pointer, {});
}

// Tells what has been processed, not what is queued: straight after PointerDown it still gives the
// old answer.
bool UiSystem::IsPressed(int pointer) const {
  auto it = s_->pointers.find(pointer);
  return it != s_->pointers.end() && it->second.down;
}

namespace {
// Why a press or click at the centre of `element` would not reach it, or empty.
std::string Unreachable(Object& element, bool needClick, Object* hit, glm::vec2 centre, glm::vec2 screen) {
  if (centre.x < 0 || centre.y < 0 || centre.x > screen.x || centre.y > screen.y)
    return "its centre " + Px(centre) + " is off the screen";
  if (!hit)
    return "nothing takes the pointer at its centre " + Px(centre) +
           " (hidden, not a raycast target or not blocking)";
  // The hit may be the element or something inside it. Anything else on top, such as a panel drawn
  // later, counts as cover.
  if (!hit->IsChildOf(element)) return "it is covered by '" + hit->Path() + "' at " + Px(centre);
  Object* down = HandlerUp(hit, PointerEvent::Down);
  Object* click = HandlerUp(hit, PointerEvent::Click);
  // Chosen by the same rule as in ApplyDown: the handler for a press first, then the one for a
  // click. The two must stay alike for the answer to match what real input would do.
  Object* press = down ? down : click;
  if (!needClick) {
    if (!press) return "nothing there takes a press";
    // The test runs the other way round here: the element must lie under the handler. Naming the
    // label inside a button works, while naming a panel whose inner button takes the press is
    // refused.
    if (!element.IsChildOf(*press)) return "the press there goes to '" + press->Path() + "'";
    return {};
  }
  if (!click) return "nothing there takes a click";
  if (!element.IsChildOf(*click)) return "the click there goes to '" + click->Path() + "'";
  // ApplyUp clicks only the object that was pressed, so a separate press handler nearer the hit
  // would keep the click from happening.
  if (press != click) return "the press there is taken by '" + press->Path() + "'";
  for (auto* b : click->GetComponents<Button>())
    if (b->isActiveAndEnabled() && !b->IsInteractable()) return "its button is not interactable";
  return {};
}
}  // namespace

// True means that the press and release are queued, not that handlers have run; both are delivered
// in the same Process.
bool UiSystem::Click(Object& element) {
  glm::vec2 centre;
  if (!s_->Reachable(element, true, "Click", centre)) return false;
  PointerDown(kScriptPointer, centre);
  PointerUp(kScriptPointer, centre);
  return true;
}

// The pointer stays down until the caller sends PointerUp or Release for the same id.
bool UiSystem::Press(Object& element, int pointer) {
  glm::vec2 centre;
  if (!s_->Reachable(element, false, "Press", centre)) return false;
  PointerDown(pointer, centre);
  return true;
}

// Lays out first, since WhyUnreachable reads the nodes as they are. Use centre only after a true
// result: the early refusals leave it unset.
bool UiSystem::State::Reachable(Object& element, bool needClick, const char* what, glm::vec2& centre) {
  Layout();
  const std::string why = WhyUnreachable(element, needClick, centre);
  if (why.empty()) return true;
  log::Line(std::string("ui: ") + what + " on '" + element.Path() + "' refused: " + why);
  return false;
}

std::string UiSystem::State::WhyUnreachable(Object& element, bool needClick, glm::vec2& centre) {
  std::string why;
  const Node* n = Find(element);
  // The order matters for the message: an inactive element also has a node that is not visible,
  // and would otherwise be blamed on its canvas.
  if (!element.activeInHierarchy())
    why = "it is inactive";
  else if (!n)
    why = "it is under no canvas";
  else if (!n->visible)
    why = "its canvas is disabled";
  else if (n->rect.z <= 0 || n->rect.w <= 0)
    why = "it has no area on screen";
  if (why.empty()) {
    centre = {n->rect.x + n->rect.z * 0.5f, n->rect.y + n->rect.w * 0.5f};
    why = Unreachable(element, needClick, TopHit(centre), centre, screen);
  }
  return why;
}

// ---- keyboard and pad focus -------------------------------------------------------------------

std::vector<Button*> UiSystem::FocusableButtons() {
  s_->Layout();
  std::vector<Button*> out;
  std::vector<glm::vec4> rects;
  for (const State::Node& n : s_->nodes) {
    auto* b = n.object->GetComponent<Button>();
    if (!b || !b->isActiveAndEnabled() || !b->IsInteractable() || !b->HasClickHandlers()) continue;
    glm::vec2 centre;
    if (!s_->WhyUnreachable(*n.object, true, centre).empty()) continue;
    out.push_back(b);
  }
  // Reading order on a screen whose y grows upwards: rows from the top; two buttons share a
  // row when their centres are nearer in height than half the lower one.
  auto rectOf = [this](const Button* b) { return s_->Find(b->GetObject())->rect; };
  std::stable_sort(out.begin(), out.end(), [&](const Button* a, const Button* b) {
    const glm::vec4 ra = rectOf(a), rb = rectOf(b);
    const float ya = ra.y + ra.w * 0.5f, yb = rb.y + rb.w * 0.5f;
    if (std::fabs(ya - yb) > 0.5f * std::min(ra.w, rb.w)) return ya > yb;
    return ra.x < rb.x;
  });
  return out;
}

namespace {
glm::vec2 Centre(glm::vec4 r) { return {r.x + r.z * 0.5f, r.y + r.w * 0.5f}; }
}  // namespace

glm::vec4 PressedColor(glm::vec4 c) { return {glm::mix(glm::vec3(c), glm::vec3(1.0f), 0.45f), c.w}; }

// Returns false only when there is nothing to focus. A direction with no button that way leaves
// the focus in place and still returns true.
bool UiSystem::MoveFocus(FocusMove move) {
  const std::vector<Button*> buttons = FocusableButtons();
  if (buttons.empty()) {
    s_->focused = nullptr;
    return false;
  }
  Object* current = s_->focused.Get();
  auto at =
      std::find_if(buttons.begin(), buttons.end(), [&](Button* b) { return &b->GetObject() == current; });
  s_->focusVisible = true;
  // With no focus yet, or with the focused button out of reach, the move only places the focus: on
  // the default button if there is one, otherwise on the first in reading order.
  if (at == buttons.end()) {
    auto def = std::find_if(buttons.begin(), buttons.end(), [](Button* b) { return b->isDefault; });
    s_->focused = &(def != buttons.end() ? *def : buttons.front())->GetObject();
    return true;
  }
  const auto i = static_cast<size_t>(at - buttons.begin());
  if (move == FocusMove::Next || move == FocusMove::Previous) {
    const size_t n = buttons.size();
    // Wraps at both ends. Adding n before subtracting 1 keeps the unsigned index from going below
    // zero: with three buttons, Previous from 0 gives (0 + 3 - 1) % 3 = 2.
    s_->focused = &buttons[(move == FocusMove::Next ? i + 1 : i + n - 1) % n]->GetObject();
    return true;
  }
  const glm::vec2 dir = move == FocusMove::Up     ? glm::vec2(0, 1)
                        : move == FocusMove::Down ? glm::vec2(0, -1)
                        : move == FocusMove::Left ? glm::vec2(-1, 0)
                                                  : glm::vec2(1, 0);
  std::vector<glm::vec2> centres;
  for (Button* b : buttons) centres.push_back(Centre(s_->Find(b->GetObject())->rect));
  // The focused button itself lies no way from its own centre.
  if (const auto best = NearestThatWay(centres[i], dir, centres)) s_->focused = &buttons[*best]->GetObject();
  return true;
}

// Expects dir to have length 1. Looking right from (0, 0), a point at (100, 0) scores 100 and one
// at (60, 30) scores 60 + 2 * 30 = 120, so the farther point straight ahead wins. Equal scores
// keep the earlier point.
std::optional<size_t> NearestThatWay(glm::vec2 from, glm::vec2 dir, const std::vector<glm::vec2>& points) {
  std::optional<size_t> best;
  float bestScore = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const glm::vec2 v = points[i] - from;
    const float along = glm::dot(v, dir);
    if (along <= 1.0f) continue;  // not that way
    // Nearest that way, and a point straight ahead before one off to the side.
    const float score = along + 2.0f * std::fabs(glm::dot(v, glm::vec2(-dir.y, dir.x)));
    if (!best || score < bestScore) {
      best = i;
      bestScore = score;
    }
  }
  return best;
}

// Tries the focused button, then the first default one, then a sole remaining button. The choice
// goes through Click, so it is checked and queued like any scripted click.
bool UiSystem::SubmitFocus() {
  const std::vector<Button*> buttons = FocusableButtons();
  Object* current = s_->focused.Get();
  Button* target = nullptr;
  for (Button* b : buttons)
    if (&b->GetObject() == current) target = b;
  if (!target)
    for (Button* b : buttons)
      if (b->isDefault) {
        target = b;
        break;
      }
  if (!target) {
    // A task's one button on screen ("Start pump" beside the pause button) needs no focus
    // first; with two or more, Return never guesses.
    for (Button* b : buttons) {
      // Cancel buttons do not count towards the two, so one action button beside a cancel button
      // is still submitted.
      if (b->isCancel) continue;
      if (target) return false;
      target = b;
    }
  }
  if (!target) return false;
  return Click(target->GetObject());
}

bool UiSystem::Cancel() {
  Button* target = nullptr;
  int order = 0;
  for (Button* b : FocusableButtons()) {
    if (!b->isCancel) continue;
    const int o = s_->Find(b->GetObject())->sortOrder;
    // The highest sort order wins, which closes the topmost dialog first; among equals the last in
    // reading order is taken.
    if (!target || o >= order) {
      target = b;
      order = o;
    }
  }
  return target && Click(target->GetObject());
}

// Any default button that can be reached counts, whether or not it has the focus.
bool UiSystem::HasModalFocus() {
  for (Button* b : FocusableButtons())
    if (b->isDefault) return true;
  return false;
}

// Hides a focus that cannot be used at present but does not clear it: once the covering dialog
// closes, the same button is focused again.
Object* UiSystem::Focused() {
  Object* current = s_->focused.Get();
  if (!current) return nullptr;
  for (Button* b : FocusableButtons())
    if (&b->GetObject() == current) return current;
  return nullptr;
}

bool UiSystem::FocusVisible() const { return s_->focusVisible; }

// Answers for hidden objects too, as they keep their nodes; an object under no canvas gives a
// rectangle of zeros.
glm::vec4 UiSystem::ScreenRect(const Object& object) {
  s_->Layout();
  const State::Node* n = s_->Find(object);
  return n ? n->rect : glm::vec4(0.0f);
}

// The size is in canvas units, not pixels, and is worked out from the ancestors without a full
// layout. Under no canvas the screen size stands in.
glm::vec2 UiSystem::RectSize(const Object& object) {
  auto f = detail::FrameOf(object, s_->screen);
  return f ? f->size : s_->screen;
}

float UiSystem::ScaleFactor(const Object& object) {
  Object* root = detail::RootCanvasObject(object);
  return root ? root->GetComponent<Canvas>()->ScaleFor(s_->screen) : 1.0f;
}

// Lists the topmost first. An object with several graphics under the point appears once for each.
std::vector<Object*> UiSystem::RaycastAll(glm::vec2 px) {
  s_->Layout();
  std::vector<Object*> out;
  for (auto it = s_->hits.rbegin(); it != s_->hits.rend(); ++it) {
    const State::Node& n = s_->nodes[it->node];
    if (!it->graphic->raycastTarget || !n.blocks || n.alpha <= 0.0f) continue;
    if (n.rect.z <= 0 || n.rect.w <= 0 || !Contains(n.rect, px)) continue;
    out.push_back(n.object);
  }
  return out;
}

// Items come out in drawing order, later ones on top. Graphics with raycastTarget off are
// included, since that flag concerns hits only.
std::vector<DrawItem> UiSystem::BuildDrawList() {
  s_->Layout();
  std::vector<DrawItem> out;
  out.reserve(s_->hits.size());
  // Whatever holds a control (a finger, the mouse, a hold key, an input file) lights it up.
  std::vector<const Object*> pressed;
  for (const auto& [id, p] : s_->pointers)
    if (p.down)
      if (const Object* o = p.pressTarget.Get()) pressed.push_back(o);
  for (const State::Hit& h : s_->hits) {
    const State::Node& n = s_->nodes[h.node];
    DrawItem d;
    d.object = n.object;
    d.rect = n.rect;
    d.color = h.graphic->color;
    d.color.w *= n.alpha;
    d.sortingOrder = h.sortOrder;
    if (auto* img = dynamic_cast<Image*>(h.graphic)) {
      d.kind = DrawItem::Kind::Image;
      // Only images on the press target itself are lightened; its children keep their colours.
      // This comes after the group alpha is applied, which PressedColor leaves alone.
      if (std::find(pressed.begin(), pressed.end(), n.object) != pressed.end())
        d.color = PressedColor(d.color);
      d.sprite = img->sprite;
      d.imageType = img->type;
      d.fillMethod = img->fillMethod;
      d.fillOrigin = img->fillOrigin;
      d.fillClockwise = img->fillClockwise;
      d.fillAmount = img->fillAmount();
    } else if (auto* raw = dynamic_cast<RawImage*>(h.graphic)) {
      d.kind = DrawItem::Kind::RawImage;
      d.texture = raw->texture;
      d.uvRect = raw->uvRect;
    } else if (auto* txt = dynamic_cast<Text*>(h.graphic)) {
      d.kind = DrawItem::Kind::Text;
      d.text = txt->text;
      d.font = txt->font;
      // Text follows the vertical scale: size 24 at scale 1.5 gives 36 pixels. The absolute value
      // keeps the size positive when the object is mirrored.
      d.fontPx = static_cast<float>(txt->fontSize) * std::fabs(n.scale.y);
      d.alignment = txt->alignment;
    } else {
      continue;  // a graphic kind the renderer does not know
    }
    out.push_back(std::move(d));
  }
  // Must come last, because the frame takes its sort order from the items already in the list.
  AppendFocusFrame(out);
  return out;
}

// Replaces the whole set, so an empty list removes the markers. The rectangles are drawn as given,
// in screen pixels.
void UiSystem::SetMarkers(std::vector<glm::vec4> rects) { s_->markers = std::move(rects); }

void UiSystem::AppendFocusFrame(std::vector<DrawItem>& out) {
  // Focused lays out again, so the rect read for the frame below is current. Markers are drawn
  // even while the focus is hidden.
  Object* focused = s_->focusVisible ? Focused() : nullptr;
  if (!focused && s_->markers.empty()) return;
  int top = 0;
  for (const DrawItem& d : out) top = std::max(top, d.sortingOrder);
  // A yellow frame just outside the button, edged in dark on both sides so that it shows on a
  // light panel and round a yellow button alike, above everything else on screen.
  const float t = std::max(3.0f, std::round(0.006f * std::min(s_->screen.x, s_->screen.y)));
  // On a 1280 x 720 screen, 0.006 * 720 = 4.32 rounds to a yellow band of 4 pixels, with dark
  // edges of 1 pixel on each side.
  const float edge = std::max(1.0f, std::round(t / 3));
  // Builds a hollow frame from four bars; the horizontal ones own the corners, so none overlap.
  // For a rect (100, 100, 50, 20) with gap 1 and width 4, the lower bar is (95, 95, 60, 4) and the
  // left one (95, 99, 4, 22).
  auto ring = [&](glm::vec4 r, float gap, float width, glm::vec4 color, Object* object) {
    const float x = r.x - gap - width, y = r.y - gap - width, w = r.z + 2 * (gap + width);
    const float h = r.w + 2 * gap;
    const glm::vec4 bars[4] = {{x, y, w, width},
                               {x, r.y + r.w + gap, w, width},
                               {x, r.y - gap, width, h},
                               {r.x + r.z + gap, r.y - gap, width, h}};
    for (const glm::vec4& bar : bars) {
      DrawItem d;
      d.kind = DrawItem::Kind::Image;
      d.object = object;
      d.rect = bar;
      d.color = color;
      d.sortingOrder = top + 1;
      out.push_back(std::move(d));
    }
  };
  auto frame = [&](glm::vec4 r, Object* object) {
    const glm::vec4 dark{0.1f, 0.1f, 0.12f, 1.0f};
    // Each gap equals the widths of the rings inside it, so the three bands touch without a seam.
    ring(r, 0, edge, dark, object);
    ring(r, edge, t, {1.0f, 0.85f, 0.1f, 1.0f}, object);
    ring(r, edge + t, edge, dark, object);
  };
  if (focused) frame(s_->Find(*focused)->rect, focused);
  for (const glm::vec4& r : s_->markers) frame(r, nullptr);
}

void UiSystem::Layout() { s_->Layout(); }

}  // namespace bw::ui
