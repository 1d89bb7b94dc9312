// Reading content files: JSON to NodeSpec trees, prefabs placed, repeats expanded.
//
// Files are parsed into a flat Document (document.h): objects keep their keys in file order
// (problems are reported in the order written), a key written twice is caught, and only field
// values are copied out, into the content's arena.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>

#include "platform/json/json.h"
#include "platform/scenes/impl/content.h"
#include "platform/scenes/impl/document.h"

namespace bw::scenes::detail {
namespace fs = std::filesystem;
using Value = reflect::Value;
using Node = Document::Node;

namespace {

// A tree past this many objects (its own, the prefabs it places and the copies its repeats
// make) is refused before it is made: the whole game scene holds under 2,000, and a few small
// files that place each other ten times over would otherwise fill the memory.
constexpr size_t kMaxObjects = 20000;
// A repeat's first index: far beyond any level, small enough that no index arithmetic overflows.
constexpr double kMaxRepeatStart = 1e9;

// Reads the whole file into `out`, or returns false when there is no regular file or the stream
// fails. An empty file succeeds with an empty text, so it is the JSON parser that objects to it.
bool ReadFile(const fs::path& file, std::string& out) {
  std::error_code ec;
  // The `error_code` overload keeps a missing or unreachable path from throwing. Folders are
  // turned away here because on some platforms a stream can be opened on one.
  if (!fs::is_regular_file(file, ec)) return false;
  // One read into a text of the file's size: through a string stream the text was copied twice.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) return false;
  // The file was opened at its end (`ate`), so the position is its size. The position is -1 on
  // failure, hence the sign check before it becomes a `size_t`.
  const std::streamoff size = in.tellg();
  if (size < 0 || !in.seekg(0)) return false;
  out.resize(static_cast<size_t>(size));
  in.read(out.data(), size);
  out.resize(static_cast<size_t>(in.gcount()));  // a file cut short meanwhile is read as it is
  // A short read sets the eof and fail bits, which are accepted here; only `bad()`, a real read
  // error, makes the call fail.
  return !in.bad();
}

// Comments (// and /* */) are allowed: designers annotate levels.
bool Parse(const std::string& text, const std::string& file, Document& out, std::vector<SceneError>& errors) {
  // Turns the parser's message into a SceneError without a pointer, since the message itself says
  // where. Keys written twice are reported too, but the result is still true: the caller goes on
  // reading and finds the file's other problems in the same run.
  std::string error;
  std::vector<std::string> duplicates;
  if (!out.Parse(text, error, duplicates)) {
    errors.push_back({file, "", "bad JSON " + error});
    return false;
  }
  for (const std::string& where : duplicates) errors.push_back({file, where, "this key is written twice"});
  return true;
}

// Writes a value as problems quote it. Nine significant digits are enough to tell any two floats
// apart, while 0.1 still shows as "0.1". The longest such text is about 16 characters, well inside
// the buffer. A limit of 1e9 is shown as "1e+09".
std::string Show(const Value& v) {
  if (v.IsNumber()) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", v.AsNumber());
    return text;
  }
  return v.Describe();
}
std::string Show(Node v) { return v.IsNumber() ? Show(Value{v.AsNumber()}) : v.Describe(); }

// Levenshtein distance ignoring case: the fewest insertions, deletions and replacements that turn
// `a` into `b`. One row is kept instead of a table; after round i, row[j] is the distance between
// the first i characters of `a` and the first j of `b`. "sped" to "speed" gives 1, "Speed" to
// "speed" gives 0.
size_t EditDistance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    // `diag` is the previous round's row[j - 1], which the inner loop has overwritten by the time
    // it is needed, so each old value is saved in `up` before the write and handed on.
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      // `tolower` is undefined for negative values other than EOF, and a plain char of a UTF-8
      // text may be negative; hence the casts.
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
  // One more than the largest distance accepted, because the test below is a strict less-than. A
  // word of 5 letters allows 2 edits, one of 8 allows 4, and the shortest still allow 2. Of
  // equally near candidates the first stays.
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

// Puts `index` in place of every "{i}": "Brick_{i}" with "12" gives "Brick_12". The search goes on
// behind the inserted text, so what was just written is not scanned again.
std::string Substitute(std::string text, const std::string& index) {
  for (size_t at = text.find("{i}"); at != std::string::npos; at = text.find("{i}", at + index.size()))
    text.replace(at, 3, index);
  return text;
}

// Tells whether any text inside the value holds "{i}", at any depth. Only the values of a map are
// looked at, not its keys, and SubstituteValue goes by the same rule. SubstituteIndex asks this
// first, so that values without an index need no copy.
bool HasIndex(const reflect::Value& v) {
  if (v.IsString()) return v.AsString().find("{i}") != std::string::npos;
  if (v.IsArray()) return std::any_of(v.AsArray().begin(), v.AsArray().end(), HasIndex);
  if (v.IsMap())
    return std::any_of(v.AsMap().begin(), v.AsMap().end(), [](auto& m) { return HasIndex(m.second); });
  return false;
}

// Works in place, so it must be given a private copy, never a value already kept in the arena. The
// result stays a text: "{i}" with index 3 becomes the text "3", not the number.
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
  // A node stores scope indices in two places, its `idScope` and the `scope` of each field. A new
  // member holding a scope index must be moved here as well, or it would point into the wrong
  // scope after a placement or a repeat.
  auto move = [&](int& s) {
    if (s >= begin && s < end) s += shift;
  };
  move(n.idScope);
  for (auto& c : n.components)
    for (auto& f : c.fields) move(f.scope);
  for (auto& child : n.children) ShiftScopes(child, begin, end, shift);
}

