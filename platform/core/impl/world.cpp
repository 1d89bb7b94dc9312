/*
 * Keeps a game world of scene objects running. Objects are owned through one map, hang in scene
 * root lists or a survivor list, and get their script callbacks from a frame step that fixes the
 * order of starts, fixed updates, updates, late updates, destruction and scene change. Structural
 * work is mostly deferred: batches postpone activation, destroy requests wait for the destruction
 * point, and freed objects pass through a graveyard. Script callbacks may create, disable or
 * destroy things at almost any moment, so loops work on copies, indexes or ids, and changes of
 * state mark the per-frame call lists dirty for a rebuild.
 */
#include "platform/core/world.h"

#include <algorithm>

#include "platform/log/log.h"
#include "platform/time/impl/scheduler.h"

namespace bw {
namespace {
World* g_current = nullptr;
}

World::World() : scheduler_(std::make_unique<detail::Scheduler>(*this)) {
  // Worlds stack: the newest becomes current and the destructor puts back the one before it, so
  // nested worlds must be destroyed in reverse order of creation.
  previous_ = g_current;
  g_current = this;
  tags_ = {"Untagged", "Respawn", "Finish", "EditorOnly", "MainCamera", "Player", "GameController"};
}

World::~World() {
  // Scripts see their final disable and destroy, as at a normal quit.
  pendingLoad_.reset();
  UnloadScenes();
  // A copy, because the callbacks run by DestroyNow can change survivors_ while the loop is going.
  std::vector<Object*> survivors = survivors_;
  for (Object* o : survivors) DestroyNow(*o);
  survivors_.clear();
  graveyard_.clear();
  scheduler_.reset();
  hooks_.clear();
  // Services go in the reverse order of their creation, so one may use those it was built on
  // until it is gone. The map holds references too: drop them first, or the map's own order
  // would decide.
  services_.clear();
  while (!serviceOrder_.empty()) serviceOrder_.pop_back();
  owned_.clear();
  g_current = previous_;
}

World& World::Current() {
  if (!g_current) throw NullReference("no World exists");
  return *g_current;
}
World* World::CurrentOrNull() { return g_current; }

namespace {
// Called inside a catch block: logs the script fault being handled. Anything that is not a
// script fault goes on up.
void ReportFault(const Component& c, const char* callback) {
  try {
    // Rethrows the exception being handled so the clauses below can sort it by type. With no
    // exception in flight, a bare throw ends the program.
    throw;
  } catch (const NullReference& e) {
    log::Line("NullReferenceException in " + c.ClassName() + "." + callback + " on '" + c.GetObject().Path() +
              "': " + e.what());
  } catch (const std::exception& e) {
    log::Line("Exception in " + c.ClassName() + "." + callback + " on '" + c.GetObject().Path() +
              "': " + e.what());
  }
}
}  // namespace

// Runs one script callback so that a fault in it costs only that callback: it is logged and the
// caller carries on with the next component. State flags are set by the callers before the call,
// so they hold even when the body throws.
void World::Guard(const Component& c, const char* callback, const std::function<void()>& body) {
  try {
    body();
  } catch (...) {
    ReportFault(c, callback);
  }
}

// ---- objects ------------------------------------------------------------------------------

Scene& World::CreateScene(std::string name, int buildIndex) {
  // Each scene has its own heap block, so the raw scene_ pointers in objects stay valid when
  // scenes_ grows.
  scenes_.push_back(std::make_unique<Scene>(Scene{std::move(name), buildIndex, {}}));
  return *scenes_.back();
}

// The scene created last is the active one. With no scene at all, one is made with build index -1,
// so a root object has a list to go into.
Scene& World::ActiveScene() {
  if (scenes_.empty()) CreateScene("Untitled", -1);
  return *scenes_.back();
}

Object& World::CreateObject(std::string name, Object* parent) {
  auto owned = std::unique_ptr<Object>(new Object(*this, std::move(name)));
  // Taken before the move below, which empties the unique_ptr. The address is also the map key,
  // and later owned_.count(pointer) tells whether an object is still alive without reading it.
  Object& o = *owned;
  owned_.emplace(&o, std::move(owned));
  if (parent) {
    o.parent_ = parent;
    o.scene_ = parent->scene_;
    parent->children_.push_back(&o);
  } else {
    Scene& s = ActiveScene();
    o.scene_ = &s;
    s.roots.push_back(&o);
  }
  StructureChanged();
  // In a batch the object stays inactive and only the tops of new subtrees are queued. A child
  // made under a parent that is itself still inactive is not queued, as the walk from its ancestor
  // reaches it: a new root with three children gives one entry.
  if (batchDepth_ > 0) {
    if (!parent || parent->activeInHierarchy_) batchRoots_.push_back(&o);
  } else {
    o.activeInHierarchy_ = parent ? parent->activeInHierarchy_ : true;
  }
  // MarkDestroyRequested has already walked the parent's subtree, so a latecomer has to take over
  // the mark here.
  if (parent && parent->destroyRequested_) o.destroyRequested_ = true;
  return o;
}

void World::BeginBatch() { ++batchDepth_; }

// Activates what the batch created, once the outermost batch closes. Nested calls only lower the
// depth, and a call without a matching BeginBatch returns before the counter could go below zero.
void World::EndBatch() {
  if (batchDepth_ == 0 || --batchDepth_ > 0) return;
  std::vector<Object*> roots;
  // The list is emptied first, so a batch opened by a callback below collects its roots
  // separately.
  roots.swap(batchRoots_);
  for (Object* o : roots) {
    // A callback of an earlier root may have destroyed this one. The pointer is only looked up
    // here, not followed.
    if (!owned_.count(o)) continue;
    o->UpdateActiveInHierarchy(o->parent_ ? o->parent_->activeInHierarchy_ : true);
  }
}

void World::DetachFromParentOrScene(Object& o) {
  // The parent is tested first because a child also carries scene_, though it is not in that
  // scene's root list.
  std::vector<Object*>* list = o.parent_     ? &o.parent_->children_
                               : o.survivor_ ? &survivors_
                               : o.scene_    ? &o.scene_->roots
                                             : nullptr;
  if (list) std::erase(*list, &o);
  if (o.parent_) o.MarkTransformDirty();
  o.parent_ = nullptr;
  o.survivor_ = false;
}

// Moves a root from its scene's list to survivors_, which UnloadScenes does not destroy. Calling
// it twice has no further effect.
void World::DontDestroyOnLoad(Object* o) {
  if (!o) return;
  if (o->parent_) {
    log::Line("DontDestroyOnLoad only works for root objects; '" + o->Path() + "' is not one");
    return;
  }
  if (o->survivor_) return;
  DetachFromParentOrScene(*o);
  o->survivor_ = true;
  survivors_.push_back(o);
  // The whole subtree drops its scene pointer, which would dangle once the scene is unloaded.
  std::vector<Object*> stack{o};
  while (!stack.empty()) {
    Object* x = stack.back();
    stack.pop_back();
    x->scene_ = nullptr;
    stack.insert(stack.end(), x->children_.begin(), x->children_.end());
  }
  StructureChanged();
}

// ---- lifecycle ----------------------------------------------------------------------------

void World::NotifyActivation(Object& o, bool nowActive) {
  // Components may be added by these callbacks: index, and re-read the size each time.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    if (c.destroyRequested_) continue;
    if (nowActive) {
      // Awake runs once, at the first activation of the object, even when the component itself is
      // disabled.
      if (!c.awoken_) {
        c.awoken_ = true;
        Guard(c, "Awake", [&] { c.Awake(); });
      }
      // All three are read again here, since Awake may have disabled the component, deactivated
      // the object or asked for destruction.
      if (c.enabled_ && o.activeInHierarchy_ && !c.destroyRequested_) Enable(c);
    } else {
      Disable(c);
      // Called here and not in Disable: routines end when the object goes inactive, but go on when
      // only the component is disabled.
      scheduler_->StopAll(c);
    }
  }
}

