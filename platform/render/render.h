#pragma once
// The render model: materials, textures, mesh renderers, cameras, lights, and the flat
// snapshot of what to draw. No GL here: render_gl draws a RenderScene, tests inspect it.
//
//   auto& r = truck.AddComponent<bw::render::MeshRenderer>();
//   r.mesh = bw::render::Mesh::Cube;
//   r.SetSharedMaterial(bw::render::MaterialLibrary::Of(world).Find("Wood"));
//   r.material().color = {1, 0, 0, 1};   // first read: this renderer gets its own copy
//
// Shared materials and textures live in per-World libraries (World services) and are
// named; scene files link them by name.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/core/ref.h"
#include "platform/reflect/reflect.h"

namespace bw {
class World;
}

namespace bw::render {

// ---- assets ------------------------------------------------------------------------------

/// A texture by name: procedural ("sand", "water", "brick", "concrete", "wood", "grass",
/// "checker", "stripes", "white") or a PNG file content/textures/<name>.png. Pixels are made
/// or decoded by the GL renderer; the model knows the name, the source and the size.
class Texture final : public Identity {
 public:
  enum class Source { Procedural, File, Pixels };
  std::string name;
  Source source = Source::Procedural;
  std::filesystem::path file;  ///< the PNG for Source::File
  /// RGBA8 rows, top row first, width × height × 4 bytes, for Source::Pixels (a downloaded picture).
  std::shared_ptr<const std::vector<uint8_t>> pixels;
  int width = 256, height = 256;
  /// Bumped whenever the texture's content changes, so renderers upload it again.
  int version = 0;
};

/// A material: colour (display RGBA in 0..1, default white), main texture, its offset and scale,
/// transparency. Offset is (u, v) in texture widths: 0.5 shifts the image by half its size.
class Material final : public Identity {
 public:
  std::string name;
  glm::vec4 color{1.0f};
  /// Main texture; empty means none (the colour alone).
  Ref<Texture> mainTexture;
  glm::vec2 mainTextureOffset{0.0f};
  glm::vec2 mainTextureScale{1.0f};
  /// Blended with alpha = color.a, drawn after opaque things, back to front.
  bool transparent = false;

  /// A copy of every property under another name (per-renderer copies).
  std::unique_ptr<Material> Clone(std::string newName) const;
};

/// The procedural texture names the GL renderer can make.
const std::vector<std::string>& ProceduralTextureNames();

/// A World's textures by name. Made on first use of a name; lives as long as the World.
class TextureLibrary {
 public:
  explicit TextureLibrary(World& world);
  static TextureLibrary& Of(World& world);

  /// Where "<name>.png" files are looked up (default: no folder, procedural names only).
  void SetTextureDir(std::filesystem::path dir) { dir_ = std::move(dir); }
  const std::filesystem::path& TextureDir() const { return dir_; }
  /// A texture by name: a known one, a procedural name, or a PNG in the texture folder.
  /// Null with the reason in `error` when the name is none of these or the PNG is unreadable.
  Texture* Find(std::string_view name, std::string* error = nullptr);
  /// Defines (or replaces, bumping its version) a texture from pixels: RGBA8 rows, top row
  /// first. Null when the size does not match the pixels.
  Texture* DefinePixels(std::string_view name, int width, int height, std::vector<uint8_t> rgba);

 private:
  std::filesystem::path dir_;
  std::map<std::string, std::unique_ptr<Texture>, std::less<>> textures_;
};

/// A World's shared materials by name. Starts with the built-in set used by the beach and
/// the machines ("Default", "Sand", "Water", "Brick", "Concrete", "Wood", "Grass", "Glass",
/// "Checker", plain colours "White", "Black", "Grey", "Red", "Orange", "Yellow", "Green",
/// "Blue", "Brown", "Skin", "Steel", "Rubber"). Materials live as long as the World.
class MaterialLibrary {
 public:
  explicit MaterialLibrary(World& world);
  static MaterialLibrary& Of(World& world);

  /// The shared material of that name, or null.
  Material* Find(std::string_view name);
  /// The shared material of that name, created (white, untextured) when it does not exist.
  Material& Define(std::string_view name);
  std::vector<std::string> Names() const;