// Counts the node itself and everything below it. Repeat needs this while the tree is still being
// read, when `Tree::nodeCount` is not set yet.
size_t CountNodes(const NodeSpec& n) {
  size_t count = 1;
  for (auto& c : n.children) count += CountNodes(c);
  return count;
}

// A slash is refused because override paths such as "Cab/Driver" are split at it; an object with
// one in its name could not be reached by path.
bool ValidName(std::string_view name) { return !name.empty() && name.find('/') == std::string_view::npos; }

// Views, not C strings: every member of every object is looked up here, and a view compares
// its length before its text. In the order of ObjectKey.
constexpr std::string_view kObjectKeys[] = {"name",   "id",        "tag",        "active",
                                            "static", "transform", "components", "children",
                                            "prefab", "fields",    "overrides",  "repeat"};
enum ObjectKey {
  kName,
  kId,
  kTag,
  kActive,
  kStatic,
  kTransform,
  kComponents,
  kChildren,
  kPrefab,
  kFields,
  kOverrides,
  kRepeat
};
// The keys an override may change: those of an object without "prefab", "overrides" and "repeat".
// Each must also stand in kObjectKeys, since Gather looks a key up there first and refuses what it
// doesn't find.
constexpr std::string_view kOverrideKeys[] = {"name",      "id",         "tag",      "active", "static",
                                              "transform", "components", "children", "fields"};

// Catches a key added to only one of the two lists. It compares the counts alone, so the order
// still has to be kept in step by hand.
static_assert(std::size(kObjectKeys) == kRepeat + 1);

// The members of an object entry or an override by ObjectKey; absent where not written.
struct ObjectMembers {
  Node of[std::size(kObjectKeys)];
};

// Fills one Tree from one file. A placed prefab is read by a Reader of its own through
// Content::Prefab, into its own Tree, and then copied in by Place. The Readers nested this way
// share `stack_`, which is how a cycle is seen, but each counts its objects separately.
class Reader {
 public:
  Reader(Content& content, Tree& tree, std::vector<std::string>& stack)
      : content_(content), tree_(tree), stack_(stack) {}

  // Appends the object written at `src` to `out`: one node, or one per repeat.
  void ReadObject(Node j, const Source& src, int scope, std::vector<NodeSpec>& out, bool mayRepeat) {
    if (!j.IsMap()) {
      Error(src, "expected an object, found " + Show(j));
      return;
    }
    // A member written as null is still present, because a Node is absent only without a Document.
    // `"tag": null` is therefore reported as a wrong value instead of being passed over.
    const ObjectMembers m = Gather(j, src, kObjectKeys, "an object");
    // Counted before anything is made. When the tree is full the object is dropped with all it
    // holds, and nothing is appended to `out`.
    if (!Grow(1, src, "this object")) return;

    // Taken before the prefab is placed and the children are read, so the scopes from here to the
    // end of the list are exactly those opened inside this object. Repeat relies on that range to
    // give each copy its own.
    const int scopeBegin = static_cast<int>(tree_.scopeParents.size());
    NodeSpec node;
    node.src = src;
    node.idScope = scope;
    if (Node p = m.of[kPrefab]) {
      bool placed = false;
      if (!p.IsString())
        Error(At(src, "prefab"), "expected the name of a prefab, found " + Show(p));
      else
        placed = Place(std::string(p.AsString()), src, scope, node);
      // Place has reported the problem by now. Reading goes on with an empty object of the
      // prefab's name, so that the other keys of this entry are checked too and overrides that
      // address it by this name find it.
      if (!placed) node.name = p.IsString() ? p.AsString() : "Prefab";  // stands in, so paths still find it
    } else if (!m.of[kName]) {
      Error(src, "an object needs a \"name\"");
      node.name = "Object";
    }
    // Runs after the prefab is in `node`, so that what is written at the placement wins over what
    // the prefab says. It also reads the children, whose own repeats are thereby expanded before
    // this object is repeated.
    ApplyProperties(node, m, src, scope);

    Node r = m.of[kRepeat];
    if (!r) {
      out.push_back(std::move(node));
      return;
    }
    // A prefab is placed by copying its one root (`roots.front()`), so several roots would be
    // lost. The object is still kept once, unrepeated.
    if (!mayRepeat) {
      Error(At(src, "repeat"), "the root of a prefab cannot repeat; repeat where the prefab is placed");
      out.push_back(std::move(node));
      return;
    }
    Repeat(std::move(node), r, At(src, "repeat"), scopeBegin, out);
  }

  // The top of a scene file: {"objects": [...]}.
  void ReadScene(Node doc, const std::string* file) {
    const Source top{file, nullptr, {}};
    if (!doc.IsMap()) {
      Error(top, "a scene file holds an object {\"objects\": [...]}, found " + Show(doc));
      return;
    }
    for (auto [key, v] : doc.Members())
      if (key != "objects")
        Error(At(top, key), "unknown key \"" + std::string(key) + "\"; a scene file takes objects");
    Node objects = doc.Get("objects");
    if (!objects) {
      Error(top, "a scene file needs \"objects\"");
      return;
    }
    if (!objects.IsArray()) {
      Error(At(top, "objects"), "expected an array of objects, found " + Show(objects));
      return;
    }
    const Source list = At(top, "objects");
    size_t i = 0;
    for (Node item : objects.Items()) ReadObject(item, At(list, i++), 0, tree_.roots, true);
  }

