// Building a read scene into a World: objects, components, fields, links, load checks.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "platform/core/world.h"
#include "platform/scenes/assets.h"
#include "platform/scenes/bindings.h"
#include "platform/scenes/impl/content.h"

namespace bw::scenes::detail {
namespace {

// Links made by {"childrenOf": path} are handed to the field as "//<n>:<path>", n indexing
// the builder's list of direct targets: a path alone could not tell same-named siblings apart.
// Only the resolver of an expanded list decodes them, and such a list refuses the prefix in
// what the file wrote, so no file can reach the encoding.
constexpr std::string_view kDirectPrefix = "//";

class Builder;

// Objects by their path from a root: open addressing in one block, sized once for the tree.
// A heap node per path, as a node-based map keeps them, cost more than the lookups.
class PathTable {
 public:
  void Reserve(size_t count) {
    size_t capacity = 16;
    while (capacity < 2 * count) capacity *= 2;
    slots_.assign(capacity, {});
    mask_ = capacity - 1;
  }
  /// Keeps the first object given a path.
  void Add(std::string_view path, Object* object) {
    const size_t hash = std::hash<std::string_view>{}(path);
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      Slot& s = slots_[i];
      if (!s.object) {
        s = {path, object, hash};
        return;
      }
      if (s.hash == hash && s.path == path) return;
    }
  }
  Object* Find(std::string_view path) const {
    const size_t hash = std::hash<std::string_view>{}(path);
    for (size_t i = hash & mask_;; i = (i + 1) & mask_) {
      const Slot& s = slots_[i];
      if (!s.object) return nullptr;
      if (s.hash == hash && s.path == path) return s.object;
    }
  }

 private:
  struct Slot {
    std::string_view path;
    Object* object = nullptr;
    size_t hash = 0;
  };
  std::vector<Slot> slots_;  // at most half full, so every probe ends at an empty slot
  size_t mask_ = 0;
};

class LinkResolver final : public reflect::Resolver {
 public:
  LinkResolver(Builder& builder, Object* holder, int scope)
      : builder_(builder), holder_(holder), scope_(scope) {}
  Object* ResolveObject(std::string_view path, std::string& error) const override;
  Identity* ResolveAsset(std::string_view kind, std::string_view name, std::string& error) const override;
  mutable bool linked = false;  // the field asked for a link: its problem depends on where it is placed
  bool direct = false;          // the value is an expanded list: "//<n>:" links are the builder's own

 private:
  Builder& builder_;
  Object* holder_;
  int scope_;
};

class Builder {
 public:
  Builder(World& world, const Tree& tree) : world_(world), tree_(tree) {}

  std::vector<SceneError> Run(bool activate, const std::vector<SceneError>& earlier) {
    errors_ = earlier;
    errors_.insert(errors_.end(), tree_.errors.begin(), tree_.errors.end());
    for (const NodeSpec& r : tree_.roots) CheckTags(r);
    objects_.assign(tree_.nodeCount, nullptr);
    firstComponent_.assign(tree_.nodeCount, 0);
    byPath_.Reserve(tree_.nodeCount);

    world_.BeginBatch();
    for (const NodeSpec& r : tree_.roots) Create(r, nullptr, {});
    for (const NodeSpec& r : tree_.roots) AssignFields(r);
    for (const NodeSpec& r : tree_.roots) CheckLoaded(r);
    Deduplicate(errors_);
    if (!errors_.empty() || !activate)
      for (Object* r : roots_) r->SetActive(false);  // nothing of it awakes
    if (!errors_.empty())
      for (Object* r : roots_) world_.Destroy(r);
    world_.EndBatch();
    return std::move(errors_);
  }

  Object* Resolve(std::string_view path, Object* holder, int scope, bool direct, std::string& error) const {
    if (path.empty()) {
      error = "dangling link: the path is empty (write null for no link)";
      return nullptr;
    }
    if (direct && path.starts_with(kDirectPrefix)) {
      size_t n = 0, at = kDirectPrefix.size();
      while (at < path.size() && path[at] >= '0' && path[at] <= '9') n = n * 10 + (path[at++] - '0');
      if (at > kDirectPrefix.size() && at < path.size() && path[at] == ':' && n < direct_.size())
        return direct_[n];
      error = "dangling link: no object at \"" + std::string(path) + "\"";
      return nullptr;
    }
    if (path[0] == '#') {
      const size_t slash = path.find('/');
      const std::string id(
          path.substr(1, slash == std::string_view::npos ? std::string_view::npos : slash - 1));
      Object* found = nullptr;
      for (int s = scope; s >= 0 && !found; s = tree_.scopeParents[s]) {
        auto it = tree_.ids[s].find(id);
        if (it != tree_.ids[s].end()) found = objects_[it->second];
      }
      if (!found) {
        error = "dangling link: no object with id \"" + id + "\"";
        return nullptr;
      }
      if (slash == std::string_view::npos) return found;
      return Walk(found, path.substr(slash + 1), path, error);
    }
    if (path == "." || path == ".." || path.starts_with("./") || path.starts_with("../"))
      return Walk(holder, path, path, error);
    if (path[0] == '/') path.remove_prefix(1);
    Object* found = byPath_.Find(path);
    if (!found) error = "dangling link: no object at \"" + std::string(path) + "\" in this scene";
    return found;
  }

