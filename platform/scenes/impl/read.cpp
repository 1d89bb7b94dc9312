// Reading content files: JSON to NodeSpec trees, prefabs placed, repeats expanded.
#include <algorithm>
#include <cctype>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/scenes/impl/content.h"

namespace bw::scenes::detail {
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// A repeat past this many objects is refused: it is a typing mistake, not a level.
constexpr double kMaxRepeatObjects = 1000000;

bool ReadFile(const fs::path& file, std::string& out) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) return false;
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

// Comments (// and /* */) are allowed: designers annotate levels.
bool ParseJson(const std::string& text, const std::string& file, json& out, std::vector<SceneError>& errors) {
  try {
    out = json::parse(text, nullptr, true, true);
    return true;
  } catch (const json::parse_error& e) {
    // nlohmann words it "[json.exception.parse_error.101] parse error at line 3, column 7: ...".
    std::string what = e.what();
    const size_t at = what.find("at line");
    errors.push_back(
        {file, "", at == std::string::npos ? "bad JSON: " + what : "bad JSON " + what.substr(at)});
    return false;
  }
}

std::string Describe(const json& j) {
  switch (j.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return j.get<bool>() ? "true" : "false";
    case json::value_t::string:
      return "\"" + j.get<std::string>() + "\"";
    case json::value_t::array:
      return "an array";
    case json::value_t::object:
      return "an object";
    default:
      return j.dump();
  }
}

reflect::Value ToValue(const json& j) {
  reflect::Value v;
  switch (j.type()) {
    case json::value_t::boolean:
      v.data = j.get<bool>();
      break;
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
    case json::value_t::number_float:
      v.data = j.get<double>();
      break;
    case json::value_t::string:
      v.data = j.get<std::string>();
      break;
    case json::value_t::array: {
      reflect::Value::Array a;
      a.reserve(j.size());
      for (const json& e : j) a.push_back(ToValue(e));
      v.data = std::move(a);
      break;
    }
    case json::value_t::object: {
      reflect::Value::Map m;
      m.reserve(j.size());
      for (auto it = j.begin(); it != j.end(); ++it) m.emplace_back(it.key(), ToValue(it.value()));
      v.data = std::move(m);
      break;
    }
    default:
      break;
  }
  return v;
}

size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                        std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

// " (did you mean \"speed\"?)" for a near miss, else "".
std::string Suggest(std::string_view word, const std::vector<std::string>& candidates) {
  const std::string* best = nullptr;
  size_t bestDistance = std::max<size_t>(2, word.size() / 2) + 1;
  for (const std::string& c : candidates) {
    const size_t d = EditDistance(word, c);
    if (d < bestDistance) {
      bestDistance = d;
      best = &c;
    }
  }
  return best ? " (did you mean \"" + *best + "\"?)" : "";
}

std::vector<std::string> ClassNames() {
  std::vector<std::string> out;
  for (const reflect::ClassInfo* c : reflect::AllClasses()) out.push_back(c->name);
  return out;
}

std::vector<std::string> FieldNames(const reflect::ClassInfo& cls) {
  std::vector<std::string> out;
  for (auto& f : cls.fields) out.push_back(f->Name());
  return out;
}

std::string Join(const std::vector<std::string>& items, std::string_view sep) {
  std::string out;
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += sep;
    out += items[i];
  }
  return out;
}

std::string Substitute(std::string text, const std::string& index) {
  for (size_t at = text.find("{i}"); at != std::string::npos; at = text.find("{i}", at + index.size()))
    text.replace(at, 3, index);
  return text;
}

void SubstituteValue(reflect::Value& v, const std::string& index) {
  if (v.IsString()) {
    if (v.AsString().find("{i}") != std::string::npos) v.data = Substitute(v.AsString(), index);
  } else if (v.IsArray()) {
    for (auto& e : std::get<reflect::Value::Array>(v.data)) SubstituteValue(e, index);
  } else if (v.IsMap()) {
    for (auto& [k, e] : std::get<reflect::Value::Map>(v.data)) SubstituteValue(e, index);
  }
}

