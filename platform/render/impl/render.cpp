/*
 * Builds the data model that a renderer draws from: named textures and materials per World, the
 * components that refer to them, and a flat RenderScene copied out of the World. Names from scene
 * files travel through AssignAsset and the asset registry to LoadRenderAsset, which loads the
 * content materials once and then looks the name up in MaterialLibrary or TextureLibrary.
 * BuildRenderScene walks the active objects, turns renderers and particle grains into draw items,
 * and asks FindActiveCamera for the view. Library entries are heap objects that are updated in
 * place, so pointers to them stay good when a name is defined again. MeshBounds, MayBeVisible and
 * AdaptiveRenderScale work on plain values and need no World.
 */
#include "platform/render/render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <sstream>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "platform/json/json.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/scenes/assets.h"
#include "platform/vehicles/vehicles.h"

namespace bw::render {

// ---- textures ----------------------------------------------------------------------------

const std::vector<std::string>& ProceduralTextureNames() {
  // Built on the first call. TextureLibrary::Find searches this list before it looks for a PNG, so
  // a name added here hides a file of the same name.
  static const std::vector<std::string> names = {"sand",  "water",   "brick",   "concrete", "wood",
                                                 "grass", "checker", "stripes", "white"};
  return names;
}

namespace {
// Reads width and height from a PNG's IHDR chunk: the model needs the size without decoding
// (the GL side decodes with stb_image; one decoder definition in the program is enough).
bool ReadPngSize(const std::filesystem::path& file, int& w, int& h, std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot open";
    return false;
  }
  // These 24 bytes are the 8-byte signature, the chunk length (8..11), the chunk type (12..15),
  // the width (16..19) and the height (20..23).
  std::array<unsigned char, 24> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  static const unsigned char kSig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The byte count is tested first: a file shorter than 24 bytes leaves zeros in the rest of the
  // buffer, which must not be read as a header.
  if (in.gcount() != static_cast<std::streamsize>(head.size()) || !std::equal(kSig, kSig + 8, head.begin()) ||
      std::string(head.begin() + 12, head.begin() + 16) != "IHDR") {
    error = file.string() + ": not a PNG file";
    return false;
  }
  // PNG numbers are big-endian: bytes 00 00 01 00 give 256. Each byte is widened to uint32_t
  // before its shift, so a high first byte does not shift into the sign bit of an int.
  auto be32 = [&](int at) {
    return static_cast<int>((uint32_t(head[at]) << 24) | (uint32_t(head[at + 1]) << 16) |
                            (uint32_t(head[at + 2]) << 8) | uint32_t(head[at + 3]));
  };
  w = be32(16);
  h = be32(20);
  // A stored size with its top bit set turns negative in be32 and is caught by the lower limit. w
  // and h are already overwritten when this fails, so a caller must not use them after false.
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
    error = file.string() + ": image size " + std::to_string(w) + " x " + std::to_string(h) + " out of range";
    return false;
  }
  return true;
}
}  // namespace

TextureLibrary::TextureLibrary(World&) {}
TextureLibrary& TextureLibrary::Of(World& world) { return world.Service<TextureLibrary>(); }

Texture* TextureLibrary::DefinePixels(std::string_view name, int width, int height,
                                      std::vector<uint8_t> rgba) {
  // The sides are widened to size_t before multiplying, so large ones do not overflow int. A 2 x 2
  // picture needs exactly 16 bytes. A mismatch returns before the library is touched, so an
  // existing texture of that name keeps its content.
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4)
    return nullptr;
  // An existing entry is refilled rather than replaced, so materials and draw items that point to
  // it see the new pixels. This also applies to an entry that began as procedural or as a file:
  // its source changes to Pixels.
  auto it = textures_.find(name);
  if (it == textures_.end()) {
    auto t = std::make_unique<Texture>();
    t->name = std::string(name);
    it = textures_.emplace(t->name, std::move(t)).first;
  }
  Texture& t = *it->second;
  t.source = Texture::Source::Pixels;
  t.file.clear();
  t.width = width;
  t.height = height;
  // A new buffer is made each time and the old one is not written to, so whoever still holds the
  // previous shared_ptr keeps a consistent picture.
  t.pixels = std::make_shared<const std::vector<uint8_t>>(std::move(rgba));
  // Renderers compare this number to notice new content, so it must rise on each redefinition. A
  // texture first made here ends up at version 1.
  ++t.version;
  return &t;
}