 private:
  // One pass over the members: each key found once, not looked up for each key read; a key
  // not in `keys` is a problem, in the order written. Of a key written twice the first counts.
  template <size_t N>
  ObjectMembers Gather(Node j, const Source& src, const std::string_view (&keys)[N], const char* what) {
    ObjectMembers m;
    for (auto [key, v] : j.Members()) {
      // The search runs over the full key list whatever `keys` is, so that the position found is
      // the ObjectKey. For an override the key must also stand in the shorter list: "prefab" is
      // found at position 8 but is not allowed there.
      const size_t k =
          std::find(std::begin(kObjectKeys), std::end(kObjectKeys), key) - std::begin(kObjectKeys);
      const bool allowed =
          k < std::size(kObjectKeys) &&
          (N == std::size(kObjectKeys) || std::find(std::begin(keys), std::end(keys), key) != std::end(keys));
      if (!allowed)
        Error(At(src, key), "unknown key \"" + std::string(key) + "\"" +
                                Suggest(key, {std::begin(keys), std::end(keys)}) + "; " + what + " takes " +
                                Join({std::begin(keys), std::end(keys)}, ", "));
      else if (!m.of[k])
        m.of[k] = v;
    }
    return m;
  }

  // The pointer is spelled out here, from the linked steps, and nowhere while reading goes well.
  void Error(const Source& src, std::string reason) {
    tree_.errors.push_back({*src.file, src.Pointer(), std::move(reason)});
  }

  // Counts `more` objects into the tree; false, with one problem at `src`, past kMaxObjects.
  bool Grow(size_t more, const Source& src, const std::string& what) {
    // `objects_` never passes kMaxObjects, so the subtraction cannot wrap, and a huge `more`
    // cannot overflow as it could in a sum. With 19,990 objects made, 10 more still fit and 11 are
    // refused.
    if (more <= kMaxObjects - objects_) {
      objects_ += more;
      return true;
    }
    if (!capped_)
      Error(src, what + " would make the tree hold more than " + std::to_string(kMaxObjects) +
                     " objects (prefabs placed and repeats counted)");
    // Reading continues after a refusal, and a later, smaller request may still fit; `capped` on
    // the tree is what marks it as not to be built.
    capped_ = true;
    tree_.capped = true;
    return false;
  }
  // Each call puts a step into the arena, where it stays as long as the Content. A key is escaped
  // here because PathStep holds escaped segments; an index has nothing to escape. `s` must have no
  // leaf: the new step hangs under its base, and a leaf would be left out.
  Source At(const Source& s, std::string_view key) { return s.Child(content_.Arena(), PointerSegment(key)); }
  Source At(const Source& s, size_t index) { return s.Child(content_.Arena(), std::to_string(index)); }

  // The sources of these are made only when there is a problem to report.
  bool String(Node v, const Source& parent, std::string_view key, std::string& out) {
    // On a wrong type `out` keeps what it held, the default or the value a placed prefab brought.
    // Bool does the same.
    if (!v.IsString()) {
      Error(At(parent, key), "expected a text, found " + Show(v));
      return false;
    }
    out = v.AsString();
    return true;
  }
  bool Bool(Node v, const Source& parent, std::string_view key, bool& out) {
    if (!v.IsBool()) {
      Error(At(parent, key), "expected true or false, found " + Show(v));
      return false;
    }
    out = v.AsBool();
    return true;
  }
  bool Vec3(Node v, const Source& parent, std::string_view key, glm::vec3& out, bool numberMeansUniform) {
    // Only a scale is read this way: `"scale": 2` means (2, 2, 2). A single number for a position
    // or a rotation falls through to the array reading below.
    if (numberMeansUniform && v.IsNumber()) {
      float uniform = 0;
      if (auto e = reflect::FloatFrom(v.ToValue(), uniform)) {
        Error(At(parent, key), *e);
        return false;
      }
      out = glm::vec3(uniform);
      return true;
    }
    // Three numbers a float holds, as nearly every vector is, are read in place; anything
    // else is copied out and given to the field readers, which word the problem.
    if (v.IsArray() && v.Size() == 3) {
      // Read into a local first, so that a bad third number does not leave `out` with two new
      // components and an old one.
      glm::vec3 read;
      int n = 0;
      for (Node e : v.Items()) {
        // Written as a negated `<=` so that a NaN would fail it too. A number such as 1e39, beyond
        // the largest float of about 3.4e38, ends the loop with n below 3 and so goes to
        // AssignFloats.
        if (!e.IsNumber() || !(std::fabs(e.AsNumber()) <= std::numeric_limits<float>::max())) break;
        read[n++] = static_cast<float>(e.AsNumber());
      }
      if (n == 3) {
        out = read;
        return true;
      }
    }
    if (auto e = reflect::AssignFloats(&out[0], 3, v.ToValue())) {
      Error(At(parent, key), *e);
      return false;
    }
    return true;
  }