void World::Enable(Component& c) {
  if (c.enabledState_) return;
  // Set before the callback, so an OnEnable that leads back here is not delivered twice. The same
  // flag lets Disable send OnDisable only after a matching OnEnable.
  c.enabledState_ = true;
  dispatchDirty_ = true;
  Guard(c, "OnEnable", [&] { c.OnEnable(); });
  if (!c.started_ && !c.startQueued_) {
    c.startQueued_ = true;
    // Queued by id rather than pointer, because the component may be gone by the next start point.
    startQueue_.push_back(c.Id());
  }
}

void World::Disable(Component& c) {
  if (!c.enabledState_) return;
  c.enabledState_ = false;
  dispatchDirty_ = true;
  Guard(c, "OnDisable", [&] { c.OnDisable(); });
}

void World::RunStartPoint() {
  // Starts queued by a Start run in the same start point.
  for (int round = 0; round < 100 && !startQueue_.empty(); ++round) {
    std::vector<ObjectId> queue;
    queue.swap(startQueue_);
    std::vector<ObjectId> waiting;
    for (ObjectId id : queue) {
      auto* c = static_cast<Component*>(detail::Resolve(id));
      if (!c || c->started_ || c->destroyRequested_) continue;
      if (!c->isActiveAndEnabled()) {  // started when it is first enabled and active
        // Clearing the flag lets the next Enable queue the component again; left set, it would
        // never be started.
        c->startQueued_ = false;
        continue;
      }
      // Set before the call, so a Start that switches its own component off and on does not queue
      // itself again.
      c->started_ = true;
      c->startQueued_ = false;
      dispatchDirty_ = true;
      Guard(*c, "Start", [&] { c->Start(); });
    }
  }
}