Texture* TextureLibrary::Find(std::string_view name, std::string* error) {
  // Only successes are stored. A name that failed is tried again on the next call and can succeed
  // once its file or the texture folder is there.
  if (auto it = textures_.find(name); it != textures_.end()) return it->second.get();
  auto t = std::make_unique<Texture>();
  t->name = std::string(name);
  const auto& procedural = ProceduralTextureNames();
  if (std::find(procedural.begin(), procedural.end(), name) != procedural.end()) {
    t->source = Texture::Source::Procedural;
  } else {
    std::string why;
    const auto file = dir_ / (std::string(name) + ".png");
    // These tests come before any disk access: without a folder there is nothing to search, and a
    // name with a slash or ".." is refused, so "../x" does not become a path.
    if (dir_.empty() || name.empty() || name.find('/') != std::string_view::npos ||
        name.find("..") != std::string_view::npos) {
      why = "unknown texture \"" + std::string(name) +
            "\" (not a procedural texture name, no PNG in the texture folder)";
    } else if (!std::filesystem::exists(file)) {
      why = "unknown texture \"" + std::string(name) + "\": no procedural texture of that name and no file " +
            file.string();
    } else if (ReadPngSize(file, t->width, t->height, why)) {
      t->source = Texture::Source::File;
      t->file = file;
      why.clear();
    }
    // An empty reason means success, since each failing branch above, ReadPngSize included, fills
    // it. On failure the half-filled texture is dropped with its unique_ptr and the map stays as
    // it was.
    if (!why.empty()) {
      if (error) *error = why;
      return nullptr;
    }
  }
  // The raw pointer is taken before the unique_ptr moves into the map. The object itself does not
  // move, so the pointer stays valid.
  Texture* raw = t.get();
  textures_.emplace(raw->name, std::move(t));
  return raw;
}

// ---- materials ---------------------------------------------------------------------------

std::unique_ptr<Material> Material::Clone(std::string newName) const {
  // Copies property by property, so a new Material property must be added here as well as in
  // LoadFile's final copy, or it is lost on the way. The texture link is copied, not the texture:
  // both materials show the same Texture.
  auto m = std::make_unique<Material>();
  m->name = std::move(newName);
  m->color = color;
  m->mainTexture = mainTexture;
  m->mainTextureOffset = mainTextureOffset;
  m->mainTextureScale = mainTextureScale;
  m->transparent = transparent;
  return m;
}

namespace {
// One row of the built-in palette. An empty texture string means colour only.
struct BuiltIn {
  const char* name;
  glm::vec4 color;
  const char* texture;
  glm::vec2 scale;
  bool transparent;
};
// The beach and machine palette. Display colours, chosen to read well under the default
// sun; large surfaces tile their texture so a 300 m box does not smear one image over it.
const BuiltIn kBuiltIns[] = {
    {"Default", {0.80f, 0.80f, 0.80f, 1}, "", {1, 1}, false},
    {"Sand", {1, 1, 1, 1}, "sand", {1, 1}, false},
    {"BeachSand", {1, 1, 1, 1}, "sand", {60, 60}, false},
    {"Water", {1, 1, 1, 0.85f}, "water", {1, 1}, true},
    {"Sea", {1, 1, 1, 0.85f}, "water", {40, 40}, true},
    {"Brick", {1, 1, 1, 1}, "brick", {1, 1}, false},
    {"Concrete", {1, 1, 1, 1}, "concrete", {1, 1}, false},
    {"Wood", {1, 1, 1, 1}, "wood", {1, 1}, false},
    {"Grass", {1, 1, 1, 1}, "grass", {1, 1}, false},
    {"Checker", {1, 1, 1, 1}, "checker", {1, 1}, false},
    {"Stripes", {1, 1, 1, 1}, "stripes", {1, 1}, false},
    {"Glass", {0.70f, 0.85f, 0.95f, 0.35f}, "", {1, 1}, true},
    {"White", {0.95f, 0.95f, 0.95f, 1}, "", {1, 1}, false},
    {"Black", {0.08f, 0.08f, 0.08f, 1}, "", {1, 1}, false},
    {"Grey", {0.50f, 0.50f, 0.50f, 1}, "", {1, 1}, false},
    {"Red", {0.85f, 0.15f, 0.12f, 1}, "", {1, 1}, false},
    {"Orange", {0.95f, 0.50f, 0.10f, 1}, "", {1, 1}, false},
    {"Yellow", {0.98f, 0.80f, 0.10f, 1}, "", {1, 1}, false},
    {"Green", {0.20f, 0.60f, 0.22f, 1}, "", {1, 1}, false},
    {"Blue", {0.15f, 0.35f, 0.85f, 1}, "", {1, 1}, false},
    {"Brown", {0.45f, 0.30f, 0.18f, 1}, "", {1, 1}, false},
    {"Skin", {0.93f, 0.75f, 0.60f, 1}, "", {1, 1}, false},
    {"Steel", {0.62f, 0.65f, 0.68f, 1}, "", {1, 1}, false},
    {"Rubber", {0.12f, 0.12f, 0.13f, 1}, "", {1, 1}, false},
};
}  // namespace