// Every scope index in [begin, end) moves by `shift`; those outside stay.
void ShiftScopes(NodeSpec& n, int begin, int end, int shift) {
  auto move = [&](int& s) {
    if (s >= begin && s < end) s += shift;
  };
  move(n.idScope);
  for (auto& c : n.components)
    for (auto& f : c.fields) move(f.scope);
  for (auto& child : n.children) ShiftScopes(child, begin, end, shift);
}

size_t CountNodes(const NodeSpec& n) {
  size_t count = 1;
  for (auto& c : n.children) count += CountNodes(c);
  return count;
}

bool ValidName(std::string_view name) { return !name.empty() && name.find('/') == std::string_view::npos; }

constexpr const char* kObjectKeys[] = {"name",       "id",       "tag",    "active", "static",    "transform",
                                       "components", "children", "prefab", "fields", "overrides", "repeat"};
constexpr const char* kOverrideKeys[] = {"name",      "id",         "tag",      "active", "static",
                                         "transform", "components", "children", "fields"};

class Reader {
 public:
  Reader(Content& content, Tree& tree, std::vector<std::string>& stack)
      : content_(content), tree_(tree), stack_(stack) {}

  // Appends the object written at `src` to `out`: one node, or one per repeat.
  void ReadObject(const json& j, const Source& src, int scope, std::vector<NodeSpec>& out, bool mayRepeat) {
    if (!j.is_object()) {
      Error(src, "expected an object, found " + Describe(j));
      return;
    }
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::find(std::begin(kObjectKeys), std::end(kObjectKeys), it.key()) == std::end(kObjectKeys))
        Error(At(src, it.key()), "unknown key \"" + it.key() + "\"" +
                                     Suggest(it.key(), {std::begin(kObjectKeys), std::end(kObjectKeys)}) +
                                     "; an object takes " +
                                     Join({std::begin(kObjectKeys), std::end(kObjectKeys)}, ", "));

    const int scopeBegin = static_cast<int>(tree_.scopeParents.size());
    NodeSpec node;
    node.src = src;
    node.idScope = scope;
    bool placed = false;
    if (auto p = j.find("prefab"); p != j.end()) {
      if (!p->is_string())
        Error(At(src, "prefab"), "expected the name of a prefab, found " + Describe(*p));
      else
        placed = Place(p->get<std::string>(), src, scope, node);
      if (!placed)
        node.name = p->is_string() ? p->get<std::string>() : "Prefab";  // stands in, so paths still find it
    } else if (!j.contains("name")) {
      Error(src, "an object needs a \"name\"");
      node.name = "Object";
    }
    ApplyProperties(node, j, src, scope, false);