// Fills the three lists in the order of VisitActive, so parents are called before their children
// and scene objects before survivors. Components that have not had Start yet are left out, which
// is why each rebuild in Step follows a start point.
void World::RebuildDispatchList() {
  fixedUpdateList_.clear();
  updateList_.clear();
  lateUpdateList_.clear();
  VisitActive([&](Object& o) {
    for (auto& c : o.components_) {
      if (!c->started_ || !c->enabled_ || c->destroyRequested_) continue;
      if (c->frameCallbacks_ & reflect::kFixedUpdate) fixedUpdateList_.push_back(c.get());
      if (c->frameCallbacks_ & reflect::kUpdate) updateList_.push_back(c.get());
      if (c->frameCallbacks_ & reflect::kLateUpdate) lateUpdateList_.push_back(c.get());
    }
    return true;
  });
  dispatchDirty_ = false;
}

void World::RunPhase(const std::vector<Component*>& list, void (Component::*callback)(), const char* name) {
  // The list is not rebuilt during the pass; nothing it holds is freed before the
  // destruction point. Every change of enabled, active or destroyed state marks the lists dirty,
  // so while they are clean each entry is known to be runnable and its flags need no reading.
  const size_t n = list.size();
  constexpr size_t kPrefetchAhead = 8;  // components are scattered on the heap: fetch ahead
  for (size_t i = 0; i < n; ++i) {
    if (i + kPrefetchAhead < n) __builtin_prefetch(list[i + kPrefetchAhead]);
    Component* c = list[i];
    // Needed once a callback in this pass has changed something: if one Update disables a
    // component further down the list, that one is skipped in the same pass. A component enabled
    // meanwhile is not in the list and waits for a rebuild.
    if (dispatchDirty_ && (!c->enabled_ || c->destroyRequested_ || !c->object_->activeInHierarchy_)) continue;
    try {
      (c->*callback)();
    } catch (...) {
      ReportFault(*c, name);
    }
  }
}

World::HookId World::AddHook(Phase phase, std::function<void()> hook) {
  hooks_.push_back({nextHook_, phase, std::move(hook)});
  return nextHook_++;
}