// Fills the library from the palette, which guarantees that "Default" exists;
// MeshRenderer::material() and BuildRenderScene rely on that without a null check of their own.
// The textures named in the table are all procedural, so this works before a texture folder is
// set.
MaterialLibrary::MaterialLibrary(World& world) : world_(world) {
  for (const BuiltIn& b : kBuiltIns) {
    Material& m = Define(b.name);
    m.color = b.color;
    if (*b.texture) m.mainTexture = TextureLibrary::Of(world_).Find(b.texture);
    m.mainTextureScale = b.scale;
    m.transparent = b.transparent;
  }
}

MaterialLibrary& MaterialLibrary::Of(World& world) { return world.Service<MaterialLibrary>(); }

Material* MaterialLibrary::Find(std::string_view name) {
  auto it = materials_.find(name);
  return it == materials_.end() ? nullptr : it->second.get();
}

// An existing material comes back with its present values, not reset to defaults. The reference
// stays valid as the map grows, because the map holds pointers to separate heap objects.
Material& MaterialLibrary::Define(std::string_view name) {
  if (Material* m = Find(name)) return *m;
  auto m = std::make_unique<Material>();
  m->name = std::string(name);
  Material* raw = m.get();
  materials_.emplace(raw->name, std::move(m));
  return *raw;
}

// The names come out sorted, since the map is ordered by name.
std::vector<std::string> MaterialLibrary::Names() const {
  std::vector<std::string> out;
  for (auto& [name, m] : materials_) out.push_back(name);
  return out;
}

namespace {
// Reads exactly n numbers, or returns the reason why not. Elements before a bad one have already
// been written to out, so callers pass a scratch value that they drop on failure.
std::optional<std::string> ReadFloats(const nlohmann::json& j, float* out, int n) {
  if (!j.is_array() || static_cast<int>(j.size()) != n)
    return "expected an array of " + std::to_string(n) + " numbers";
  for (int i = 0; i < n; ++i) {
    const nlohmann::json& e = j[static_cast<size_t>(i)];
    if (!e.is_number()) return "element " + std::to_string(i) + ": expected a number";
    // The size is checked as a double before narrowing: 1e39 is a valid double but lies beyond the
    // largest float, about 3.4e38. The negated comparison also rejects NaN.
    if (!(std::fabs(e.get<double>()) <= std::numeric_limits<float>::max()))
      return "element " + std::to_string(i) + ": number out of range: " + e.dump();
    out[i] = e.get<float>();
  }
  return std::nullopt;
}
}  // namespace

// Each entry is read into a scratch Material and copied to the library only once all its members
// are good, so a bad entry leaves an existing material of that name unchanged. Errors in the file
// as a whole return at once with a single line. When a name occurs twice, the later good entry
// wins.
std::vector<std::string> MaterialLibrary::LoadFile(const std::filesystem::path& file) {
  std::vector<std::string> problems;
  const std::string f = file.string();
  std::ifstream in(file, std::ios::binary);
  if (!in) return {f + ": cannot open"};
  std::ostringstream read;
  read << in.rdbuf();
  const std::string text = read.str();
  json::Problem problem;
  std::optional<nlohmann::json> parsed = json::Parse(text, problem);
  if (!parsed)
    return {f + ": " + (problem.pointer.empty() ? "not valid JSON at " : "") + problem.Where(text) + ": " +
            problem.reason};
  nlohmann::json& doc = *parsed;
  if (!doc.is_object() || !doc.contains("materials") || !doc["materials"].is_array())
    return {f + ": /: expected an object with an array \"materials\""};
  const auto& list = doc["materials"];
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string where = f + ": /materials/" + std::to_string(i);
    const auto& m = list[i];
    if (!m.is_object() || !m.contains("name") || !m["name"].is_string() ||
        m["name"].get<std::string>().empty()) {
      problems.push_back(where + ": expected an object with a \"name\" text");
      continue;
    }
    // Starts from the defaults, not from the material that may already have this name. An entry
    // {"name": "Sea", "color": [0, 0, 1, 1]} therefore also drops the built-in texture, the 40 x
    // 40 tiling and the transparency.
    Material value;
    value.name = m["name"].get<std::string>();
    std::optional<std::string> bad;
    std::string field;
    for (auto& [key, v] : m.items()) {
      // Remembered outside the loop so that the message below can name the member that stopped it.
      field = key;
      if (key == "name") continue;
      if (key == "color") {
        bad = ReadFloats(v, &value.color[0], 4);
      } else if (key == "offset") {
        bad = ReadFloats(v, &value.mainTextureOffset[0], 2);
      } else if (key == "scale") {
        bad = ReadFloats(v, &value.mainTextureScale[0], 2);
      } else if (key == "transparent") {
        if (!v.is_boolean())
          bad = "expected true or false";
        else
          value.transparent = v.get<bool>();
      } else if (key == "texture") {
        // Null means no texture, which is what the scratch value already holds.
        if (v.is_null()) continue;
        std::string error;
        Texture* t = v.is_string() ? TextureLibrary::Of(world_).Find(v.get<std::string>(), &error) : nullptr;
        if (!v.is_string())
          bad = "expected a texture name";
        else if (!t)
          bad = error;
        else
          value.mainTexture = t;
      } else {
        bad = "unknown member (name, color, texture, offset, scale, transparent)";
      }
      // Stops at the first bad member, so an entry adds at most one line to the problems.
      if (bad) break;
    }
    if (bad) {
      problems.push_back(where + "/" + field + ": " + *bad);
      continue;
    }
    // Written into the existing object when there is one, so renderers that share it show the new
    // values. Per-renderer copies made earlier by material() keep theirs.
    Material& target = Define(value.name);
    target.color = value.color;
    target.mainTexture = value.mainTexture;
    target.mainTextureOffset = value.mainTextureOffset;
    target.mainTextureScale = value.mainTextureScale;
    target.transparent = value.transparent;
  }
  return problems;
}