  // The keys an object entry and an override share. Order matters: fields may address
  // components added here, overrides may reach children added here.
  void ApplyProperties(NodeSpec& node, const ObjectMembers& m, const Source& src, int scope) {
    if (Node v = m.of[kName]) {
      std::string name;
      if (String(v, src, "name", name)) {
        if (!ValidName(name))
          Error(At(src, "name"), name.empty() ? "a name cannot be empty" : "a name cannot contain \"/\"");
        else
          node.name = std::move(name);
      }
    }
    if (Node v = m.of[kId]) {
      std::string id;
      if (String(v, src, "id", id)) {
        if (id.empty() || id.find('/') != std::string::npos || id.find('#') != std::string::npos) {
          Error(At(src, "id"), "an id is a non-empty text without \"/\" or \"#\"");
        } else {
          // The id now belongs to the scope of the file that writes it. If the object is a placed
          // prefab's root, this replaces the prefab's own id and takes it out of the prefab's
          // scope, so links in the placing file find it under the new id.
          node.id = std::move(id);
          node.idScope = scope;
          // `Leaf` stores only a view of the key, so it gets a literal here; the keys read from
          // the Document die with it, while the Source lives on in the tree.
          node.idSrc = src.Leaf("id");
        }
      }
    }
    if (Node v = m.of[kTag]) {
      std::string tag;
      if (String(v, src, "tag", tag)) {
        node.tag = std::move(tag);
        node.tagSrc = src.Leaf("tag");
      }
    }
    if (Node v = m.of[kActive]) Bool(v, src, "active", node.active);
    if (Node v = m.of[kStatic]) Bool(v, src, "static", node.isStatic);
    // Keys left out of the transform keep their values, so an override that gives only a scale
    // leaves the prefab's position and rotation alone.
    if (Node v = m.of[kTransform]) ReadTransform(node, v, At(src, "transform"));
    if (Node v = m.of[kComponents]) {
      const Source at = At(src, "components");
      if (!v.IsArray()) {
        Error(at, "expected an array of components, found " + Show(v));
      } else {
        node.components.reserve(node.components.size() + v.Size());
        size_t i = 0;
        // Components are appended behind those the prefab brought, and none are replaced: a class
        // the prefab already has is then on the object twice. To change an existing one, "fields"
        // is used.
        for (Node item : v.Items()) ReadComponent(item, At(at, i++), scope, node.components);
      }
    }
    if (Node v = m.of[kChildren]) {
      const Source at = At(src, "children");
      if (!v.IsArray()) {
        Error(at, "expected an array of objects, found " + Show(v));
      } else {
        node.children.reserve(node.children.size() + v.Size());
        size_t i = 0;
        // Children added to a placed prefab are read in the scope of the file that writes them,
        // not the prefab's, so their ids and links belong to the placing file.
        for (Node item : v.Items()) ReadObject(item, At(at, i++), scope, node.children, true);
      }
    }
    if (Node v = m.of[kFields]) ReadFieldOverrides(node, v, At(src, "fields"), scope);
    // An override's own "overrides" is an unknown key, never gathered.
    if (Node v = m.of[kOverrides]) ReadOverrides(node, v, At(src, "overrides"), scope);
  }

  void ReadTransform(NodeSpec& node, Node j, const Source& src) {
    if (!j.IsMap()) {
      Error(src, "expected {\"position\", \"rotation\", \"scale\"}, found " + Show(j));
      return;
    }
    for (auto [key, v] : j.Members()) {
      if (key == "position")
        Vec3(v, src, key, node.position, false);
      else if (key == "rotation")
        Vec3(v, src, key, node.euler, false);
      else if (key == "scale")
        Vec3(v, src, key, node.scale, true);
      else
        Error(At(src, key), "unknown key \"" + std::string(key) +
                                "\"; a transform takes position, rotation (Euler degrees), scale");
    }
  }

  void ReadComponent(Node j, const Source& src, int scope, std::vector<ComponentDecl>& out) {
    if (!j.IsMap()) {
      Error(src, "expected a component {\"class\": ...}, found " + Show(j));
      return;
    }
    // Looked up before the walk over the members, because the fields can only be read once the
    // class is known, and "class" need not be written first.
    Node cls = j.Get("class");
    if (!cls) {
      Error(src, "a component needs a \"class\"");
      return;
    }
    std::string className;
    if (!String(cls, src, "class", className)) return;
    const reflect::ClassInfo* info = reflect::FindClass(className);
    if (!info) {
      Error(At(src, "class"), "unknown class \"" + className + "\"" + Suggest(className, ClassNames()));
      return;
    }
    // A class without a `create` function cannot be made by the build, so it is refused here,
    // where the place in the file is known.
    if (!info->create) {
      Error(At(src, "class"), "class " + className + " cannot be placed in a scene (abstract)");
      return;
    }
    ComponentDecl c;
    c.cls = info;
    c.src = src;
    c.fields.reserve(j.Size());
    for (auto [key, v] : j.Members()) {
      if (key == "class") continue;
      if (key == "enabled")
        Bool(v, src, key, c.enabled);
      else
        SetField(c, key, v, src, scope);
    }
    out.push_back(std::move(c));
  }