  Identity* ResolveAsset(std::string_view kind, std::string_view name, std::string& error) const {
    return Assets::Of(world_).Resolve(kind, name, error);
  }

 private:
  void Error(const Source& src, std::string reason, const NodeSpec* placed = nullptr) {
    if (placed && placed->placedAt && src.file != tree_.file) reason += " (in " + *placed->placedAt + ")";
    errors_.push_back({src.file ? *src.file : std::string(), src.Pointer(), std::move(reason)});
  }

  void CheckTags(const NodeSpec& n) {
    if (!world_.IsTagDeclared(n.tag))
      Error(n.tagSrc.file ? n.tagSrc : n.src, "unknown tag \"" + n.tag + "\" (declare it in tags.json)");
    for (const NodeSpec& c : n.children) CheckTags(c);
  }

  void Create(const NodeSpec& n, Object* parent, std::string_view parentPath) {
    Object& o = world_.CreateObject(n.name, parent);
    objects_[n.serial] = &o;
    if (!parent) roots_.push_back(&o);
    if (n.tag != o.tag() && world_.IsTagDeclared(n.tag)) o.SetTag(n.tag);
    o.SetStatic(n.isStatic);
    o.SetLocalPosition(n.position);
    o.SetLocalEulerAngles(n.euler);
    o.SetLocalScale(n.scale);
    if (!n.active) o.SetActive(false);
    firstComponent_[n.serial] = components_.size();
    for (const ComponentDecl& c : n.components) {
      Component* component = o.AddComponent(*c.cls);
      if (component && !c.enabled) component->SetEnabled(false);
      components_.push_back(component);
    }
    const std::string_view path = KeepPath(parentPath, n.name);
    for (const NodeSpec& child : n.children) Create(child, &o, path);
    byPath_.Add(path, &o);  // the first object of a path wins, as in pre-order
  }

  void AssignFields(const NodeSpec& n) {
    Object* holder = objects_[n.serial];
    for (size_t k = 0; k < n.components.size(); ++k) {
      Component* target = components_[firstComponent_[n.serial] + k];
      if (!target) continue;
      for (const FieldSpec& f : n.components[k].fields) {
        LinkResolver resolver(*this, holder, f.scope);
        const reflect::Value* value = f.value;
        reflect::Value expanded;
        if (HasHelpers(*f.value)) {
          std::string error;
          if (!Expand(*f.value, expanded, resolver, error)) {
            Error(f.src, error, &n);
            failed_.insert(target);
            continue;
          }
          value = &expanded;
          resolver.direct = true;
        }
        if (auto e = f.field->Assign(*target, *value, resolver)) {
          Error(f.src, *e, resolver.linked ? &n : nullptr);
          failed_.insert(target);
        }
      }
    }
    for (const NodeSpec& c : n.children) AssignFields(c);
  }

  void CheckLoaded(const NodeSpec& n) {
    for (size_t k = 0; k < n.components.size(); ++k) {
      // A component whose fields did not take has had its problem told already.
      const Component* made = components_[firstComponent_[n.serial] + k];
      const auto* checked = dynamic_cast<const LoadChecked*>(made);
      if (!checked || failed_.count(made)) continue;
      std::vector<LoadChecked::Problem> problems;
      checked->CheckLoaded(world_, problems);
      const ComponentDecl& decl = n.components[k];
      for (auto& p : problems) {
        // At the field where it was set, else where it would be.
        Source at = decl.src;
        if (const reflect::FieldInfo* named = decl.cls->FindField(p.field)) {
          at = decl.src.Leaf(named->Name());
          for (const FieldSpec& f : decl.fields)
            if (f.field == named) at = f.src;
        }
        Error(at, p.reason, &n);
      }
    }
    for (const NodeSpec& c : n.children) CheckLoaded(c);
  }