  /// Defines (or redefines) shared materials from a JSON file:
  ///   {"materials": [{"name": "TruckYellow", "color": [0.95, 0.75, 0.1, 1], "texture": "stripes",
  ///                   "offset": [0, 0], "scale": [1, 1], "transparent": false}]}
  /// Only "name" is required. Returns one line per problem ("file: /materials/2/color: reason");
  /// an entry with a problem is skipped whole, the others are defined.
  std::vector<std::string> LoadFile(const std::filesystem::path& file);
  /// Loads <contentDir>/textures/materials.json once per World when it exists (the scene
  /// loader's asset requests do this), logging its problems.
  void LoadContentOnce(const std::filesystem::path& contentDir);

 private:
  World& world_;
  bool contentLoaded_ = false;
  std::map<std::string, std::unique_ptr<Material>, std::less<>> materials_;
};

/// Resolves the render asset kinds "material" and "texture" by name for the scene loader's
/// asset registry. Null with a reason for other kinds or unknown names.
Identity* ResolveRenderAsset(World& world, std::string_view kind, std::string_view name, std::string& error);

// ---- components --------------------------------------------------------------------------

/// Primitive meshes, all centred on the origin: Cube 1 m edges; Sphere diameter 1; Cylinder
/// diameter 1, height 2 (Y −1..1); Capsule diameter 1, height 2; Plane 10 × 10 m in XZ
/// facing +Y; Quad 1 × 1 m in XY facing −Z (towards a default camera); Cone base diameter 1
/// at Y −0.5, apex at Y 0.5.
enum class Mesh { Cube, Sphere, Cylinder, Capsule, Plane, Quad, Cone };
const char* MeshName(Mesh mesh);
std::optional<Mesh> MeshFromName(std::string_view name);

/// A renderer's material reference: a library material, or a per-renderer copy. A copied
/// renderer (Instantiate) shares its original's copy until it reads material() itself.
struct MaterialSlot {
  Ref<Material> shared;
  std::shared_ptr<Material> instance;
  bool ownsInstance = false;
};

/// Draws a primitive mesh with a material at its object's world matrix.
class MeshRenderer : public Component {
  BW_CLASS(MeshRenderer)
 public:
  Mesh mesh = Mesh::Cube;
  bool castShadows = true;
  bool receiveShadows = true;

  /// The material drawn: the per-renderer copy once one exists, else the shared one. Null
  /// when none was set (drawn with "Default").
  Material* sharedMaterial() const;
  /// Uses `m` shared: later changes to `m` show on every renderer using it. Drops this
  /// renderer's copy, if any. Null: drawn with "Default".
  void SetSharedMaterial(Material* m);
  /// This renderer's own material: the first read copies the shared one ("<name> (Instance)"),
  /// so changes through it affect this renderer only. Valid while the renderer lives.
  Material& material();
  /// Assigning a material uses it directly (no copy), as SetSharedMaterial.
  void SetMaterial(Material* m) { SetSharedMaterial(m); }
  bool HasOwnMaterial() const { return slot_.ownsInstance; }