  // `where` is the object holding the field's key: the component, or a "fields" entry.
  void SetField(ComponentDecl& c, std::string_view name, Node value, const Source& where, int scope) {
    // Only the field's existence is checked here. The value is kept as written, whatever its type,
    // and is not compared with what the field takes.
    const reflect::FieldInfo* field = c.cls->FindField(name);
    if (!field) {
      const std::vector<std::string> names = FieldNames(*c.cls);
      std::string hint = Suggest(name, names);
      // With no near name to offer, the fields are listed instead, but only up to 16 of them, so
      // that the message stays readable.
      if (hint.empty())
        hint = names.empty()        ? " (it has none)"
               : names.size() <= 16 ? " (its fields: " + Join(names, ", ") + ")"
                                    : "";
      Error(At(where, name), "unknown field \"" + std::string(name) + "\" of " + c.cls->name + hint);
      return;
    }
    for (FieldSpec& f : c.fields)
      if (f.field == field) {
        // The field is already set, for example by the prefab. The pointer is moved to a new value
        // and the old one stays untouched in the arena, since other copies of the same prefab may
        // still point to it. The entry keeps its place, so a field appears once in the list.
        f.value = content_.Arena().Keep(value.ToValue());
        f.src = where.Leaf(field->Name());
        // A link in the new value is looked up from where the override was written. "#gate" set by
        // a scene on a placed truck is searched in the scene's scope first, not in the truck's.
        f.scope = scope;
        return;
      }
    // The leaf is the class's own field name and not `name`, which may be a view into the Document
    // and would dangle once the file has been read.
    c.fields.push_back({field, content_.Arena().Keep(value.ToValue()), where.Leaf(field->Name()), scope});
  }

  // "fields": {"Trailer": {"speed": 3, "enabled": false}} sets fields of the first component
  // of each class on the object.
  void ReadFieldOverrides(NodeSpec& node, Node j, const Source& src, int scope) {
    if (!j.IsMap()) {
      Error(src, "expected {\"ClassName\": {\"field\": value}}, found " + Show(j));
      return;
    }
    for (auto [className, values] : j.Members()) {
      const Source at = At(src, className);
      ComponentDecl* target = nullptr;
      for (ComponentDecl& c : node.components)
        if (c.cls->name == className) {
          target = &c;
          break;
        }
      if (!target) {
        std::string reason =
            "\"" + node.name + "\" has no " + std::string(className) + " component to set fields of";
        // Separates two mistakes: a class that exists but is not on this object, and a class name
        // that is unknown altogether, for which a near name is offered.
        if (!reflect::FindClass(className))
          reason += " (unknown class" + Suggest(className, ClassNames()) + ")";
        Error(at, reason);
        continue;
      }
      if (!values.IsMap()) {
        Error(at, "expected {\"field\": value}, found " + Show(values));
        continue;
      }
      for (auto [key, v] : values.Members()) {
        if (key == "enabled")
          Bool(v, at, key, target->enabled);
        else
          SetField(*target, key, v, at, scope);
      }
    }
  }

  // "overrides": {"Cab/Driver": {...}} changes objects inside a placed prefab by path.
  void ReadOverrides(NodeSpec& node, Node j, const Source& src, int scope) {
    if (!j.IsMap()) {
      Error(src, "expected {\"child/path\": {...}}, found " + Show(j));
      return;
    }
    for (auto [path, changes] : j.Members()) {
      const Source at = At(src, path);
      // `target` points into the vectors of children below `node`. It stays valid through the call
      // below, which can add children to the target itself but not to the vector that holds it.
      // Each path is looked up anew, so it sees what the overrides before it changed, including
      // new names.
      NodeSpec* target = FindChild(node, path);
      if (!target) {
        Error(at, "no object \"" + std::string(path) + "\" under \"" + node.name + "\" to override");
        continue;
      }
      if (!changes.IsMap()) {
        Error(at, "expected an object of changes, found " + Show(changes));
        continue;
      }
      ApplyProperties(*target, Gather(changes, at, kOverrideKeys, "an override"), at, scope);
    }
  }

  // Walks down one name per step; among children of the same name the first is taken. Empty steps
  // and "." are skipped, so "Cab//Driver" equals "Cab/Driver" and an empty path means the object
  // itself. Returns null as soon as a step finds no child.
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
    // May read the prefab's file, and those of the prefabs it places, before it returns. `found`
    // shares ownership of the tree, and the copy below leaves that cached tree unchanged.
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
    // A prefab's problems are reported once per tree, however often it is placed: copied at
    // every placement, a damaged prefab placed many times inside others grew the list without
    // bound (the content fuzz target ran out of memory on one such file).
    if (tree_.prefabs.insert(name).second)
      tree_.errors.insert(tree_.errors.end(), prefab.errors.begin(), prefab.errors.end());
    tree_.prefabs.insert(prefab.prefabs.begin(), prefab.prefabs.end());
    if (prefab.roots.empty()) return false;
    if (!Grow(prefab.nodeCount - 1, at, "placing \"" + name + "\""))
      return false;  // the placer counted itself