void MaterialLibrary::LoadContentOnce(const std::filesystem::path& contentDir) {
  if (contentLoaded_) return;
  // Set before the work starts, so a missing or faulty file is not tried again, and later calls do
  // nothing even with another folder.
  contentLoaded_ = true;
  auto& textures = TextureLibrary::Of(world_);
  // The folder must be known before LoadFile runs, because materials in the file may name PNG
  // textures. A folder that was set earlier is kept.
  if (textures.TextureDir().empty()) textures.SetTextureDir(contentDir / "textures");
  const auto file = contentDir / "textures" / "materials.json";
  if (!std::filesystem::exists(file)) return;
  for (const std::string& problem : LoadFile(file)) log::Line(problem);
}

// Looks only in the libraries as they stand and does not load the content file; LoadRenderAsset
// does that first. An unknown material is an error here and is not created.
Identity* ResolveRenderAsset(World& world, std::string_view kind, std::string_view name, std::string& error) {
  if (kind == "material") {
    if (Material* m = MaterialLibrary::Of(world).Find(name)) return m;
    error = "unknown material \"" + std::string(name) + "\"";
    return nullptr;
  }
  if (kind == "texture") return TextureLibrary::Of(world).Find(name, &error);
  error = "not a render asset kind: \"" + std::string(kind) + "\"";
  return nullptr;
}

namespace {
// The scene loader's asset registry asks here for "material" and "texture" names.
Identity* LoadRenderAsset(const scenes::AssetRequest& r, std::string& error) {
  // Must precede the lookup, or the first request for a material that exists only in
  // materials.json would fail. Later requests return from it at once.
  MaterialLibrary::Of(r.world).LoadContentOnce(r.contentDir);
  return ResolveRenderAsset(r.world, r.kind, r.name, error);
}
// The initialiser does the work: both kinds are registered while the program's static objects are
// set up. The bools only give the calls a place to run.
const bool kMaterialKind = scenes::Assets::RegisterKind("material", LoadRenderAsset);
const bool kTextureKind = scenes::Assets::RegisterKind("texture", LoadRenderAsset);
}  // namespace

// ---- meshes ------------------------------------------------------------------------------

namespace {
// The order must match enum Mesh, since MeshName and MeshFromName turn an index into a Mesh and
// back by a plain cast.
constexpr std::array<const char*, 7> kMeshNames = {"Cube",  "Sphere", "Cylinder", "Capsule",
                                                   "Plane", "Quad",   "Cone"};
}

// A value outside the table gives "?" instead of reading past its end.
const char* MeshName(Mesh mesh) {
  const auto i = static_cast<size_t>(mesh);
  return i < kMeshNames.size() ? kMeshNames[i] : "?";
}

std::optional<Mesh> MeshFromName(std::string_view name) {
  for (size_t i = 0; i < kMeshNames.size(); ++i)
    if (name == kMeshNames[i]) return static_cast<Mesh>(i);
  return std::nullopt;
}

// ---- components --------------------------------------------------------------------------

Material* MeshRenderer::sharedMaterial() const {
  // The copy is tested by its presence, not by ownsInstance: a renderer copied from another holds
  // the original's copy without owning it and must still draw with it.
  if (slot_.instance) return slot_.instance.get();
  return slot_.shared.Get();
}

// Drops only this renderer's hold on the copy; others that share it keep it alive. With the flag
// cleared, the next material() call makes a new copy, from m.
void MeshRenderer::SetSharedMaterial(Material* m) {
  slot_.shared = m;
  slot_.instance.reset();
  slot_.ownsInstance = false;
}

Material& MeshRenderer::material() {
  // Not owning covers two cases: no copy yet, or one shared with the renderer this was copied
  // from. In the second, the base is that shared copy, so a renderer showing "Sand (Instance)"
  // gets "Sand (Instance) (Instance)" and takes over changes made so far. Clone finishes before
  // the slot is assigned, so the old instance lives long enough to be read.
  if (!slot_.ownsInstance) {
    const Material* base = sharedMaterial();
    if (!base) base = MaterialLibrary::Of(GetWorld()).Find("Default");
    // Default is built in, so base is never null here.
    slot_.instance = std::shared_ptr<Material>(base->Clone(base->name + " (Instance)"));
    slot_.ownsInstance = true;
  }
  return *slot_.instance;
}