    auto r = j.find("repeat");
    if (r == j.end()) {
      out.push_back(std::move(node));
      return;
    }
    if (!mayRepeat) {
      Error(At(src, "repeat"), "the root of a prefab cannot repeat; repeat where the prefab is placed");
      out.push_back(std::move(node));
      return;
    }
    Repeat(std::move(node), *r, At(src, "repeat"), scopeBegin, out);
  }

  // The top of a scene file: {"objects": [...]}.
  void ReadScene(const json& doc, const std::string* file) {
    const Source top{file, ""};
    if (!doc.is_object()) {
      Error(top, "a scene file holds an object {\"objects\": [...]}, found " + Describe(doc));
      return;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
      if (it.key() != "objects")
        Error(At(top, it.key()), "unknown key \"" + it.key() + "\"; a scene file takes objects");
    auto objects = doc.find("objects");
    if (objects == doc.end()) {
      Error(top, "a scene file needs \"objects\"");
      return;
    }
    if (!objects->is_array()) {
      Error(At(top, "objects"), "expected an array of objects, found " + Describe(*objects));
      return;
    }
    const Source list = At(top, "objects");
    for (size_t i = 0; i < objects->size(); ++i) ReadObject((*objects)[i], At(list, i), 0, tree_.roots, true);
  }

 private:
  void Error(const Source& src, std::string reason) {
    tree_.errors.push_back({*src.file, src.pointer, std::move(reason)});
  }
  static Source At(const Source& s, std::string_view key) {
    return {s.file, s.pointer + "/" + PointerSegment(key)};
  }
  static Source At(const Source& s, size_t index) {
    return {s.file, s.pointer + "/" + std::to_string(index)};
  }

  bool String(const json& j, const Source& src, std::string& out) {
    if (!j.is_string()) {
      Error(src, "expected a text, found " + Describe(j));
      return false;
    }
    out = j.get<std::string>();
    return true;
  }
  bool Bool(const json& j, const Source& src, bool& out) {
    if (!j.is_boolean()) {
      Error(src, "expected true or false, found " + Describe(j));
      return false;
    }
    out = j.get<bool>();
    return true;
  }
  bool Vec3(const json& j, const Source& src, glm::vec3& out, bool numberMeansUniform) {
    if (numberMeansUniform && j.is_number()) {
      out = glm::vec3(j.get<float>());
      return true;
    }
    if (auto e = reflect::AssignFloats(&out[0], 3, ToValue(j))) {
      Error(src, *e);
      return false;
    }
    return true;
  }

  // The keys an object entry and an override share. Order matters: fields may address
  // components added here, overrides may reach children added here.
  void ApplyProperties(NodeSpec& node, const json& j, const Source& src, int scope, bool isOverride) {
    if (auto it = j.find("name"); it != j.end()) {
      std::string name;
      if (String(*it, At(src, "name"), name)) {
        if (!ValidName(name))
          Error(At(src, "name"), name.empty() ? "a name cannot be empty" : "a name cannot contain \"/\"");
        else
          node.name = std::move(name);
      }
    }
    if (auto it = j.find("id"); it != j.end()) {
      std::string id;
      if (String(*it, At(src, "id"), id)) {
        if (id.empty() || id.find('/') != std::string::npos || id.find('#') != std::string::npos) {
          Error(At(src, "id"), "an id is a non-empty text without \"/\" or \"#\"");
        } else {
          node.id = std::move(id);
          node.idScope = scope;
          node.idSrc = At(src, "id");
        }
      }
    }
    if (auto it = j.find("tag"); it != j.end()) {
      std::string tag;
      if (String(*it, At(src, "tag"), tag)) {
        node.tag = std::move(tag);
        node.tagSrc = At(src, "tag");
      }
    }
    if (auto it = j.find("active"); it != j.end()) Bool(*it, At(src, "active"), node.active);
    if (auto it = j.find("static"); it != j.end()) Bool(*it, At(src, "static"), node.isStatic);
    if (auto it = j.find("transform"); it != j.end()) ReadTransform(node, *it, At(src, "transform"));
    if (auto it = j.find("components"); it != j.end()) {
      const Source at = At(src, "components");
      if (!it->is_array()) {
        Error(at, "expected an array of components, found " + Describe(*it));
      } else {
        for (size_t i = 0; i < it->size(); ++i) ReadComponent((*it)[i], At(at, i), scope, node.components);
      }
    }
    if (auto it = j.find("children"); it != j.end()) {
      const Source at = At(src, "children");
      if (!it->is_array()) {
        Error(at, "expected an array of objects, found " + Describe(*it));
      } else {
        for (size_t i = 0; i < it->size(); ++i) ReadObject((*it)[i], At(at, i), scope, node.children, true);
      }
    }
    if (auto it = j.find("fields"); it != j.end()) ReadFieldOverrides(node, *it, At(src, "fields"), scope);
    if (!isOverride)
      if (auto it = j.find("overrides"); it != j.end()) ReadOverrides(node, *it, At(src, "overrides"), scope);
  }

  void ReadTransform(NodeSpec& node, const json& j, const Source& src) {
    if (!j.is_object()) {
      Error(src, "expected {\"position\", \"rotation\", \"scale\"}, found " + Describe(j));
      return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      const Source at = At(src, it.key());
      if (it.key() == "position")
        Vec3(it.value(), at, node.position, false);
      else if (it.key() == "rotation")
        Vec3(it.value(), at, node.euler, false);
      else if (it.key() == "scale")
        Vec3(it.value(), at, node.scale, true);
      else
        Error(at, "unknown key \"" + it.key() +
                      "\"; a transform takes position, rotation (Euler degrees), scale");
    }
  }

  void ReadComponent(const json& j, const Source& src, int scope, std::vector<ComponentSpec>& out) {
    if (!j.is_object()) {
      Error(src, "expected a component {\"class\": ...}, found " + Describe(j));
      return;
    }
    auto cls = j.find("class");
    if (cls == j.end()) {
      Error(src, "a component needs a \"class\"");
      return;
    }
    std::string className;
    if (!String(*cls, At(src, "class"), className)) return;
    const reflect::ClassInfo* info = reflect::FindClass(className);
    if (!info) {
      Error(At(src, "class"), "unknown class \"" + className + "\"" + Suggest(className, ClassNames()));
      return;
    }
    if (!info->create) {
      Error(At(src, "class"), "class " + className + " cannot be placed in a scene (abstract)");
      return;
    }
    ComponentSpec c;
    c.cls = info;
    c.src = src;
    for (auto it = j.begin(); it != j.end(); ++it) {
      if (it.key() == "class") continue;
      if (it.key() == "enabled")
        Bool(it.value(), At(src, "enabled"), c.enabled);
      else
        SetField(c, it.key(), it.value(), At(src, it.key()), scope);
    }
    out.push_back(std::move(c));
  }

  void SetField(ComponentSpec& c, const std::string& name, const json& value, const Source& src, int scope) {
    const reflect::FieldInfo* field = c.cls->FindField(name);
    if (!field) {
      const std::vector<std::string> names = FieldNames(*c.cls);
      std::string hint = Suggest(name, names);
      if (hint.empty())
        hint = names.empty()        ? " (it has none)"
               : names.size() <= 16 ? " (its fields: " + Join(names, ", ") + ")"
                                    : "";
      Error(src, "unknown field \"" + name + "\" of " + c.cls->name + hint);
      return;
    }
    for (FieldSpec& f : c.fields)
      if (f.field == field) {
        f.value = ToValue(value);
        f.src = src;
        f.scope = scope;
        return;
      }
    c.fields.push_back({field, ToValue(value), src, scope});
  }

  // "fields": {"Trailer": {"speed": 3, "enabled": false}} sets fields of the first component
  // of each class on the object.
  void ReadFieldOverrides(NodeSpec& node, const json& j, const Source& src, int scope) {
    if (!j.is_object()) {
      Error(src, "expected {\"ClassName\": {\"field\": value}}, found " + Describe(j));
      return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      const Source at = At(src, it.key());
      ComponentSpec* target = nullptr;
      for (ComponentSpec& c : node.components)
        if (c.cls->name == it.key()) {
          target = &c;
          break;
        }
      if (!target) {
        std::string reason = "\"" + node.name + "\" has no " + it.key() + " component to set fields of";
        if (!reflect::FindClass(it.key()))
          reason += " (unknown class" + Suggest(it.key(), ClassNames()) + ")";
        Error(at, reason);
        continue;
      }
      if (!it.value().is_object()) {
        Error(at, "expected {\"field\": value}, found " + Describe(it.value()));
        continue;
      }
      for (auto f = it.value().begin(); f != it.value().end(); ++f) {
        if (f.key() == "enabled")
          Bool(f.value(), At(at, "enabled"), target->enabled);
        else
          SetField(*target, f.key(), f.value(), At(at, f.key()), scope);
      }
    }
  }

  // "overrides": {"Cab/Driver": {...}} changes objects inside a placed prefab by path.
  void ReadOverrides(NodeSpec& node, const json& j, const Source& src, int scope) {
    if (!j.is_object()) {
      Error(src, "expected {\"child/path\": {...}}, found " + Describe(j));
      return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      const Source at = At(src, it.key());
      NodeSpec* target = FindChild(node, it.key());
      if (!target) {
        Error(at, "no object \"" + it.key() + "\" under \"" + node.name + "\" to override");
        continue;
      }
      if (!it.value().is_object()) {
        Error(at, "expected an object of changes, found " + Describe(it.value()));
        continue;
      }
      for (auto k = it.value().begin(); k != it.value().end(); ++k)
        if (std::find(std::begin(kOverrideKeys), std::end(kOverrideKeys), k.key()) == std::end(kOverrideKeys))
          Error(At(at, k.key()), "unknown key \"" + k.key() + "\"; an override takes " +
                                     Join({std::begin(kOverrideKeys), std::end(kOverrideKeys)}, ", "));
      ApplyProperties(*target, it.value(), at, scope, true);
    }
  }

  static NodeSpec* FindChild(NodeSpec& from, std::string_view path) {
    NodeSpec* at = &from;
    while (!path.empty() && at) {
      const size_t slash = path.find('/');
      const std::string_view part = path.substr(0, slash);
      path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
      if (part.empty() || part == ".") continue;
      NodeSpec* next = nullptr;
      for (NodeSpec& c : at->children)
        if (c.name == part) {
          next = &c;
          break;
        }
      at = next;
    }
    return at;
  }

  // Copies the prefab's tree into `node`, opening fresh scopes for its ids.
  bool Place(const std::string& name, const Source& objectSrc, int scope, NodeSpec& node) {
    const Source at = At(objectSrc, "prefab");
    Content::PrefabLookup found = content_.Prefab(name, stack_);
    switch (found.status) {
      case Content::PrefabStatus::Missing:
        Error(at, "missing prefab \"" + name + "\": no file " + found.detail);
        return false;
      case Content::PrefabStatus::BadName:
        Error(at, "bad prefab name \"" + name + "\": " + found.detail);
        return false;
      case Content::PrefabStatus::Cycle:
        Error(at, "cycle in prefabs: " + found.detail);
        return false;
      case Content::PrefabStatus::Ok:
        break;
    }
    const Tree& prefab = *found.tree;
    tree_.errors.insert(tree_.errors.end(), prefab.errors.begin(), prefab.errors.end());
    tree_.prefabs.insert(name);
    tree_.prefabs.insert(prefab.prefabs.begin(), prefab.prefabs.end());
    if (prefab.roots.empty()) return false;

    const int base = static_cast<int>(tree_.scopeParents.size());
    for (int parent : prefab.scopeParents) tree_.scopeParents.push_back(parent < 0 ? scope : base + parent);
    node = prefab.roots.front();
    ShiftScopes(node, 0, static_cast<int>(prefab.scopeParents.size()), base);
    auto here =
        std::make_shared<const std::string>("prefab \"" + name + "\" placed at " + *objectSrc.file + " " +
                                            (objectSrc.pointer.empty() ? "/" : objectSrc.pointer));
    std::map<const std::string*, std::shared_ptr<const std::string>> nested;
    MarkPlaced(node, here, nested);
    node.src = objectSrc;
    return true;
  }

  static void MarkPlaced(NodeSpec& n, const std::shared_ptr<const std::string>& here,
                         std::map<const std::string*, std::shared_ptr<const std::string>>& nested) {
    if (!n.placedAt) {
      n.placedAt = here;
    } else {
      auto& chained = nested[n.placedAt.get()];
      if (!chained) chained = std::make_shared<const std::string>(*n.placedAt + ", in " + *here);
      n.placedAt = chained;
    }
    for (auto& c : n.children) MarkPlaced(c, here, nested);
  }

  // {"repeat": {"count": 12, "offset": [0.3, 0, 0], "name": "Brick_{i}", "start": 0}}
  void Repeat(NodeSpec node, const json& r, const Source& src, int scopeBegin, std::vector<NodeSpec>& out) {
    if (!r.is_object()) {
      Error(src,
            "bad repeat: expected {\"count\": n, \"offset\": [x, y, z], \"name\": \"Name_{i}\"}, found " +
                Describe(r));
      out.push_back(std::move(node));
      return;
    }
    bool ok = true;
    long long count = -1, start = 0;
    glm::vec3 offset{0.0f};
    std::string pattern = node.name;
    auto wholeNumber = [&](const json& v, const Source& at, long long& into) {
      if (!v.is_number() || v.get<double>() != static_cast<double>(static_cast<long long>(v.get<double>()))) {
        Error(at, "bad repeat: expected a whole number, found " + Describe(v));
        return false;
      }
      into = static_cast<long long>(v.get<double>());
      return true;
    };
    for (auto it = r.begin(); it != r.end(); ++it) {
      const Source at = At(src, it.key());
      if (it.key() == "count") {
        ok &= wholeNumber(it.value(), at, count);
      } else if (it.key() == "start") {
        ok &= wholeNumber(it.value(), at, start);
      } else if (it.key() == "offset") {
        if (auto e = reflect::AssignFloats(&offset[0], 3, ToValue(it.value()))) {
          Error(at, "bad repeat: " + *e);
          ok = false;
        }
      } else if (it.key() == "name") {
        if (!it.value().is_string()) {
          Error(at, "bad repeat: expected a name such as \"Brick_{i}\", found " + Describe(it.value()));
          ok = false;
        } else {
          pattern = it.value().get<std::string>();
        }
      } else {
        Error(at, "bad repeat: unknown key \"" + it.key() + "\"; a repeat takes count, offset, name, start");
        ok = false;
      }
    }
    if (ok && !r.contains("count")) {
      Error(src, "bad repeat: it needs a \"count\"");
      ok = false;
    }
    if (ok && count < 0) {
      Error(At(src, "count"), "bad repeat: the count cannot be negative");
      ok = false;
    }
    if (ok && static_cast<double>(count) * static_cast<double>(CountNodes(node)) > kMaxRepeatObjects) {
      Error(At(src, "count"), "bad repeat: " + std::to_string(count) + " copies would make more than " +
                                  std::to_string(static_cast<long long>(kMaxRepeatObjects)) + " objects");
      ok = false;
    }
    if (ok && !ValidName(Substitute(pattern, "0"))) {
      Error(At(src, "name"), "bad repeat: a name cannot be empty or contain \"/\"");
      ok = false;
    }
    if (!ok) {
      out.push_back(std::move(node));
      return;
    }
    // Copy k > 0 gets fresh copies of the scopes opened inside the object (placed prefabs),
    // so the ids inside each copy stay its own.
    const int scopeEnd = static_cast<int>(tree_.scopeParents.size());
    const glm::vec3 origin = node.position;
    for (long long k = 0; k < count; ++k) {
      NodeSpec copy = k + 1 == count ? std::move(node) : node;
      if (k > 0) {
        const int base = static_cast<int>(tree_.scopeParents.size());
        for (int s = scopeBegin; s < scopeEnd; ++s) {
          const int parent = tree_.scopeParents[s];
          tree_.scopeParents.push_back(parent >= scopeBegin && parent < scopeEnd ? parent - scopeBegin + base
                                                                                 : parent);
        }
        ShiftScopes(copy, scopeBegin, scopeEnd, base - scopeBegin);
      }
      const std::string index = std::to_string(start + k);
      copy.name = Substitute(pattern, index);
      copy.position = origin + static_cast<float>(k) * offset;
      SubstituteIndex(copy, index);
      out.push_back(std::move(copy));
    }
  }

  // "{i}" in the ids and texts of a copy becomes its index.
  static void SubstituteIndex(NodeSpec& n, const std::string& index) {
    if (n.id.find("{i}") != std::string::npos) n.id = Substitute(n.id, index);
    for (auto& c : n.components)
      for (auto& f : c.fields) SubstituteValue(f.value, index);
    for (auto& child : n.children) SubstituteIndex(child, index);
  }

  Content& content_;
  Tree& tree_;
  std::vector<std::string>& stack_;
};