void World::RemoveHook(HookId id) {
  std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

void World::RunHooks(Phase phase) {
  // Goes by index and reads the size each time, as adding a hook may move the vector's storage. A
  // hook added for the same phase during the pass runs in that pass.
  for (size_t i = 0; i < hooks_.size(); ++i)
    if (hooks_[i].phase == phase) {
      // The copy keeps the function alive if the hook removes its own entry while running.
      auto fn = hooks_[i].fn;  // a hook may add or remove hooks
      fn();
    }
}

// ---- destruction --------------------------------------------------------------------------

void World::MarkDestroyRequested(Component& c) {
  // From the request on: no routine resumes, no delayed call runs, physics lets go at once.
  if (c.destroyRequested_) return;
  // Set first, so that a repeated request from OnDestroyRequested returns at once.
  c.destroyRequested_ = true;
  dispatchDirty_ = true;
  scheduler_->StopAll(c);
  scheduler_->CancelInvoke(c, {}, true);
  c.OnDestroyRequested();
}

void World::MarkDestroyRequested(Object& o) {
  std::vector<Object*> stack{&o};
  while (!stack.empty()) {
    Object* x = stack.back();
    stack.pop_back();
    if (!x->destroyRequested_) {
      x->destroyRequested_ = true;
      for (auto& c : x->components_) MarkDestroyRequested(*c);
    }
    // Children are followed even below an object already marked, so an unmarked child under it is
    // still reached.
    stack.insert(stack.end(), x->children_.begin(), x->children_.end());
  }
  dispatchDirty_ = true;
}

// Without a delay the subtree is marked at once but torn down only at the destruction point. With
// a delay nothing is marked until then: at game time 10 a delay of 2.5 falls due at 12.5. The
// clock is scaled time, so a time scale of 0 holds the request back. Negative delays count as 0.
void World::Destroy(Object* o, float delaySec) {
  if (!o) {
    log::Line("Destroy: the object is null");
    return;
  }
  if (delaySec <= 0) MarkDestroyRequested(*o);
  destroyRequests_.push_back({o->Id(), gameTime_ + std::max(0.0f, delaySec), true});
}

void World::Destroy(Component* c, float delaySec) {
  if (!c) {
    log::Line("Destroy: the component is null");
    return;
  }
  if (delaySec <= 0 && !c->destroyRequested_) {
    MarkDestroyRequested(*c);
    dispatchDirty_ = true;
  }
  destroyRequests_.push_back({c->Id(), gameTime_ + std::max(0.0f, delaySec), false});
}

// Runs the last callbacks in order: request, OnDisable if it was enabled, then OnDestroy if it was
// ever awake. Freeing the component is left to the caller.
void World::DestroyComponentNow(Component& c) {
  MarkDestroyRequested(c);
  Disable(c);
  if (c.awoken_) Guard(c, "OnDestroy", [&] { c.OnDestroy(); });
}

void World::DestroyNow(Object& root) {
  MarkDestroyRequested(root);
  // Callbacks first, in pre-order; memory afterwards, so callbacks may read the subtree.
  std::vector<Object*> order;
  std::vector<Object*> stack{&root};
  while (!stack.empty()) {
    Object* x = stack.back();
    stack.pop_back();
    order.push_back(x);
    // Pushed in reverse because the stack pops the last one first: children A and B go in as B, A
    // and come out as A, B.
    stack.insert(stack.end(), x->children_.rbegin(), x->children_.rend());
  }
  for (Object* x : order)
    for (size_t i = 0; i < x->components_.size(); ++i) DestroyComponentNow(*x->components_[i]);
  // A second request for the same object can arrive while it lies in the graveyard. Its components
  // are already cleared, so no callback ran above, and it must not be moved there again.
  if (!owned_.count(&root)) return;
  // A child leaves its parent's list at once. A root is only flagged, and FlushGraveyard takes all
  // flagged roots out of the lists in one pass.
  if (root.parent_)
    DetachFromParentOrScene(root);
  else
    root.removed_ = true;
  // Children created under the subtree by those callbacks go too.
  std::vector<Object*> all;
  stack = {&root};
  while (!stack.empty()) {
    Object* x = stack.back();
    stack.pop_back();
    all.push_back(x);
    stack.insert(stack.end(), x->children_.begin(), x->children_.end());
  }
  for (Object* x : all) {
    // Catches components that a callback above added or enabled again, so they too get OnDisable
    // before they are freed.
    for (auto& c : x->components_)
      if (c->awoken_ && c->enabledState_) Disable(*c);
    x->components_.clear();
  }
  for (Object* x : all) {
    auto it = owned_.find(x);
    // Leaving owned_ makes the liveness checks elsewhere fail from now on, while the object's
    // memory stays readable until the graveyard is flushed.
    graveyard_.push_back(std::move(it->second));
    owned_.erase(it);
  }
  StructureChanged();
}

void World::FlushGraveyard() {
  if (graveyard_.empty()) return;
  auto removed = [](const Object* o) { return o->removed_; };
  // The root lists are cleaned before the graveyard is cleared, since the test reads removed_ from
  // the objects themselves.
  for (auto& s : scenes_) std::erase_if(s->roots, removed);
  std::erase_if(survivors_, removed);
  graveyard_.clear();
  ++structureVersion_;
}

// Carries out the requests that are due. Those made by callbacks during a round land in the fresh
// list and run in the next round of the same point, up to 100 rounds; later ones wait for another
// frame.
void World::RunDestructionPoint() {
  for (int round = 0; round < 100 && !destroyRequests_.empty(); ++round) {
    std::vector<DestroyRequest> due, later;
    for (auto& r : destroyRequests_) (gameTime_ >= r.due - 1e-9 ? due : later).push_back(r);
    // The pending list is still whole here, as the split only copied from it.
    if (due.empty()) break;
    destroyRequests_ = std::move(later);
    for (const DestroyRequest& r : due) {
      Identity* target = detail::Resolve(r.target);
      if (!target) continue;
      if (r.isObject) {
        DestroyNow(*static_cast<Object*>(target));
      } else {
        auto* c = static_cast<Component*>(target);
        // Fetched before the erase below, which frees the component and with it the way to its
        // object.
        Object& o = *c->object_;
        DestroyComponentNow(*c);
        std::erase_if(o.components_, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
        StructureChanged();
      }
    }
  }
  FlushGraveyard();
}

void World::UnloadScenes() {
  for (auto& s : scenes_) {
    std::vector<Object*> roots = s->roots;
    // The list was copied, so a root destroyed by an earlier root's callbacks may still be in it.
    for (Object* o : roots)
      if (owned_.count(o)) DestroyNow(*o);
  }
  // Objects in the graveyard still point to their scene, so they are freed before the scenes.
  FlushGraveyard();
  scenes_.clear();
  // Survivors keep no pointer to a scene; anything else still owned was in those scenes.
  StructureChanged();
}

// Only notes the request; SwitchScene acts on it near the end of the frame. A second request
// before then replaces the first.
void World::RequestSceneLoad(SceneLoadRequest request) { pendingLoad_ = std::move(request); }

void World::SwitchScene() {
  if (!pendingLoad_) return;
  SceneLoadRequest request = std::move(*pendingLoad_);
  // Cleared before building, so a load requested while the new scene is being built survives until
  // the next switch.
  pendingLoad_.reset();
  if (!sceneBuilder_) {
    log::Line("LoadScene: no scene service to load '" + request.name + "'");
    return;
  }
  UnloadScenes();
  sceneBuilder_(*this, request);
  RunHooks(Phase::SceneSwitch);
}

// ---- copies -------------------------------------------------------------------------------

namespace {
// Redirects links while fields are copied. A link to something inside the copied subtree leads to
// its copy; a link to anything outside keeps its original target.
struct CopyMap final : reflect::Remap {
  std::unordered_map<Identity*, Identity*> map;
  Identity* Map(Identity* original) const override {
    auto it = map.find(original);
    return it == map.end() ? original : it->second;
  }
};
}  // namespace

// Copies a subtree in two passes: first all objects and components, then the fields, because a
// field may link to a part that is created later. The batch around both holds activation back
// until EndBatch, so Awake sees finished fields.
Object* World::Instantiate(const Object& original, Object* parent) {
  BeginBatch();
  CopyMap map;
  std::vector<std::pair<const Component*, Component*>> pairs;
  std::function<Object*(const Object&, Object*)> copy = [&](const Object& from, Object* under) {
    Object& to = CreateObject(from.name_, under);
    to.tag_ = from.tag_;
    to.static_ = from.static_;
    to.activeSelf_ = from.activeSelf_;
    to.localPosition_ = from.localPosition_;
    to.localRotation_ = from.localRotation_;
    to.localScale_ = from.localScale_;
    // The transform was written directly, past the setters that would mark it.
    to.MarkTransformDirty();
    map.map[const_cast<Object*>(&from)] = &to;
    for (auto& c : from.components_) {
      if (c->destroyRequested_) continue;
      Component* made = to.AddComponent(c->GetClass());
      if (!made) continue;
      made->enabled_ = c->enabled_;
      map.map[c.get()] = made;
      pairs.emplace_back(c.get(), made);
    }
    for (Object* child : from.children_)
      if (!child->destroyRequested_) copy(*child, &to);
    return &to;
  };
  Object* root = copy(original, parent);
  root->name_ += "(Clone)";
  for (auto& [from, to] : pairs)
    for (auto& f : from->GetClass().fields) f->Copy(*from, *to, map);
  // A copy without a parent takes the original's world pose as its local one. With the original at
  // local x 2 under an unrotated, unscaled parent at x 10, the copy stands at x 12. The scale
  // stays the local one.
  if (!parent) {
    root->localPosition_ = original.position();
    root->localRotation_ = original.rotation();
    root->MarkTransformDirty();
  }
  EndBatch();
  return root;
}

Object* World::Instantiate(const Object& original, glm::vec3 position, glm::quat rotation, Object* parent) {
  // An outer batch, so the EndBatch inside the other overload activates nothing yet and Awake
  // already sees the given pose.
  BeginBatch();
  Object* root = Instantiate(original, parent);
  root->SetPosition(position);
  root->SetRotation(rotation);
  EndBatch();
  return root;
}

// ---- finding ------------------------------------------------------------------------------

void World::VisitObject(Object& o, const std::function<bool(Object&)>& visit, bool activeOnly,
                        bool& go) const {
  // One flag is shared by the whole walk, so a visitor returning false stops it at every level.
  // With activeOnly, an inactive object hides its subtree too.
  if (!go || (activeOnly && !o.activeInHierarchy_)) return;
  if (!visit(o)) {
    go = false;
    return;
  }
  for (size_t i = 0; i < o.children_.size() && go; ++i) VisitObject(*o.children_[i], visit, activeOnly, go);
}

void World::VisitAll(const std::function<bool(Object&)>& visit) const {
  bool go = true;
  for (auto& s : scenes_)
    for (size_t i = 0; i < s->roots.size() && go; ++i) VisitObject(*s->roots[i], visit, false, go);
  for (size_t i = 0; i < survivors_.size() && go; ++i) VisitObject(*survivors_[i], visit, false, go);
}

void World::VisitActive(const std::function<bool(Object&)>& visit) const {
  bool go = true;
  for (auto& s : scenes_)
    for (size_t i = 0; i < s->roots.size() && go; ++i) VisitObject(*s->roots[i], visit, true, go);
  for (size_t i = 0; i < survivors_.size() && go; ++i) VisitObject(*survivors_[i], visit, true, go);
}

// Finds the first active object matching a slash path, comparing names from the last part upward
// through the parents. "Truck/Body" matches a Body under a Truck at any depth; "/Truck/Body" also
// requires that Truck has no parent.
Object* World::Find(std::string_view path) const {
  const bool rooted = !path.empty() && path[0] == '/';
  if (rooted) path.remove_prefix(1);
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    size_t slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  if (parts.empty()) return nullptr;
  Object* found = nullptr;
  VisitActive([&](Object& o) {
    const Object* at = &o;
    for (size_t i = parts.size(); i-- > 0;) {
      if (!at || at->name_ != parts[i]) return true;
      // Steps up only between parts, so after the loop `at` is the object that matched the first
      // part, the one the rooted test needs.
      if (i > 0) at = at->parent_;
    }
    if (rooted && at->parent_) return true;
    found = &o;
    return false;
  });
  return found;
}

Object* World::FindWithTag(std::string_view tag) const {
  if (!IsTagDeclared(tag)) {
    log::Line("FindWithTag: \"" + std::string(tag) + "\" is not a declared tag");
    return nullptr;
  }
  Object* found = nullptr;
  VisitActive([&](Object& o) {
    if (o.tag_ == tag) found = &o;
    return found == nullptr;
  });
  return found;
}

std::vector<Object*> World::FindAllWithTag(std::string_view tag) const {
  std::vector<Object*> out;
  if (!IsTagDeclared(tag)) {
    log::Line("FindWithTag: \"" + std::string(tag) + "\" is not a declared tag");
    return out;
  }
  VisitActive([&](Object& o) {
    if (o.tag_ == tag) out.push_back(&o);
    return true;
  });
  return out;
}

void World::DeclareTag(std::string tag) { tags_.insert(std::move(tag)); }
bool World::IsTagDeclared(std::string_view tag) const { return tags_.count(std::string(tag)) != 0; }

// ---- the frame ----------------------------------------------------------------------------

float World::deltaTime() const { return inFixedStep_ ? kFixedDelta : static_cast<float>(scaledDelta_); }
float World::time() const { return static_cast<float>(timeDouble()); }

void World::SetTimeScale(float scale) {
  // Written as a negation so that NaN is refused along with negative numbers. Zero is allowed and
  // stops game time.
  if (!(scale >= 0)) {
    log::Line("timeScale must be 0 or more; kept " + std::to_string(timeScale_));
    return;
  }
  timeScale_ = scale;
}

void World::Step(double realDelta) {
  inFrame_ = true;
  RunHooks(Phase::Input);
  // Clocks. The first frame has delta 0; the scaled delta is clamped, the real one is not.
  realDelta_ = frame_ == 0 ? 0.0 : std::max(0.0, realDelta);
  // Clamped before scaling, so at scale 2 a long frame can still advance game time by twice
  // kMaxDelta.
  scaledDelta_ = std::min(realDelta_, kMaxDelta) * timeScale_;
  gameTime_ += scaledDelta_;
  realTime_ += realDelta_;

  RunStartPoint();
  // Catches up in whole steps and carries the rest over: with game time 2.5 steps ahead, two run
  // and half a step remains. The small tolerance keeps rounding from delaying a step that is
  // exactly due.
  while (fixedTime_ + kFixedDelta <= gameTime_ + 1e-9) {
    ++fixedSteps_;
    // Computed from the step count instead of summed, so rounding errors do not build up.
    fixedTime_ = fixedSteps_ * static_cast<double>(kFixedDelta);
    inFixedStep_ = true;
    RunStartPoint();
    if (dispatchDirty_) RebuildDispatchList();
    RunPhase(fixedUpdateList_, &Component::FixedUpdate, "FixedUpdate");
    RunHooks(Phase::FixedSimulate);
    scheduler_->RunFixedWaiters();
    inFixedStep_ = false;
  }
  RunStartPoint();
  RunHooks(Phase::UiEvents);
  if (dispatchDirty_) RebuildDispatchList();
  RunPhase(updateList_, &Component::Update, "Update");
  RunHooks(Phase::Tweens);
  scheduler_->RunTimed();
  RunHooks(Phase::Clips);
  // Components enabled during Update, tweens or timed routines get Start here, and so their first
  // LateUpdate in this frame, but their first Update in the next.
  RunStartPoint();
  if (dispatchDirty_) RebuildDispatchList();
  RunPhase(lateUpdateList_, &Component::LateUpdate, "LateUpdate");
  // Comes after the last script pass, whose list holds raw component pointers, and before Render,
  // so the hooks there find destroyed objects gone.
  RunDestructionPoint();
  SwitchScene();
  RunHooks(Phase::Render);
  RunHooks(Phase::EndOfFrame);
  scheduler_->RunEndOfFrame();
  inFrame_ = false;
  ++frame_;
}

}  // namespace bw