// "material" binds the whole slot, so setting and copying that field go through
// FieldTraits<MaterialSlot>, which keeps link, copy and ownership flag in step.
void MeshRenderer::Describe(reflect::ClassBuilder<MeshRenderer>& c) {
  c.Field("mesh", &MeshRenderer::mesh)
      .Field("material", &MeshRenderer::slot_)
      .Field("castShadows", &MeshRenderer::castShadows)
      .Field("receiveShadows", &MeshRenderer::receiveShadows);
}
BW_REGISTER(MeshRenderer)

void Camera::Describe(reflect::ClassBuilder<Camera>& c) {
  c.Field("fieldOfView", &Camera::fieldOfView)
      .Field("near", &Camera::near)
      .Field("far", &Camera::far)
      .Field("clearColor", &Camera::clearColor)
      .Field("sky", &Camera::sky)
      .Field("depth", &Camera::depth);
}
BW_REGISTER(Camera)

void Light::Describe(reflect::ClassBuilder<Light>& c) {
  c.Field("type", &Light::type)
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity)
      .Field("shadows", &Light::shadows);
}
BW_REGISTER(Light)

void RenderEnvironment::Describe(reflect::ClassBuilder<RenderEnvironment>& c) {
  c.Field("skyTop", &RenderEnvironment::skyTop)
      .Field("skyHorizon", &RenderEnvironment::skyHorizon)
      .Field("ground", &RenderEnvironment::ground)
      .Field("ambient", &RenderEnvironment::ambient)
      .Field("fog", &RenderEnvironment::fog)
      .Field("fogColor", &RenderEnvironment::fogColor)
      .Field("fogStart", &RenderEnvironment::fogStart)
      .Field("fogEnd", &RenderEnvironment::fogEnd);
}
BW_REGISTER(RenderEnvironment)

// ---- the snapshot ------------------------------------------------------------------------

namespace {
// The hook sits in a function-local static, so it is initialised on first use, even when another
// file's static initialiser sets it.
ActiveCameraHook& CameraHook() {
  static ActiveCameraHook hook = nullptr;
  return hook;
}
}  // namespace

void SetActiveCameraHook(ActiveCameraHook hook) { CameraHook() = hook; }

namespace {
// These overloads turn an object pointer, a component pointer or a Ref to either into an object,
// so FindActiveCamera compiles with whichever of them vehicles::ActiveCamera returns. The ones not
// needed would otherwise raise unused warnings.
[[maybe_unused]] Object* AsObject(Object* o) { return o; }
[[maybe_unused]] Object* AsObject(Component* c) { return c ? &c->GetObject() : nullptr; }
template <class T>
[[maybe_unused]] Object* AsObject(const Ref<T>& r) {
  return AsObject(r.Get());
}

// Accepts null and inactive objects and answers null for both, which lets FindActiveCamera move on
// to its next source.
Camera* EnabledCameraOn(Object* o) {
  if (!o || !o->activeInHierarchy()) return nullptr;
  for (Camera* c : o->GetComponents<Camera>())
    if (c->enabled()) return c;
  return nullptr;
}
}  // namespace

// Tries three sources in order: the hook, the vehicle layer, then all active objects by depth. The
// first two count only if their object is active and has an enabled camera; otherwise the search
// goes on, so a switched-off rig does not leave the screen without a view.
Camera* FindActiveCamera(World& world) {
  if (ActiveCameraHook hook = CameraHook())
    if (Camera* c = EnabledCameraOn(hook(world))) return c;
  // The vehicle layer knows which rig the player looks through.
  if (Camera* c = EnabledCameraOn(AsObject(vehicles::ActiveCamera(world)))) return c;
  // The strict comparison keeps the earlier camera on a tie: depths 0, 5, 5 select the second one.
  Camera* best = nullptr;
  world.VisitActive([&](Object& o) {
    for (Camera* c : o.GetComponents<Camera>())
      if (c->enabled() && (!best || c->depth > best->depth)) best = c;
    return true;
  });
  return best;
}

// Scales the pixel's place in the view by the half-size of the view at that depth, then applies
// the camera's pose. With a 60 degree field of view on 1920 x 1080, tanHalf is about 0.577; the
// top right corner at depth 10 gives local (10.26, 5.77, 10). The depth runs along the forward
// axis, so such a point is farther than 10 m from the camera.
glm::vec3 ScreenToWorldPoint(const Camera& camera, glm::vec2 px, float depth, glm::vec2 screen) {
  const Object& o = camera.GetObject();
  const float tanHalf = std::tan(glm::radians(camera.fieldOfView) * 0.5f);
  // A screen with no width or height avoids the division and is treated as its centre, which
  // yields the point straight ahead.
  const float aspect = screen.y > 0 ? screen.x / screen.y : 1.0f;
  const glm::vec2 ndc = screen.x > 0 && screen.y > 0 ? px / screen * 2.0f - 1.0f : glm::vec2(0.0f);
  const glm::vec3 local(ndc.x * tanHalf * aspect * depth, ndc.y * tanHalf * depth, depth);
  return o.position() + o.rotation() * local;
}