    // The prefab's scopes are appended in their order, so its scope k becomes base + k, and its
    // outermost (parent -1) is hung into the placing scope. With 3 scopes so far and a prefab
    // whose parents are {-1, 0} placed in scope 0, scope 3 gets parent 0 and scope 4 gets parent
    // 3; ShiftScopes then moves the nodes' indices by 3.
    const int base = static_cast<int>(tree_.scopeParents.size());
    for (int parent : prefab.scopeParents) tree_.scopeParents.push_back(parent < 0 ? scope : base + parent);
    node = prefab.roots.front();
    ShiftScopes(node, 0, static_cast<int>(prefab.scopeParents.size()), base);
    const std::string* here = content_.Arena().Text("prefab \"" + name + "\" placed at " + *objectSrc.file +
                                                    " " + (objectSrc.base ? objectSrc.Pointer() : "/"));
    std::map<const std::string*, const std::string*> nested;
    MarkPlaced(node, here, nested);
    // Problems with the root as a whole now point at the placement. The fields, ids and children
    // it brought keep their sources in the prefab's file.
    node.src = objectSrc;
    return true;
  }

  // Tells each copied node where its prefab was placed. A node that came from a prefab inside this
  // one already has a text, which is extended from the inside out: `prefab "Wheel" placed at ...,
  // in prefab "Truck" placed at ...`. `nested` maps each old text to its extended one, so that
  // nodes sharing a text go on sharing it instead of adding one each to the arena.
  void MarkPlaced(NodeSpec& n, const std::string* here,
                  std::map<const std::string*, const std::string*>& nested) {
    if (!n.placedAt) {
      n.placedAt = here;
    } else {
      auto& chained = nested[n.placedAt];
      if (!chained) chained = content_.Arena().Text(*n.placedAt + ", in " + *here);
      n.placedAt = chained;
    }
    for (auto& c : n.children) MarkPlaced(c, here, nested);
  }

  // {"repeat": {"count": 12, "offset": [0.3, 0, 0], "name": "Brick_{i}", "start": 0}}
  void Repeat(NodeSpec node, Node r, const Source& src, int scopeBegin, std::vector<NodeSpec>& out) {
    if (!r.IsMap()) {
      Error(src,
            "bad repeat: expected {\"count\": n, \"offset\": [x, y, z], \"name\": \"Name_{i}\"}, found " +
                Show(r));
      out.push_back(std::move(node));
      return;
    }
    // All keys are checked before anything is made, so one reading reports each wrong key. After
    // any problem the object is kept once, as written, without copies.
    bool ok = true;
    long long count = -1, start = 0;
    glm::vec3 offset{0.0f};
    // Without a "name" each copy takes the object's own name, in which "{i}" is replaced as well.
    std::string pattern = node.name;
    // Bounded before any conversion or arithmetic: a start near 2^63 would overflow.
    auto wholeNumber = [&](Node v, const Source& at, double lo, double hi, long long& into) {
      // 2.5 differs from its truncation 2 and is refused, while 3.0 passes as 3.
      if (!v.IsNumber() || v.AsNumber() != std::trunc(v.AsNumber())) {
        Error(at, "bad repeat: expected a whole number, found " + Show(v));
        return false;
      }
      if (v.AsNumber() < lo || v.AsNumber() > hi) {
        Error(at, "bad repeat: " + Show(v) + " is out of range (" + Show(Value{lo}) + " to " +
                      Show(Value{hi}) + ")");
        return false;
      }
      into = static_cast<long long>(v.AsNumber());
      return true;
    };
    for (auto [key, v] : r.Members()) {
      const Source at = At(src, key);
      if (key == "count") {
        // The lower limit is negative as well, so that a count of -3 passes here and gets its own,
        // clearer message further down.
        ok &= wholeNumber(v, at, -kMaxRepeatStart, kMaxRepeatStart, count);
      } else if (key == "start") {
        ok &= wholeNumber(v, at, -kMaxRepeatStart, kMaxRepeatStart, start);
      } else if (key == "offset") {
        if (auto e = reflect::AssignFloats(&offset[0], 3, v.ToValue())) {
          Error(at, "bad repeat: " + *e);
          ok = false;
        }
      } else if (key == "name") {
        if (!v.IsString()) {
          Error(at, "bad repeat: expected a name such as \"Brick_{i}\", found " + Show(v));
          ok = false;
        } else {
          pattern = v.AsString();
        }
      } else {
        Error(at, "bad repeat: unknown key \"" + std::string(key) +
                      "\"; a repeat takes count, offset, name, start");
        ok = false;
      }
    }
    if (ok && !r.Get("count")) {
      Error(src, "bad repeat: it needs a \"count\"");
      ok = false;
    }
    if (ok && count < 0) {
      Error(At(src, "count"), "bad repeat: the count cannot be negative");
      ok = false;
    }
    // The object itself is counted already; its copies are checked before any is made.
    if (ok && count > 1 &&
        !Grow(static_cast<size_t>(count - 1) * CountNodes(node), At(src, "count"),
              std::to_string(count) + " copies"))
      ok = false;
    // Trying a single index is enough: any index is a non-empty run of digits, perhaps with a
    // minus, so it can neither empty a name nor bring a slash into it.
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
    out.reserve(out.size() + static_cast<size_t>(count));
    // A count of 0 runs no round, so the object disappears from the tree. The last round moves
    // `node` instead of copying it; nothing may read `node` after that, which is why `origin` and
    // `pattern` were taken before.
    for (long long k = 0; k < count; ++k) {
      NodeSpec copy = k + 1 == count ? std::move(node) : node;
      if (k > 0) {
        // Parents inside the range move along with the copy, while those outside, the scopes
        // around the object, are shared by all copies. With the range 3 to 5, parents {0, 3} and
        // base 5, the new scopes 5 and 6 get the parents 0 and 5, and the copy's indices move by
        // 2.
        const int base = static_cast<int>(tree_.scopeParents.size());
        for (int s = scopeBegin; s < scopeEnd; ++s) {
          const int parent = tree_.scopeParents[s];
          tree_.scopeParents.push_back(parent >= scopeBegin && parent < scopeEnd ? parent - scopeBegin + base
                                                                                 : parent);
        }
        ShiftScopes(copy, scopeBegin, scopeEnd, base - scopeBegin);
      }
      // "start" changes the index only, not the place. With start 5 and offset (0.3, 0, 0), the
      // third copy (k = 2) is number 7 and stands 0.6 from the origin.
      const std::string index = std::to_string(start + k);
      copy.name = Substitute(pattern, index);
      copy.position = origin + static_cast<float>(k) * offset;
      SubstituteIndex(copy, index);
      out.push_back(std::move(copy));
    }
  }

  // "{i}" in the ids and texts of a copy becomes its index.
  void SubstituteIndex(NodeSpec& n, const std::string& index) {
    // Needed for ids written directly in the repeated object: their scope is shared by all copies,
    // so an id without "{i}" is reported as a duplicate from the second copy on. Ids inside placed
    // prefabs have a scope per copy. Names of children are not touched here, and an inner repeat
    // has already used up the "{i}" in its own copies.
    if (n.id.find("{i}") != std::string::npos) n.id = Substitute(n.id, index);
    for (auto& c : n.components)
      for (auto& f : c.fields)
        if (HasIndex(*f.value)) {
          // The kept value is shared with the other copies and perhaps with the prefab's cached
          // tree, so the index goes into a copy that is then kept as a value of its own.
          reflect::Value copy = *f.value;
          SubstituteValue(copy, index);
          f.value = content_.Arena().Keep(std::move(copy));
        }
    for (auto& child : n.children) SubstituteIndex(child, index);
  }

  Content& content_;
  Tree& tree_;
  std::vector<std::string>& stack_;
  size_t objects_ = 0;   // made so far in this tree, copies and placed prefabs included
  bool capped_ = false;  // the cap's problem is told once
};