void Number(NodeSpec& n, Tree& tree) {
  n.serial = static_cast<int>(tree.nodeCount++);
  if (!n.id.empty()) {
    auto [it, fresh] = tree.ids[n.idScope].emplace(n.id, n.serial);
    if (!fresh) tree.errors.push_back({*n.idSrc.file, n.idSrc.pointer, "duplicate id \"" + n.id + "\""});
  }
  for (auto& c : n.children) Number(c, tree);
}

// Serial numbers in pre-order and the id tables; a repeated id is a problem.
void Finish(Tree& tree) {
  tree.nodeCount = 0;
  tree.ids.assign(tree.scopeParents.size(), {});
  for (auto& r : tree.roots) Number(r, tree);
}

}  // namespace

std::string PointerSegment(std::string_view key) {
  std::string out;
  out.reserve(key.size());
  for (char c : key) {
    if (c == '~')
      out += "~0";
    else if (c == '/')
      out += "~1";
    else
      out += c;
  }
  return out;
}

void Deduplicate(std::vector<SceneError>& errors) {
  std::set<std::string> seen;
  std::erase_if(errors, [&](const SceneError& e) { return !seen.insert(e.Text()).second; });
}

// ---- Content ------------------------------------------------------------------------------

Content::Content(fs::path dir) : dir_(std::move(dir)) {}
Content::~Content() = default;