  // {"childrenOf": path} in a link list stands for every child of that object, in order.
  static bool IsChildrenOf(const reflect::Value& v) {
    return v.IsMap() && v.AsMap().size() == 1 && v.Find("childrenOf");
  }
  static bool HasHelpers(const reflect::Value& v) {
    if (IsChildrenOf(v)) return true;
    if (v.IsArray())
      for (const auto& e : v.AsArray())
        if (IsChildrenOf(e)) return true;
    return false;
  }
  bool Expand(const reflect::Value& v, reflect::Value& out, LinkResolver& resolver, std::string& error) {
    reflect::Value::Array items;
    auto add = [&](const reflect::Value& e) {
      if (!IsChildrenOf(e)) {
        if (e.IsString() && e.AsString().starts_with(kDirectPrefix)) {
          error = "dangling link: no object at \"" + e.AsString() + "\"";
          return false;
        }
        items.push_back(e);
        return true;
      }
      const reflect::Value& path = *e.Find("childrenOf");
      if (!path.IsString()) {
        error = "childrenOf takes the path of an object, found " + path.Describe();
        return false;
      }
      Object* parent = resolver.ResolveObject(path.AsString(), error);
      if (!parent) return false;
      for (Object* child : parent->children()) {
        direct_.push_back(child);
        reflect::Value link;
        link.data = std::string(kDirectPrefix) + std::to_string(direct_.size() - 1) + ":" + child->Path();
        items.push_back(std::move(link));
      }
      return true;
    };
    if (v.IsArray()) {
      for (const auto& e : v.AsArray())
        if (!add(e)) return false;
    } else if (!add(v)) {
      return false;
    }
    out.data = std::move(items);
    return true;
  }

  Object* Walk(Object* from, std::string_view rest, std::string_view whole, std::string& error) const {
    Object* at = from;
    while (!rest.empty()) {
      const size_t slash = rest.find('/');
      const std::string_view part = rest.substr(0, slash);
      rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
      if (part == ".") continue;
      if (part == "..") {
        if (!at->parent()) {
          error = "dangling link: \"" + std::string(whole) + "\" goes above the root '" + at->name() + "'";
          return nullptr;
        }
        at = at->parent();
        continue;
      }
      Object* next = part.empty() ? nullptr : at->FindChild(part);
      if (!next) {
        error = "dangling link: no object at \"" + std::string(whole) + "\" (from '" + from->Path() + "')";
        return nullptr;
      }
      at = next;
    }
    return at;
  }

  World& world_;
  const Tree& tree_;
  std::vector<SceneError> errors_;
  std::vector<Object*> objects_;        // by node serial
  std::vector<Component*> components_;  // every node's in serial order, each node's in decl order
  std::vector<size_t> firstComponent_;  // by node serial: where its components start
  std::vector<Object*> roots_;
  // "parent/name" written after the parent's path into blocks that never move: a heap block
  // per object's path cost more than making the object.
  std::string_view KeepPath(std::string_view parentPath, std::string_view name) {
    const size_t size = parentPath.empty() ? name.size() : parentPath.size() + 1 + name.size();
    if (pathBlocks_.empty() || pathUsed_ + size > pathBlockSize_) {
      pathBlockSize_ = std::max<size_t>(64 * 1024, size);
      pathBlocks_.push_back(std::make_unique<char[]>(pathBlockSize_));
      pathUsed_ = 0;
    }
    char* at = pathBlocks_.back().get() + pathUsed_;
    char* end = at;
    if (!parentPath.empty()) {
      end = std::copy(parentPath.begin(), parentPath.end(), end);
      *end++ = '/';
    }
    std::copy(name.begin(), name.end(), end);
    pathUsed_ += size;
    return {at, size};
  }
  std::vector<std::unique_ptr<char[]>> pathBlocks_;
  size_t pathUsed_ = 0, pathBlockSize_ = 0;
  PathTable byPath_;  // keys in pathBlocks_
  std::vector<Object*> direct_;
  std::unordered_set<const Component*> failed_;
};

Object* LinkResolver::ResolveObject(std::string_view path, std::string& error) const {
  linked = true;
  return builder_.Resolve(path, holder_, scope_, direct, error);
}

Identity* LinkResolver::ResolveAsset(std::string_view kind, std::string_view name, std::string& error) const {
  return builder_.ResolveAsset(kind, name, error);
}

}  // namespace

std::vector<SceneError> BuildTree(World& world, const Tree& tree, bool activate,
                                  const std::vector<SceneError>& earlier) {
  if (tree.capped) {
    // Refused for its size: building it would spend the time and memory the cap is there to save.
    std::vector<SceneError> errors = earlier;
    errors.insert(errors.end(), tree.errors.begin(), tree.errors.end());
    Deduplicate(errors);
    return errors;
  }
  return Builder(world, tree).Run(activate, earlier);
}

}  // namespace bw::scenes::detail
