// The render model: shared materials versus per-renderer copies, asset links by name, and
// the draw list built from a World.
#include <filesystem>
#include <fstream>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/scenes/assets.h"
#include "support/world_fixture.h"

namespace bw::render {
namespace {

// Stands in for the scene loader: assets through the render libraries, objects by name.
class TestResolver : public reflect::Resolver {
 public:
  explicit TestResolver(World& w) : world_(w) {}
  // Writes error only when the lookup fails, so the caller's text is left as it was on success.
  Object* ResolveObject(std::string_view path, std::string& error) const override {
    Object* o = world_.Find(path);
    if (!o) error = "no object";
    return o;
  }
  // Goes to the same per-world libraries the tests read through lib(), so an assigned asset can be
  // compared with Find's result by pointer.
  Identity* ResolveAsset(std::string_view kind, std::string_view name, std::string& error) const override {
    return ResolveRenderAsset(world_, kind, name, error);
  }

 private:
  // Held by reference: the World has to outlive the resolver.
  World& world_;
};

reflect::Value Str(const char* s) { return reflect::Value{std::string(s)}; }

class RenderModel : public test::WorldTest {
 protected:
  MaterialLibrary& lib() { return MaterialLibrary::Of(world); }
  // Find gives null for a name the library does not hold, so a material that is not built in has
  // to be defined before this call.
  MeshRenderer& AddRenderer(const char* name, const char* material, Object* parent = nullptr) {
    auto& r = world.CreateObject(name, parent).AddComponent<MeshRenderer>();
    r.SetSharedMaterial(lib().Find(material));
    return r;
  }
  // The result points into s.items, so the scene must outlive it; a temporary scene lasts just to
  // the end of the full expression. Null means that nothing was drawn for the object.
  const DrawItem* ItemOf(const RenderScene& s, const Object& o) {
    for (const DrawItem& i : s.items)
      if (i.object == o.Id()) return &i;
    return nullptr;
  }
};

TEST_F(RenderModel, FirstReadOfMaterialCopiesOnlyForThatRenderer) {
  Material& brick = lib().Define("Wall");
  brick.color = {0.5f, 0.5f, 0.5f, 1};
  auto& a = AddRenderer("A", "Wall");
  auto& b = AddRenderer("B", "Wall");

  EXPECT_EQ(a.sharedMaterial(), &brick);
  // This first read makes the copy and switches the renderer to it, so the check of
  // sharedMaterial() against brick has to come before it.
  Material& own = a.material();
  EXPECT_NE(&own, &brick);
  EXPECT_EQ(own.name, "Wall (Instance)");
  EXPECT_EQ(own.color, brick.color);
  EXPECT_EQ(&a.material(), &own) << "a second read returns the same copy";
  EXPECT_EQ(a.sharedMaterial(), &own) << "after the copy, the renderer's material is its copy";

  own.color = {1, 0, 0, 1};
  own.mainTextureOffset = {0.25f, 0.5f};
  EXPECT_EQ(brick.color, glm::vec4(0.5f, 0.5f, 0.5f, 1)) << "the shared material is untouched";
  EXPECT_EQ(b.sharedMaterial(), &brick);

  // Built after the edits, since a scene holds the values as they were when it was built. A must
  // draw from its copy and B still from the library's material.
  const RenderScene s = BuildRenderScene(world);
  EXPECT_EQ(ItemOf(s, a.GetObject())->color, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(ItemOf(s, a.GetObject())->textureOffset, glm::vec2(0.25f, 0.5f));
  EXPECT_EQ(ItemOf(s, b.GetObject())->color, glm::vec4(0.5f, 0.5f, 0.5f, 1));
}

TEST_F(RenderModel, SharedMaterialChangesShowOnEveryRendererUsingIt) {
  Material& paint = lib().Define("Paint");
  auto& a = AddRenderer("A", "Paint");
  auto& b = AddRenderer("B", "Paint");
  auto& copied = AddRenderer("C", "Paint");
  copied.material();  // C keeps its own copy from before the change

  // Edits the library's object in place, with no new SetSharedMaterial call: A and B point at it,
  // so the next scene built shows the change.
  paint.mainTexture = TextureLibrary::Of(world).Find("brick");
  paint.mainTextureOffset = {0.5f, 0};
  const RenderScene s = BuildRenderScene(world);
  for (const MeshRenderer* r : {&a, &b}) {
    EXPECT_EQ(ItemOf(s, r->GetObject())->texture, "brick") << r->GetObject().name();
    EXPECT_EQ(ItemOf(s, r->GetObject())->textureOffset, glm::vec2(0.5f, 0));
  }
  EXPECT_EQ(ItemOf(s, copied.GetObject())->texture, "");

  // Assigning a shared material drops the renderer's copy: the shared one draws again.
  copied.SetSharedMaterial(&paint);
  EXPECT_FALSE(copied.HasOwnMaterial());
  // Needs a fresh scene, because s was built while C still had its copy. The temporary lives until
  // the whole check has run, so the pointer from ItemOf stays valid.
  EXPECT_EQ(ItemOf(BuildRenderScene(world), copied.GetObject())->texture, "brick");
}

TEST_F(RenderModel, RendererWithoutMaterialDrawsDefaultAndCopiesIt) {
  auto& r = world.CreateObject("Bare").AddComponent<MeshRenderer>();
  // Null is a legal state for a renderer. The draw list falls back to the library's Default
  // without storing it in the renderer, and a read of material() then copies that same Default.
  EXPECT_EQ(r.sharedMaterial(), nullptr);
  EXPECT_EQ(ItemOf(BuildRenderScene(world), r.GetObject())->color, lib().Find("Default")->color);
  EXPECT_EQ(r.material().name, "Default (Instance)");
}

TEST_F(RenderModel, CopiedObjectSharesTheOriginalsCopyUntilItReadsItsOwn) {
  auto& a = AddRenderer("A", "Red");
  a.material().color = {0, 1, 0, 1};
  // The clone takes A's private copy as its shared material and does not own it. Its own first
  // read of material() copies that copy, so turning the clone blue leaves A green.
  Object* clone = world.Instantiate(a.GetObject());
  auto* c = clone->GetComponent<MeshRenderer>();
  EXPECT_EQ(c->sharedMaterial(), &a.material());
  EXPECT_FALSE(c->HasOwnMaterial());
  c->material().color = {0, 0, 1, 1};
  EXPECT_EQ(a.material().color, glm::vec4(0, 1, 0, 1));
}

// Covers three separate ways out of the draw list: a disabled component, an inactive object, and
// an active object under an inactive parent.
TEST_F(RenderModel, DrawListSkipsInactiveObjectsAndDisabledRenderers) {
  auto& shown = AddRenderer("Shown", "Sand");
  auto& disabled = AddRenderer("Disabled", "Sand");
  disabled.SetEnabled(false);
  auto& hidden = AddRenderer("Hidden", "Sand");
  hidden.GetObject().SetActive(false);
  Object& inactiveParent = world.CreateObject("Parent");
  auto& underInactive = AddRenderer("Child", "Sand", &inactiveParent);
  inactiveParent.SetActive(false);

  const RenderScene s = BuildRenderScene(world);
  ASSERT_EQ(s.items.size(), 1u);
  EXPECT_EQ(s.items[0].object, shown.GetObject().Id());
  EXPECT_EQ(ItemOf(s, underInactive.GetObject()), nullptr);

  // The child comes back without being touched itself, as its own active flag was never cleared.
  // The two items are Shown and Child; Disabled and Hidden stay out.
  inactiveParent.SetActive(true);
  EXPECT_EQ(BuildRenderScene(world).items.size(), 2u);
}

// The object has no MeshRenderer: its items come from the particle system alone, one per particle
// and in the order of Positions().
TEST_F(RenderModel, EveryLiveParticleIsDrawnAsASphereOfItsSystem) {
  Object& pour = world.CreateObject("Pour");
  auto& p = pour.AddComponent<physics::ParticleSystem>();
  p.size = 0.25f;
  p.color = {0.5f, 0.5f, 0.5f, 1.0f};
  p.Emit(3);
  ASSERT_EQ(p.particleCount(), 3);
  const RenderScene s = BuildRenderScene(world);
  // An assert rather than an expect, because the loop below indexes three items.
  ASSERT_EQ(s.items.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(s.items[i].mesh, Mesh::Sphere);
    EXPECT_EQ(s.items[i].color, p.color);
    EXPECT_FALSE(s.items[i].castShadows);
    // glm matrices are stored by column, so column 3 is the translation. Element [0][0] is the X
    // scale, which equals the particle size as the sphere is not rotated.
    EXPECT_EQ(glm::vec3(s.items[i].world[3]), p.Positions()[i]);
    EXPECT_FLOAT_EQ(s.items[i].world[0][0], 0.25f);
  }
  pour.SetActive(false);
  EXPECT_TRUE(BuildRenderScene(world).items.empty()) << "a hidden pour is cleared";
}

TEST_F(RenderModel, DrawItemsCarryWorldMatricesThroughTheHierarchy) {
  Object& parent = world.CreateObject("Crane");
  parent.SetLocalPosition({10, 0, 5});
  parent.SetLocalEulerAngles({0, 90, 0});
  auto& jib = AddRenderer("Jib", "Steel", &parent);
  jib.GetObject().SetLocalPosition({0, 12, 4});
  jib.GetObject().SetLocalScale({1, 1, 20});
  jib.mesh = Mesh::Cylinder;

  const RenderScene scene = BuildRenderScene(world);  // the item points into it
  const DrawItem* item = ItemOf(scene, jib.GetObject());
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->mesh, Mesh::Cylinder);
  // Yaw 90 turns the parent's +Z onto world +X: the jib's local (0, 12, 4) lands at (14, 12, 5),
  // and its local +Z axis (scaled 20) points along world +X.
  const glm::vec3 origin = item->world * glm::vec4(0, 0, 0, 1);
  // With w = 0 the translation drops out, leaving the axis turned and scaled. With w = 1 the
  // origin's (14, 12, 5) would be added to it.
  const glm::vec3 alongZ = item->world * glm::vec4(0, 0, 1, 0);
  EXPECT_TRUE(math::Approx(origin, glm::vec3(14, 12, 5))) << origin.x << " " << origin.y << " " << origin.z;
  // Compared with a tolerance because the cosine of 90° does not come out as exactly zero in
  // floating point.
  EXPECT_NEAR(alongZ.x, 20, 1e-4);
  EXPECT_NEAR(alongZ.z, 0, 1e-4);
}

TEST_F(RenderModel, CameraViewLightAndTransparency) {
  Object& cam = world.CreateObject("Camera");
  cam.SetPosition({0, 5, -10});
  cam.SetEulerAngles({30, 0, 0});
  cam.AddComponent<Camera>().fieldOfView = 50;
  Object& sun = world.CreateObject("Sun");
  sun.SetEulerAngles({90, 0, 0});  // pointing straight down
  sun.AddComponent<Light>().intensity = 1.2f;
  AddRenderer("Sea", "Sea");

  const RenderScene s = BuildRenderScene(world);
  ASSERT_TRUE(s.camera.found);
  EXPECT_EQ(s.camera.fieldOfView, 50);
  // The camera's own position maps to the eye origin; a point ahead of it gets positive Z.
  const glm::vec3 eye = s.camera.view * glm::vec4(0, 5, -10, 1);
  // Stepping along cam.forward() brings the 30° pitch into the check. The view has to undo both
  // position and pitch to give (0, 0, 7); a view looking down −Z would give (0, 0, −7).
  const glm::vec3 ahead = s.camera.view * glm::vec4(cam.position() + cam.forward() * 7.0f, 1);
  EXPECT_TRUE(math::Approx(eye, glm::vec3(0)));
  EXPECT_TRUE(math::Approx(ahead, glm::vec3(0, 0, 7))) << ahead.x << " " << ahead.y << " " << ahead.z;
  ASSERT_TRUE(s.light.found);
  // The light shines along its object's forward axis: a pitch of 90° turns +Z onto −Y.
  EXPECT_TRUE(math::Approx(s.light.direction, glm::vec3(0, -1, 0)));
  EXPECT_FLOAT_EQ(s.light.intensity, 1.2f);
  ASSERT_EQ(s.items.size(), 1u);
  // The flag comes from the Sea material, as nothing on the renderer sets it.
  EXPECT_TRUE(s.items[0].transparent);
}

TEST_F(RenderModel, ActiveCameraIsTheEnabledOneWithHighestDepth) {
  auto& low = world.CreateObject("Low").AddComponent<Camera>();
  auto& high = world.CreateObject("High").AddComponent<Camera>();
  // Low is created first and keeps the default depth, so getting High back shows that depth
  // decides and not the order of creation.
  high.depth = 1;
  EXPECT_EQ(FindActiveCamera(world), &high);
  high.SetEnabled(false);
  EXPECT_EQ(FindActiveCamera(world), &low);
  low.GetObject().SetActive(false);
  // With Low's object inactive and High's component disabled no candidate is left. The scene
  // reports this through camera.found, which is to be checked before the view is used.
  EXPECT_EQ(FindActiveCamera(world), nullptr);
  EXPECT_FALSE(BuildRenderScene(world).camera.found);
}

TEST_F(RenderModel, SceneFieldsResolveByNameWithClearErrors) {
  TestResolver resolver(world);
  auto& r = world.CreateObject("Box").AddComponent<MeshRenderer>();
  const reflect::ClassInfo& cls = MeshRenderer::StaticClass();

  // Assign returns an optional error text, so an empty result, false here, means the value was
  // taken.
  EXPECT_FALSE(cls.FindField("material")->Assign(r, Str("Wood"), resolver));
  EXPECT_EQ(r.sharedMaterial(), lib().Find("Wood"));
  EXPECT_FALSE(cls.FindField("mesh")->Assign(r, Str("Capsule"), resolver));
  EXPECT_EQ(r.mesh, Mesh::Capsule);

  struct Bad {
    const char* field;
    reflect::Value value;
    const char* reason;
  };
  // Each field gets an unknown name and a value of the wrong type. The number 9.0 shows that a
  // mesh is set by name and not by its enum index.
  const Bad bad[] = {
      {"material", Str("Marble"), "unknown material \"Marble\""},
      {"material", reflect::Value{3.0}, "expected a material name"},
      {"mesh", Str("Torus"), "unknown mesh \"Torus\""},
      {"mesh", reflect::Value{9.0}, "expected a mesh name"},
  };
  for (const Bad& b : bad) {
    auto error = cls.FindField(b.field)->Assign(r, b.value, resolver);
    ASSERT_TRUE(error) << b.field;
    // A substring match, so Assign may put more text around the reason.
    EXPECT_NE(error->find(b.reason), std::string::npos) << *error;
  }
  // All four refused values went to this same renderer, so Wood and Capsule must have survived
  // each of them.
  EXPECT_EQ(r.sharedMaterial(), lib().Find("Wood")) << "a refused value changes nothing";
  EXPECT_EQ(r.mesh, Mesh::Capsule);
}

TEST_F(RenderModel, TexturesByProceduralNameOrPngFile) {
  auto& textures = TextureLibrary::Of(world);
  EXPECT_NE(textures.Find("sand"), nullptr);
  std::string error;
  // The same name is found further down once the directory is set, so a failed lookup must not be
  // remembered as missing.
  EXPECT_EQ(textures.Find("logo", &error), nullptr);
  EXPECT_NE(error.find("unknown texture \"logo\""), std::string::npos) << error;

  const auto dir = std::filesystem::temp_directory_path() / "bw_render_textures";
  std::filesystem::create_directories(dir);
  // A PNG signature and IHDR chunk are all the model reads: 3 x 2 pixels.
  const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13,
                               'I',  'H', 'D', 'R', 0,    0,    0,    3,    0, 0, 0, 2};
  // Binary mode keeps the signature's line-feed bytes from being translated on Windows. The
  // temporary stream closes at the end of the statement, so the bytes are on disk before Find
  // reads them.
  std::ofstream(dir / "logo.png", std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
  std::ofstream(dir / "broken.png") << "not an image";
  textures.SetTextureDir(dir);
  Texture* logo = textures.Find("logo", &error);
  ASSERT_NE(logo, nullptr) << error;
  EXPECT_EQ(logo->source, Texture::Source::File);
  // PNG stores sizes as four bytes, highest first: 0, 0, 0, 3 is the width, followed by 0, 0, 0, 2
  // for the height.
  EXPECT_EQ(logo->width, 3);
  EXPECT_EQ(logo->height, 2);
  EXPECT_EQ(textures.Find("broken", &error), nullptr);
  EXPECT_NE(error.find("broken.png: not a PNG file"), std::string::npos) << error;
  EXPECT_EQ(textures.Find("../logo", &error), nullptr);
  std::filesystem::remove_all(dir);
}

TEST_F(RenderModel, MaterialFileDefinesGoodEntriesAndNamesEachProblem) {
  const auto file = std::filesystem::temp_directory_path() / "bw_render_materials.json";
  std::ofstream(file) << R"({"materials": [
    {"name": "TruckYellow", "color": [0.9, 0.7, 0.1, 1], "texture": "stripes", "scale": [2, 1]},
    {"name": "Bad colour", "color": [1, 0, 0]},
    {"name": "Bad texture", "texture": "marble"},
    {"color": [1, 1, 1, 1]},
    {"name": "Typo", "colour": [1, 1, 1, 1]},
    {"name": "Window", "color": [0.6, 0.8, 1, 0.4], "transparent": true}
  ]})";
  // Loading goes on past a bad entry: entries 0 and 5 are defined, while entries 1 to 4 give one
  // problem each, in file order.
  const std::vector<std::string> problems = lib().LoadFile(file);
  const std::string f = file.string();
  // Each problem starts with the file, then the path to the faulty value with entries counted from
  // 0, so the second entry is /materials/1.
  const std::vector<std::string> expected = {
      f + ": /materials/1/color: expected an array of 4 numbers",
      f + ": /materials/2/texture: unknown texture \"marble\"",
      f + ": /materials/3: expected an object with a \"name\" text",
      f + ": /materials/4/colour: unknown member",
  };
  ASSERT_EQ(problems.size(), expected.size());
  // rfind with position 0 can match only at the very start, so this is a prefix test that leaves
  // the end of the message free. The size assert above keeps problems[i] in range.
  for (size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(problems[i].rfind(expected[i], 0), 0u) << problems[i];
  Material* truck = lib().Find("TruckYellow");
  ASSERT_NE(truck, nullptr);
  EXPECT_EQ(truck->color, glm::vec4(0.9f, 0.7f, 0.1f, 1));
  EXPECT_EQ(truck->mainTexture.Get(), TextureLibrary::Of(world).Find("stripes"));
  EXPECT_EQ(truck->mainTextureScale, glm::vec2(2, 1));
  EXPECT_TRUE(lib().Find("Window")->transparent);
  EXPECT_EQ(lib().Find("Bad colour"), nullptr) << "an entry with a problem is skipped whole";

  // Opening the stream again empties the file, leaving JSON that is cut off. It cannot be split
  // into entries, so the whole file gives a single problem.
  std::ofstream(file) << "{\"materials\": [";
  const auto broken = lib().LoadFile(file);
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_NE(broken[0].find("not valid JSON"), std::string::npos) << broken[0];
  std::filesystem::remove(file);
}