const std::string* Content::FileName(const fs::path& file) {
  return &*fileNames_.insert(file.generic_string()).first;
}

fs::path Content::SceneFile(const std::string& sceneName) const {
  return dir_ / "scenes" / (sceneName + ".json");
}
fs::path Content::PrefabFile(const std::string& prefabName) const {
  return dir_ / "prefabs" / (prefabName + ".json");
}

bool Content::ReadSceneList(std::vector<SceneError>& errors) {
  const size_t before = errors.size();
  sceneNames_.clear();

  // The scene list: {"scenes": ["Consent", "Splash", "MainMenu", "LoadingScene", "GamePlay"]}
  const fs::path listFile = IndexFile();
  const std::string& list = *FileName(listFile);
  std::string text;
  json doc;
  if (!ReadFile(listFile, text)) {
    errors.push_back({list, "", "missing scene list: cannot read the file"});
  } else if (ParseJson(text, list, doc, errors)) {
    auto scenes = doc.is_object() ? doc.find("scenes") : doc.end();
    if (!doc.is_object() || scenes == doc.end() || !scenes->is_array()) {
      errors.push_back({list, "", "expected {\"scenes\": [\"SceneName\", ...]}"});
    } else {
      for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "scenes")
          errors.push_back({list, "/" + PointerSegment(it.key()), "unknown key \"" + it.key() + "\""});
      for (size_t i = 0; i < scenes->size(); ++i) {
        const json& e = (*scenes)[i];
        const std::string where = "/scenes/" + std::to_string(i);
        if (!e.is_string() || !ValidName(e.get<std::string>())) {
          errors.push_back({list, where, "expected a scene name, found " + Describe(e)});
          continue;
        }
        const std::string name = e.get<std::string>();
        if (std::find(sceneNames_.begin(), sceneNames_.end(), name) != sceneNames_.end()) {
          errors.push_back({list, where, "scene \"" + name + "\" is listed twice"});
          continue;
        }
        if (!fs::exists(SceneFile(name)))
          errors.push_back({list, where, "no scene file " + SceneFile(name).generic_string()});
        sceneNames_.push_back(name);
      }
    }
  }
  return errors.size() == before;
}