namespace {

// A static, level, flat box or plane (the beach, a seabed, a floor) casts its shadow only onto
// what lies under it, where nothing is seen: it draws nothing into the shadow map, which on a
// software rasteriser saves most of the map's fill. Moving things, and anything static that
// stands up from the ground, still cast.
bool IsStaticGroundSlab(const Object& o, const glm::mat4& world, Mesh mesh) {
  if (mesh != Mesh::Cube && mesh != Mesh::Plane && mesh != Mesh::Quad) return false;
  bool isStatic = false;
  // A static parent makes its children static here, so the whole chain upwards is searched until
  // one is found.
  for (const Object* x = &o; x && !isStatic; x = x->parent()) isStatic = x->isStatic();
  if (!isStatic) return false;
  // The first three columns of the matrix are the local axes in world space; their lengths are the
  // object's scale.
  const glm::vec3 axes[3] = {glm::vec3(world[0]), glm::vec3(world[1]), glm::vec3(world[2])};
  int upright = 0;  // the local axis nearest to the world's up
  float best = -1;
  for (int i = 0; i < 3; ++i) {
    const float len = glm::length(axes[i]);
    // The share of the axis that points up or down: 1 when vertical, 0 when level. An axis scaled
    // to zero counts as level and avoids a division by zero.
    const float along = len > 0 ? std::abs(axes[i].y) / len : 0;
    if (along > best) {
      best = along;
      upright = i;
    }
  }
  // 0.95 is the cosine of about 18 degrees, the largest tilt that still counts as level.
  if (best < 0.95f) return false;  // tilted: its sides may show shadows
  // For a cube, both level sides must be at least 8 times the thickness: 300 x 1 x 300 counts as a
  // slab, while 4 x 1 x 4 does not and keeps its shadow.
  const float thickness = mesh == Mesh::Cube ? glm::length(axes[upright]) : 0.0f;
  for (int i = 0; i < 3; ++i)
    if (i != upright && glm::length(axes[i]) < 8 * thickness) return false;
  return true;
}

}  // namespace

// Wraps the mesh in a box given by half extents, scales these by the world axes and takes the
// distance from centre to corner. An unscaled cube gives sqrt(0.75), about 0.87, and a plane
// sqrt(50), about 7.07. The sizes must follow those stated for Mesh, or items vanish while still
// partly in view.
BoundingSphere MeshBounds(Mesh mesh, const glm::mat4& world) {
  // Half extents of the mesh along its own axes.
  glm::vec3 half(0.5f);
  if (mesh == Mesh::Cylinder || mesh == Mesh::Capsule) half.y = 1.0f;
  if (mesh == Mesh::Plane) half = {5.0f, 0.0f, 5.0f};
  if (mesh == Mesh::Quad) half.z = 0.0f;
  const glm::vec3 a = glm::vec3(world[0]) * half.x, b = glm::vec3(world[1]) * half.y,
                  c = glm::vec3(world[2]) * half.z;
  return {glm::vec3(world[3]), std::sqrt(glm::dot(a, a) + glm::dot(b, b) + glm::dot(c, c))};
}

// Rejects a sphere as soon as one plane has it wholly outside. The test leans towards true: a
// sphere beyond a corner of the volume can pass all six planes and is then merely drawn for
// nothing.
bool MayBeVisible(const glm::mat4& clip, const BoundingSphere& sphere) {
  // The planes of the clip volume are row 3 ± rows 0, 1 and 2 of the matrix.
  const glm::vec4 p(sphere.centre, 1.0f);
  for (int axis = 0; axis < 3; ++axis)
    for (float side : {1.0f, -1.0f}) {
      glm::vec4 plane;
      // glm stores columns first, so clip[k][3] walks along row 3. With side +1 the plane states w
      // + x >= 0, with -1 it states w - x >= 0, and likewise for y and z.
      for (int k = 0; k < 4; ++k) plane[k] = clip[k][3] + side * clip[k][axis];
      const float length = glm::length(glm::vec3(plane));
      // The plane is not normalised, so the radius is multiplied by its length instead. With a dot
      // product of -3 and a length of 2, the centre lies 1.5 outside: radius 1 is rejected, radius
      // 2 is kept. A plane without direction is skipped.
      if (length > 0 && glm::dot(plane, p) < -sphere.radius * length) return false;
    }
  return true;
}