 private:
  MaterialSlot slot_;
};

/// A perspective camera at its object's pose, looking along the object's forward (+Z).
class Camera : public Component {
  BW_CLASS(Camera)
 public:
  float fieldOfView = 60.0f;  ///< vertical, degrees
  float near = 0.3f;          ///< metres
  float far = 1000.0f;        ///< metres
  /// Clear colour where no sky is drawn (sky false), and the fog colour's fallback.
  glm::vec4 clearColor{0.19f, 0.30f, 0.47f, 1.0f};
  /// Draw the sky gradient behind everything (else clear to clearColor).
  bool sky = true;
  /// Among several enabled cameras without a vehicle rig, the highest depth draws.
  float depth = 0.0f;
};

/// A directional light shining along its object's forward.
class Light : public Component {
  BW_CLASS(Light)
 public:
  enum class Type { Directional };
  Type type = Type::Directional;
  glm::vec3 color{1.0f, 0.96f, 0.88f};
  float intensity = 1.0f;
  bool shadows = true;
};

/// Optional scene-wide look: sky gradient, ambient light and fog. The first active one wins;
/// without one the beach defaults apply.
class RenderEnvironment : public Component {
  BW_CLASS(RenderEnvironment)
 public:
  glm::vec3 skyTop{0.25f, 0.52f, 0.90f};
  glm::vec3 skyHorizon{0.78f, 0.88f, 0.97f};
  glm::vec3 ground{0.80f, 0.74f, 0.60f};
  glm::vec3 ambient{0.42f, 0.46f, 0.52f};
  bool fog = true;
  glm::vec3 fogColor{0.78f, 0.88f, 0.97f};
  float fogStart = 60.0f;  ///< metres from the camera
  float fogEnd = 420.0f;
};

// ---- the snapshot ------------------------------------------------------------------------

/// One thing to draw, copied out of the World: valid on its own after the frame.
struct DrawItem {
  glm::mat4 world{1.0f};  ///< object to world, left-handed world
  Mesh mesh = Mesh::Cube;
  glm::vec4 color{1.0f};
  std::string texture;                    ///< texture name, empty for none
  const Texture* textureAsset = nullptr;  ///< valid while the World lives
  glm::vec2 textureOffset{0.0f}, textureScale{1.0f};
  bool transparent = false;
  bool castShadows = true;
  bool receiveShadows = true;
  ObjectId object;  ///< the object drawn (for debugging and tests)
};

struct CameraView {
  bool found = false;
  /// World to camera in the game's left-handed convention: camera at the origin looking +Z,
  /// +Y up, +X right. The GL renderer flips Z to reach GL's right-handed eye space.
  glm::mat4 view{1.0f};
  glm::vec3 position{0.0f}, forward{0.0f, 0.0f, 1.0f};
  float fieldOfView = 60.0f, near = 0.3f, far = 1000.0f;
  glm::vec4 clearColor{0.19f, 0.30f, 0.47f, 1.0f};
  bool sky = true;
};

struct LightView {
  bool found = false;
  glm::vec3 direction{0.3f, -0.8f, 0.5f};  ///< normalised, the way the light travels
  glm::vec3 color{1.0f};
  float intensity = 1.0f;
  bool shadows = true;
};

struct Environment {
  glm::vec3 skyTop{0.25f, 0.52f, 0.90f}, skyHorizon{0.78f, 0.88f, 0.97f}, ground{0.80f, 0.74f, 0.60f};
  glm::vec3 ambient{0.42f, 0.46f, 0.52f};
  bool fog = true;
  glm::vec3 fogColor{0.78f, 0.88f, 0.97f};
  float fogStart = 60.0f, fogEnd = 420.0f;
};

struct RenderScene {
  std::vector<DrawItem> items;  ///< scene order; the renderer sorts
  CameraView camera;
  LightView light;
  Environment environment;
};

/// The camera object the scene is drawn from: the vehicle layer's active camera when it has
/// one, else the enabled Camera of an active object with the highest depth (first in scene
/// order on ties). Null when there is none.
Camera* FindActiveCamera(World& world);

/// Walks the active objects of `world` in scene order: every enabled MeshRenderer becomes a
/// DrawItem; the active camera, the first enabled Light and the first RenderEnvironment fill
/// the rest. Renderers on inactive objects and disabled renderers are skipped.
RenderScene BuildRenderScene(World& world);

/// A sphere round everything a primitive mesh draws at `world` (the sizes on Mesh): the
/// renderer skips an item whose sphere lies outside the view or the shadow map's box.
struct BoundingSphere {
  glm::vec3 centre{0.0f};
  float radius = 0;
};
BoundingSphere MeshBounds(Mesh mesh, const glm::mat4& world);
/// Whether any of the sphere may lie inside the clip volume of `clip` (a projection times a
/// view, GL's −w..w on each axis). False only when it lies wholly outside one of the six planes.
bool MayBeVisible(const glm::mat4& clip, const BoundingSphere& sphere);

/// The world point `depth` metres in front of `camera` (along its forward) under screen pixel
/// `px` (origin bottom-left) of a screen of `screen` pixels: depth = near gives the point on the
/// near plane, depth = far the one on the far plane. The camera's scale is not part of its view.
glm::vec3 ScreenToWorldPoint(const Camera& camera, glm::vec2 px, float depth, glm::vec2 screen);

/// The 3D picture's scale (each side, between half and full size) on a machine that draws on
/// its CPU, chosen from the measured frame time. Most of such a frame scales with the pixel
/// count, so the scale steps down by 0.05 (at most every fifth frame) while the smoothed frame
/// time is over 92 % of 1/60 s, and back up (at most once a second) only while it stays under
/// half of it: a frame's spread around its mean (a shadow-map redraw, a busy step) then still
/// fits the budget, and a picture that just fits is not made sharper into the next spike.
/// What counts is the slow frames, not only the mean: two frames over the budget among the last
/// hundred at this scale step it down as well, and a frame over three quarters of the budget
/// holds the scale for a second before it may step up.
class AdaptiveRenderScale {
 public:
  explicit AdaptiveRenderScale(float start = 0.75f) : scale_(start) {}
  /// Takes the time of one whole frame (seconds; not positive: ignored); returns the scale.
  float Note(double seconds);
  float scale() const { return scale_; }
  void Reset(float scale);