// Gives the node its number and enters its id before going to its children, so a root with two
// children gets 0, 1 and 2 and the next root 3. When an id comes twice in one scope, the first
// object in this order keeps it and the later one is reported where its id was written.
void Number(NodeSpec& n, Tree& tree) {
  n.serial = static_cast<int>(tree.nodeCount++);
  if (!n.id.empty()) {
    auto [it, fresh] = tree.ids[n.idScope].emplace(n.id, n.serial);
    if (!fresh) tree.errors.push_back({*n.idSrc.file, n.idSrc.Pointer(), "duplicate id \"" + n.id + "\""});
  }
  for (auto& c : n.children) Number(c, tree);
}

// Serial numbers in pre-order and the id tables; a repeated id is a problem.
void Finish(Tree& tree) {
  // Must run after the last change to the tree and before it is cached: Place relies on
  // `nodeCount`, and Number indexes `ids` by scope, which needs one table per entry of
  // `scopeParents`. Serials copied in with a prefab are overwritten here.
  tree.nodeCount = 0;
  tree.ids.assign(tree.scopeParents.size(), {});
  for (auto& r : tree.roots) Number(r, tree);
}

}  // namespace

std::string Source::Pointer() const {
  std::vector<const std::string*> steps;
  // The steps are linked from the inside out, so they are collected first and written in reverse.
  // Steps objects, 3, components, 0 with the leaf "speed" give "/objects/3/components/0/speed".
  // Steps are stored escaped and the leaf is not, so only the leaf is escaped here. The file's top
  // gives an empty text.
  for (const PathStep* s = base; s; s = s->up) steps.push_back(&s->segment);
  std::string out;
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) out += "/" + **it;
  if (!leaf.empty()) out += "/" + PointerSegment(leaf);
  return out;
}

void Deduplicate(std::vector<SceneError>& errors) {
  // Two problems are the same when their full texts are equal; `insert` tells whether a text is
  // new.
  std::set<std::string> seen;
  std::erase_if(errors, [&](const SceneError& e) { return !seen.insert(e.Text()).second; });
}

// ---- Content ------------------------------------------------------------------------------

Content::Content(fs::path dir) : dir_(std::move(dir)) {}
Content::~Content() = default;

const std::string* Content::FileName(const fs::path& file) {
  // The elements of a `std::set` do not move when others are added, so the pointer stays valid as
  // long as the Content, and equal paths give the same pointer. Trees and Sources rely on that.
  return &*fileNames_.insert(file.generic_string()).first;
}

fs::path Content::SceneFile(const std::string& sceneName) const {
  return dir_ / "scenes" / (sceneName + ".json");
}
fs::path Content::PrefabFile(const std::string& prefabName) const {
  // The ending is appended as text and does not replace an extension, so a prefab named "Truck.v2"
  // is looked for in Truck.v2.json.
  return dir_ / "prefabs" / (prefabName + ".json");
}