// Copies what is needed to draw into values, in one walk plus the camera search. Whatever is not
// found keeps the defaults of its struct, and for camera and light found stays false.
RenderScene BuildRenderScene(World& world) {
  RenderScene scene;
  const Material* fallback = MaterialLibrary::Of(world).Find("Default");
  bool haveEnvironment = false;
  world.VisitActive([&](Object& o) {
    for (auto& comp : o.components()) {
      Component* c = comp.get();
      if (auto* r = dynamic_cast<MeshRenderer*>(c)) {
        if (!r->enabled()) continue;
        const Material* m = r->sharedMaterial();
        // The fallback is not null, since the library's constructor defines "Default".
        if (!m) m = fallback;
        DrawItem item;
        item.world = o.localToWorldMatrix();
        item.mesh = r->mesh;
        item.color = m->color;
        if (const Texture* t = m->mainTexture.Get()) {
          item.texture = t->name;
          item.textureAsset = t;
        }
        item.textureOffset = m->mainTextureOffset;
        item.textureScale = m->mainTextureScale;
        item.transparent = m->transparent;
        // The renderer's own setting is only narrowed: a ground slab is taken out of the shadow
        // map, but a renderer with castShadows off is not switched on.
        item.castShadows = r->castShadows && !IsStaticGroundSlab(o, item.world, r->mesh);
        item.receiveShadows = r->receiveShadows;
        item.object = o.Id();
        scene.items.push_back(std::move(item));
      } else if (auto* p = dynamic_cast<physics::ParticleSystem*>(c)) {
        // Each live grain is a small sphere of the system's colour; grains cast no shadow.
        for (const glm::vec3& at : p->Positions()) {
          DrawItem item;
          // The sphere mesh has diameter 1, so the system's size becomes the grain's diameter.
          // Only position and size enter the matrix; the object's own rotation and scale do not.
          item.world = glm::scale(glm::translate(glm::mat4(1.0f), at), glm::vec3(p->size));
          item.mesh = Mesh::Sphere;
          item.color = p->color;
          item.castShadows = false;
          item.object = o.Id();
          scene.items.push_back(std::move(item));
        }
      } else if (auto* l = dynamic_cast<Light*>(c)) {
        // The first enabled light in the walk wins, and found doubles as the mark that it was
        // taken.
        if (!l->enabled() || scene.light.found) continue;
        scene.light.found = true;
        scene.light.direction = glm::normalize(o.rotation() * glm::vec3(0, 0, 1));
        scene.light.color = l->color;
        scene.light.intensity = l->intensity;
        scene.light.shadows = l->shadows;
      } else if (auto* e = dynamic_cast<RenderEnvironment*>(c)) {
        // Environment has no found member, so a local flag remembers that the first enabled one
        // was taken.
        if (!e->enabled() || haveEnvironment) continue;
        haveEnvironment = true;
        // Filled by position: the order must match the members of Environment, where several
        // neighbours share a type and a swap would still compile.
        scene.environment = {e->skyTop, e->skyHorizon, e->ground,   e->ambient,
                             e->fog,    e->fogColor,   e->fogStart, e->fogEnd};
      }
    }
    return true;
  });
  if (Camera* cam = FindActiveCamera(world)) {
    Object& o = cam->GetObject();
    CameraView& v = scene.camera;
    v.found = true;
    v.position = o.position();
    // For a unit quaternion the conjugate is the inverse. The view first moves the camera to the
    // origin and then undoes its rotation: an unrotated camera at (0, 2, -10) sees the world
    // origin at (0, -2, 10), 10 m ahead and 2 m below.
    const glm::quat q = o.rotation();
    v.forward = q * glm::vec3(0, 0, 1);
    // The inverse of the camera's pose without its scale: a scaled camera rig still sees
    // the world at its true size.
    v.view = glm::mat4_cast(glm::conjugate(q)) * glm::translate(glm::mat4(1.0f), -v.position);
    v.fieldOfView = cam->fieldOfView;
    v.near = cam->near;
    v.far = cam->far;
    v.clearColor = cam->clearColor;
    v.sky = cam->sky;
  }
  return scene;
}