TEST_F(RenderModel, SceneAssetRegistryKnowsMaterialsAndTextures) {
  auto& assets = scenes::Assets::Of(world);
  std::string error;
  // Compared by pointer: the registry must hand out the library's own object, or edits made
  // through one would not show through the other.
  EXPECT_EQ(assets.Resolve("material", "Brick", error), lib().Find("Brick"));
  EXPECT_EQ(assets.Resolve("texture", "water", error), TextureLibrary::Of(world).Find("water"));
  EXPECT_EQ(assets.Resolve("material", "Marble", error), nullptr);
  EXPECT_EQ(error, "unknown material \"Marble\"");
}

// Only static, level, flat slabs (the beach, a floor) leave the shadow map; a moving panel,
// a standing box and a tilted slab still cast.
TEST_F(RenderModel, StaticGroundSlabsCastNoShadow) {
  Object& beach = world.CreateObject("Beach");
  // Static is set on the parent alone. Sand, Tower and Ramp count as static by being under it,
  // while CarriedPanel has no parent and stays movable.
  beach.SetStatic(true);
  struct Case {
    const char* name;
    bool onBeach;
    glm::vec3 scale, euler;
    bool casts;
  };
  // Each casting row breaks one condition: Tower is 30 high on a 2 × 2 base, Ramp is a slab tilted
  // by 30°, and CarriedPanel is level and flat but not static.
  const Case cases[] = {
      {"Sand", true, {200, 1, 200}, {0, 0, 0}, false},
      {"Tower", true, {2, 30, 2}, {0, 0, 0}, true},
      {"Ramp", true, {40, 1, 40}, {30, 0, 0}, true},
      {"CarriedPanel", false, {40, 1, 40}, {0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    MeshRenderer& r = AddRenderer(c.name, "Default", c.onBeach ? &beach : nullptr);
    r.GetObject().SetLocalScale(c.scale);
    r.GetObject().SetEulerAngles(c.euler);
  }
  const RenderScene scene = BuildRenderScene(world);
  for (const Case& c : cases) {
    // Find takes a path from the root, so a child is looked up as "Beach/Sand" and a root object
    // by its bare name.
    const DrawItem* item = ItemOf(scene, *world.Find(c.onBeach ? std::string("Beach/") + c.name : c.name));
    ASSERT_NE(item, nullptr) << c.name;
    EXPECT_EQ(item->castShadows, c.casts) << c.name;
  }
}

// Frames of a steady length from a scale of 0.75: where the scale ends after a few seconds.
// Between half the budget and 92 % of it the scale must hold: frames that fit are not made
// sharper into the budget's edge, and the scale never leaves half to full size.
TEST(AdaptiveRenderScaleTest, SettlesWhereSteadyFramesFitTheBudget) {
  struct Case {
    double ms;
    float settled;
  };
  // The rows bracket both limits: 8.5 ms holds and 7 climbs, 12 holds and 16 drops. The frame
  // length here does not react to the scale, so once a row leaves the holding range it runs on to
  // 0.5 or 1.0.
  const Case cases[] = {{30.0, 0.5f}, {16.0, 0.5f}, {12.0, 0.75f}, {8.5, 0.75f}, {7.0, 1.0f}, {3.0, 1.0f}};
  for (const Case& c : cases) {
    AdaptiveRenderScale rule(0.75f);
    // Note takes seconds, hence the division. The 1200 calls leave ample room for the five steps
    // of 0.05 from 0.75 to 1.0, at 60 calls each.
    for (int i = 0; i < 60 * 20; ++i) rule.Note(c.ms / 1000);
    EXPECT_FLOAT_EQ(rule.scale(), c.settled) << c.ms << " ms";
  }
}

TEST(AdaptiveRenderScaleTest, StepsDownQuicklyAndUpOnlyAfterASecond) {
  AdaptiveRenderScale rule(0.75f);
  int firstDown = -1;
  // Stops at the first drop, so exactly one step of 0.05 has been taken when the scale is checked.
  // If no drop came, firstDown would stay −1 and fail the check.
  for (int i = 0; i < 20 && firstDown < 0; ++i)
    if (rule.Note(0.030) < 0.75f) firstDown = i;
  EXPECT_EQ(firstDown, 4) << "the fifth slow frame steps down";
  EXPECT_FLOAT_EQ(rule.scale(), 0.7f);
  rule.Reset(0.7f);
  // The second is counted in frames, not in time passed: 59 calls hold and the 60th steps up,
  // although 60 frames of 6 ms last just 0.36 s.
  for (int i = 0; i < 59; ++i) rule.Note(0.006);
  EXPECT_FLOAT_EQ(rule.scale(), 0.7f) << "no step up before a second";
  rule.Note(0.006);
  EXPECT_FLOAT_EQ(rule.scale(), 0.75f);
  // A slow spike among fast frames does not step the scale down, but it holds it for a second.
  rule.Reset(0.7f);
  // The spike at index 30 restarts the count. Indices 31 to 89 are 59 fast frames, one short of a
  // step, and the call after the loop is the 60th.
  for (int i = 0; i < 90; ++i) rule.Note(i == 30 ? 0.040 : 0.006);
  EXPECT_FLOAT_EQ(rule.scale(), 0.7f) << "no step up within a second of the spike";
  rule.Note(0.006);
  EXPECT_FLOAT_EQ(rule.scale(), 0.75f);
  // Frames of no length (the first of a window) change nothing.
  rule.Note(0);
  rule.Note(-1);
  EXPECT_FLOAT_EQ(rule.scale(), 0.75f);
  rule.Reset(3.0f);
  EXPECT_FLOAT_EQ(rule.scale(), 1.0f) << "Reset keeps the scale within half to full";
}

// Frames of 10 ms (a mean that neither steps down nor up) with a 20 ms one every `period`
// frames, for five seconds from 0.75: two slow frames among a hundred at one scale step it
// down, however well the mean fits; one in a hundred does not.
TEST(AdaptiveRenderScaleTest, SlowFramesStepDownWhenTheMeanFits) {
  struct Case {
    int period;
    float settled;
  };
  // With a period of 60 the slow frames fall at 10, 70, 130, 190 and 250. The pair 10 and 70 steps
  // to 0.70, the count starts afresh at the new scale, 130 and 190 step to 0.65, and 250 is left
  // alone. With 150 they fall at 10 and 160, too far apart to count together.
  const Case cases[] = {{150, 0.75f}, {60, 0.65f}, {1, 0.5f}};
  for (const Case& c : cases) {
    AdaptiveRenderScale rule(0.75f);
    // Taking 10 % period on the right makes a period of 1 work: both sides are then 0 and every
    // frame is slow, whereas a plain 10 would never match.
    for (int i = 0; i < 300; ++i) rule.Note(i % c.period == 10 % c.period ? 0.020 : 0.010);
    EXPECT_FLOAT_EQ(rule.scale(), c.settled) << "a slow frame every " << c.period;
  }
}

}  // namespace
}  // namespace bw::render