bool Content::ReadTags(std::vector<SceneError>& errors) {
  const size_t before = errors.size();
  tags_.clear();
  std::string text;
  json doc;
  // The declared tags (optional file): {"tags": ["PickAble", "Destination", ...]}
  const fs::path tagFile = dir_ / "tags.json";
  if (fs::exists(tagFile)) {
    const std::string& tags = *FileName(tagFile);
    if (!ReadFile(tagFile, text)) {
      errors.push_back({tags, "", "cannot read the file"});
    } else if (ParseJson(text, tags, doc, errors)) {
      auto list = doc.is_object() ? doc.find("tags") : doc.end();
      if (!doc.is_object() || list == doc.end() || !list->is_array()) {
        errors.push_back({tags, "", "expected {\"tags\": [\"TagName\", ...]}"});
      } else {
        for (size_t i = 0; i < list->size(); ++i) {
          const json& e = (*list)[i];
          if (!e.is_string() || e.get<std::string>().empty())
            errors.push_back(
                {tags, "/tags/" + std::to_string(i), "expected a tag name, found " + Describe(e)});
          else
            tags_.push_back(e.get<std::string>());
        }
      }
    }
  }
  return errors.size() == before;
}

std::shared_ptr<const Tree> Content::ReadScene(const fs::path& file) {
  const std::string& name = *FileName(file);
  if (auto it = scenes_.find(name); it != scenes_.end()) return it->second;
  auto tree = std::make_shared<Tree>();
  tree->file = &name;
  std::string text;
  json doc;
  if (!ReadFile(file, text)) {
    tree->errors.push_back({name, "", "cannot read the scene file"});
  } else if (ParseJson(text, name, doc, tree->errors)) {
    std::vector<std::string> stack;
    Reader(*this, *tree, stack).ReadScene(doc, &name);
  }
  Finish(*tree);
  scenes_.emplace(name, tree);
  return tree;
}