// Call once per frame. It updates three measures (a smoothed time, a count of slow frames and a
// run of quick ones) and then moves the scale by at most one step.
float AdaptiveRenderScale::Note(double seconds) {
  // Written as a negation so that NaN is ignored too; it would otherwise stay in the smoothed
  // time.
  if (!(seconds > 0)) return scale_;
  // Zero stands for no sample yet, so the first frame sets the mean directly. After that a frame
  // has a weight of a tenth: 10 ms followed by 20 ms gives 11 ms.
  smoothed_ = smoothed_ == 0 ? seconds : smoothed_ * 0.9 + seconds * 0.1;
  bool& slot = slow_[static_cast<size_t>(framesSinceChange_ % kSlowWindow)];
  // The frame that leaves the ring is taken off the count before its slot is overwritten, so
  // slowCount_ equals the number of true slots without a recount.
  slowCount_ -= slot ? 1 : 0;
  slot = seconds > kBudget;
  slowCount_ += slot ? 1 : 0;
  ++framesSinceChange_;
  // Counts frames since the last one over 12.5 ms, three quarters of the budget.
  framesSinceHold_ = seconds > kBudget * kHoldAbove ? 0 : framesSinceHold_ + 1;
  float next = scale_;
  // Steps down when the mean passes about 15.3 ms or two slow frames are in the ring. smoothed_
  // carries over a change of scale, so the gap of five frames lets new times weigh in before the
  // next step. Stepping up needs a mean under about 8.3 ms and 60 frames both since the last
  // change and since the last held frame.
  if ((smoothed_ > kBudget * kDownAbove || slowCount_ >= kSlowDown) && framesSinceChange_ >= 5)
    next = std::max(kMin, scale_ - kStep);
  else if (smoothed_ < kBudget * kUpBelow && framesSinceChange_ >= 60 && framesSinceHold_ >= 60)
    next = std::min(kMax, scale_ + kStep);
  // At a limit next equals scale_, so nothing is cleared and the counts run on.
  if (next != scale_) {
    // Whole steps of 0.05 from the start, whatever the float sums round to.
    scale_ = std::round(next * 20.0f) / 20.0f;
    framesSinceChange_ = 0;
    // Slow frames at the old scale say nothing of the new one.
    slow_.fill(false);
    // Must go with the cleared ring, or later subtractions would no longer match the slots.
    slowCount_ = 0;
  }
  return scale_;
}

// Forgets all measurements, so the next frame seeds the mean afresh. A scale outside 0.5..1 is
// brought to the nearer limit.
void AdaptiveRenderScale::Reset(float scale) {
  scale_ = std::clamp(scale, kMin, kMax);
  smoothed_ = 0;
  framesSinceChange_ = 0;
  framesSinceHold_ = 0;
  slow_.fill(false);
  slowCount_ = 0;
}

}  // namespace bw::render

// ---- scene-file fields -------------------------------------------------------------------
namespace bw::reflect {
namespace {
// Shared by the material, texture and slot fields. f changes only on success or on an explicit
// null, so a failed assignment keeps the former link.
template <class T>
std::optional<std::string> AssignAsset(Ref<T>& f, const Value& v, const Resolver& r, const char* kind) {
  if (v.IsNull()) {
    f = nullptr;
    return std::nullopt;
  }
  if (!v.IsString()) return std::string("expected a ") + kind + " name, found " + v.Describe();
  std::string error;
  Identity* found = r.ResolveAsset(kind, v.AsString(), error);
  // The resolver's own reason is preferred; the general text appears only when it gave none.
  if (!found) return error.empty() ? std::string("unknown ") + kind + " \"" + v.AsString() + "\"" : error;
  // The registry hands back a plain Identity, so the real type is checked before the link is made.
  auto* typed = dynamic_cast<T*>(found);
  if (!typed) return "\"" + v.AsString() + "\" is not a " + kind;
  f = typed;
  return std::nullopt;
}
}  // namespace

std::optional<std::string> FieldTraits<Ref<render::Material>>::Assign(Ref<render::Material>& f,
                                                                      const Value& v, const Resolver& r) {
  return AssignAsset(f, v, r, "material");
}

std::optional<std::string> FieldTraits<Ref<render::Texture>>::Assign(Ref<render::Texture>& f, const Value& v,
                                                                     const Resolver& r) {
  return AssignAsset(f, v, r, "texture");
}

std::optional<std::string> FieldTraits<render::MaterialSlot>::Assign(render::MaterialSlot& f, const Value& v,
                                                                     const Resolver& r) {
  // Resolved into a local first, so a bad name leaves the slot as it was. On success the slot ends
  // in the same state as after SetSharedMaterial.
  Ref<render::Material> m;
  if (auto e = AssignAsset(m, v, r, "material")) return e;
  f.shared = m;
  f.instance.reset();
  f.ownsInstance = false;
  return std::nullopt;
}

std::optional<std::string> FieldTraits<render::Mesh>::Assign(render::Mesh& f, const Value& v,
                                                             const Resolver&) {
  if (v.IsString()) {
    if (auto m = render::MeshFromName(v.AsString())) {
      f = *m;
      return std::nullopt;
    }
    return "unknown mesh " + v.Describe() + " (Cube, Sphere, Cylinder, Capsule, Plane, Quad, Cone)";
  }
  if (v.IsNumber()) {
    const double d = v.AsNumber();
    // The range is tested before the cast, because converting a double that does not fit an int is
    // undefined. The number 2 gives Cylinder, while 2.5, 7 and NaN fall through to the message
    // below. The limit 6 is the last enum value, Cone, so a new mesh needs this limit and both
    // name lists changed.
    if (d >= 0 && d <= 6 && d == static_cast<int>(d)) {
      f = static_cast<render::Mesh>(static_cast<int>(d));
      return std::nullopt;
    }
  }
  return "expected a mesh name (Cube, Sphere, Cylinder, Capsule, Plane, Quad, Cone), found " + v.Describe();
}

}  // namespace bw::reflect