bool Content::ReadSceneList(std::vector<SceneError>& errors) {
  // `errors` may hold earlier problems of the caller; comparing the sizes makes the result speak
  // of this call alone.
  const size_t before = errors.size();
  sceneNames_.clear();
  // {"scenes": ["Consent", "Splash", "MainMenu", "LoadingScene", "GamePlay"]}
  const fs::path listFile = IndexFile();
  const std::string& list = *FileName(listFile);
  std::string text;
  Document doc;
  if (!ReadFile(listFile, text)) {
    errors.push_back({list, "", "missing scene list: cannot read the file"});
  } else if (Parse(text, list, doc, errors)) {
    // Get finds nothing when the top of the file is not an object, so that case needs no check of
    // its own.
    Node scenes = doc.Root().Get("scenes");
    if (!scenes || !scenes.IsArray()) {
      errors.push_back({list, "", "expected {\"scenes\": [\"SceneName\", ...]}"});
    } else {
      for (auto [key, v] : doc.Root().Members())
        if (key != "scenes")
          errors.push_back({list, "/" + PointerSegment(key), "unknown key \"" + std::string(key) + "\""});
      size_t i = 0;
      for (Node e : scenes.Items()) {
        // The index is advanced before any `continue`, so pointers keep matching the file after a
        // skipped entry.
        const std::string where = "/scenes/" + std::to_string(i++);
        if (!e.IsString() || !ValidName(e.AsString())) {
          errors.push_back({list, where, "expected a scene name, found " + Show(e)});
          continue;
        }
        const std::string name(e.AsString());
        if (std::find(sceneNames_.begin(), sceneNames_.end(), name) != sceneNames_.end()) {
          errors.push_back({list, where, "scene \"" + name + "\" is listed twice"});
          continue;
        }
        std::error_code ec;
        if (!fs::is_regular_file(SceneFile(name), ec))
          errors.push_back({list, where, "no scene file " + SceneFile(name).generic_string()});
        // A scene whose file is missing is reported but still listed; only bad names and repeats
        // are left out.
        sceneNames_.push_back(name);
      }
    }
  }
  return errors.size() == before;
}

bool Content::ReadTags(std::vector<SceneError>& errors) {
  const size_t before = errors.size();
  tags_.clear();
  // {"tags": ["PickAble", "Destination", ...]}
  const fs::path tagFile = dir_ / "tags.json";
  std::error_code ec;
  if (!fs::exists(tagFile, ec)) return true;
  const std::string& file = *FileName(tagFile);
  std::string text;
  Document doc;
  if (!ReadFile(tagFile, text)) {
    errors.push_back({file, "", "cannot read the file"});
  } else if (Parse(text, file, doc, errors)) {
    Node list = doc.Root().Get("tags");
    if (!list || !list.IsArray()) {
      errors.push_back({file, "", "expected {\"tags\": [\"TagName\", ...]}"});
    } else {
      size_t i = 0;
      for (Node tag : list.Items()) {
        if (!tag.IsString() || tag.AsString().empty())
          errors.push_back({file, "/tags/" + std::to_string(i), "expected a tag name, found " + Show(tag)});
        else
          tags_.emplace_back(tag.AsString());
        ++i;
      }
    }
  }
  return errors.size() == before;
}

std::shared_ptr<const Tree> Content::ReadScene(const fs::path& file) {
  const std::string& name = *FileName(file);
  // Keyed by the display name, so the same file given by two different paths would be read twice.
  // A tree that failed to read is cached like any other, together with its errors.
  if (auto it = scenes_.find(name); it != scenes_.end()) return it->second;
  auto tree = std::make_shared<Tree>();
  tree->file = &name;
  std::string text;
  Document doc;
  if (!ReadFile(file, text)) {
    tree->errors.push_back({name, "", "cannot read the scene file"});
  } else if (Parse(text, name, doc, tree->errors)) {
    std::vector<std::string> stack;
    Reader(*this, *tree, stack).ReadScene(doc.Root(), &name);
  }
  // Runs after a failure too, so that a tree without objects still has the id table of scope 0.
  Finish(*tree);
  scenes_.emplace(name, tree);
  return tree;
}

std::shared_ptr<const Tree> Content::ReadPrefab(const std::string& name) {
  // Empty because nothing is being read around this request, so the failure handled below is a
  // missing file or a bad name, not a cycle.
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
  // Forward slashes are allowed, so "cars/Truck" names a file in a subfolder. Backslashes are
  // refused because they separate folders on one platform and belong to the name on others, and a
  // ".." step would lead out of prefabs/.
  bool bad = name.empty() || relative.is_absolute() || name.find('\\') != std::string::npos;
  for (const auto& part : relative)
    if (part == ".." || part == ".") bad = true;
  if (bad) {
    out.status = PrefabStatus::BadName;
    out.detail = "a prefab is named by its file under prefabs/, without \".json\"";
    return out;
  }
  // A prefab enters the cache only once it is read completely, so without this check one that
  // places itself would be read again and again without end. With Truck and Trailer on the stack
  // and Truck requested, the text is "Truck -> Trailer -> Truck".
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
    // Not cached, unlike a file that was read but is damaged: the next request looks for the file
    // again.
    out.status = PrefabStatus::Missing;
    out.detail = fileName;
    return out;
  }
  auto tree = std::make_shared<Tree>();
  tree->file = &fileName;
  Document doc;
  if (Parse(text, fileName, doc, tree->errors)) {
    // The name is on the stack just while its own objects are read. Left there, it would make a
    // second placement of the same prefab look like a cycle.
    stack.push_back(name);
    // The top of a prefab file is the object itself, read in scope 0 of its own tree; Place later
    // moves that scope into the placing tree.
    Reader(*this, *tree, stack).ReadObject(doc.Root(), Source{&fileName, nullptr, {}}, 0, tree->roots, false);
    stack.pop_back();
  }
  Finish(*tree);
  prefabs_.emplace(name, tree);
  out.tree = tree;
  return out;
}

}  // namespace bw::scenes::detail