std::shared_ptr<const Tree> Content::ReadPrefab(const std::string& name) {
  std::vector<std::string> stack;
  PrefabLookup found = Prefab(name, stack);
  if (found.status == PrefabStatus::Ok) return found.tree;
  auto tree = std::make_shared<Tree>();
  tree->file = FileName(PrefabFile(name));
  tree->errors.push_back({*tree->file, "", "cannot read prefab \"" + name + "\": " + found.detail});
  return tree;
}

Content::PrefabLookup Content::Prefab(const std::string& name, std::vector<std::string>& stack) {
  PrefabLookup out;
  const fs::path relative(name);
  bool bad = name.empty() || relative.is_absolute() || name.find('\\') != std::string::npos;
  for (const auto& part : relative)
    if (part == ".." || part == ".") bad = true;
  if (bad) {
    out.status = PrefabStatus::BadName;
    out.detail = "a prefab is named by its file under prefabs/, without \".json\"";
    return out;
  }
  if (auto at = std::find(stack.begin(), stack.end(), name); at != stack.end()) {
    out.status = PrefabStatus::Cycle;
    for (auto it = at; it != stack.end(); ++it) out.detail += *it + " -> ";
    out.detail += name;
    return out;
  }
  if (auto it = prefabs_.find(name); it != prefabs_.end()) {
    out.tree = it->second;
    return out;
  }
  const fs::path file = PrefabFile(name);
  const std::string& fileName = *FileName(file);
  std::string text;
  if (!ReadFile(file, text)) {
    out.status = PrefabStatus::Missing;
    out.detail = fileName;
    return out;
  }
  auto tree = std::make_shared<Tree>();
  tree->file = &fileName;
  json doc;
  if (ParseJson(text, fileName, doc, tree->errors)) {
    stack.push_back(name);
    Reader(*this, *tree, stack).ReadObject(doc, Source{&fileName, ""}, 0, tree->roots, false);
    stack.pop_back();
  }
  Finish(*tree);
  prefabs_.emplace(name, tree);
  out.tree = tree;
  return out;
}

}  // namespace bw::scenes::detail