  static constexpr double kBudget = 1.0 / 60.0;
  static constexpr double kDownAbove = 0.92, kUpBelow = 0.5, kHoldAbove = 0.75;
  static constexpr float kMin = 0.5f, kMax = 1.0f, kStep = 0.05f;
  static constexpr int kSlowWindow = 100, kSlowDown = 2;

 private:
  float scale_;
  double smoothed_ = 0;  // seconds
  int framesSinceChange_ = 0;
  int framesSinceHold_ = 0;  // frames since the last one over kHoldAbove of the budget
  // Which of the last kSlowWindow frames at this scale were over the budget (a ring).
  std::array<bool, kSlowWindow> slow_{};
  int slowCount_ = 0;
};

/// Camera lookup hook for the vehicle layer (or any rig): returns the camera object to draw
/// from, or null to let FindActiveCamera choose. One per process; empty by default.
using ActiveCameraHook = Object* (*)(World&);
void SetActiveCameraHook(ActiveCameraHook hook);

}  // namespace bw::render

// ---- scene-file fields -------------------------------------------------------------------
namespace bw::reflect {

/// A material link by name through the scene loader's asset registry ("Sand"); null clears it.
template <>
struct FieldTraits<Ref<render::Material>> {
  static std::string Name() { return "material"; }
  static std::optional<std::string> Assign(Ref<render::Material>& f, const Value& v, const Resolver& r);
  static void Copy(const Ref<render::Material>& a, Ref<render::Material>& b, const Remap&) { b = a; }
};

/// A texture link by name ("brick" or a PNG's name); null clears it.
template <>
struct FieldTraits<Ref<render::Texture>> {
  static std::string Name() { return "texture"; }
  static std::optional<std::string> Assign(Ref<render::Texture>& f, const Value& v, const Resolver& r);
  static void Copy(const Ref<render::Texture>& a, Ref<render::Texture>& b, const Remap&) { b = a; }
};

/// A renderer's material set by name in scene files; a copy shares the original's copy.
template <>
struct FieldTraits<render::MaterialSlot> {
  static std::string Name() { return "material"; }
  static std::optional<std::string> Assign(render::MaterialSlot& f, const Value& v, const Resolver& r);
  static void Copy(const render::MaterialSlot& a, render::MaterialSlot& b, const Remap&) {
    b.shared = a.shared;
    b.instance = a.instance;
    b.ownsInstance = false;
  }
};

/// A mesh kind by name ("Cube", "Sphere" ...) or by number.
template <>
struct FieldTraits<render::Mesh> {
  static std::string Name() { return "mesh"; }
  static std::optional<std::string> Assign(render::Mesh& f, const Value& v, const Resolver&);
  static void Copy(const render::Mesh& a, render::Mesh& b, const Remap&) { b = a; }
};

}  // namespace bw::reflect
