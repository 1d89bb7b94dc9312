// Building scenes: prefabs, overrides, repeats, links, lifecycle order, bindings and assets.
#include <gtest/gtest.h>

#include "platform/scenes/assets.h"
#include "platform/scenes/bindings.h"
#include "scene_fixture.h"
#include "support/world_fixture.h"

namespace bw::test {

// The fixture's classes, defined once for the whole test program.
std::vector<std::string>* ScnProbe::trace = nullptr;
// The names given here are the keys that scene files use, and the member's type decides which
// values a key accepts. pings is left out, so no scene can set it. Ping has to be declared as a
// handler before a binding can call it.
void ScnProbe::Describe(reflect::ClassBuilder<ScnProbe>& c) {
  c.Field("speed", &ScnProbe::speed)
      .Field("count", &ScnProbe::count)
      .Field("flag", &ScnProbe::flag)
      .Field("label", &ScnProbe::label)
      .Field("offset", &ScnProbe::offset)
      .Field("numbers", &ScnProbe::numbers)
      .Field("target", &ScnProbe::target)
      .Field("peer", &ScnProbe::peer)
      .Field("items", &ScnProbe::items)
      .Handler("Ping", &ScnProbe::Ping);
}
// Makes the class known by name to scene files. ScnDriver below is described but not registered,
// so it can only be added from code.
BW_REGISTER(ScnProbe)
void ScnOther::Describe(reflect::ClassBuilder<ScnOther>& c) {
  // Hit takes nothing and Take takes an object, which gives the binding tests one handler of each
  // form.
  c.Field("hits", &ScnOther::hits).Handler("Hit", &ScnOther::Hit).Handler("Take", &ScnOther::Take);
}
BW_REGISTER(ScnOther)
void ScnDriver::Describe(reflect::ClassBuilder<ScnDriver>&) {}

namespace {

// Build writes and loads a scene on the spot, so prefabs and tags have to be written before it is
// called. At and Probe then fetch objects by their full path.
class SceneLoad : public WorldTest {
 protected:
  SceneLoad() { ScnProbe::trace = &trace; }
  // Cleared before the base fixture goes, so probes destroyed together with the world do not write
  // to a list at the end of its life.
  ~SceneLoad() override { ScnProbe::trace = nullptr; }
  void Build(const std::string& scene) {
    content.Write("scenes/Main.json", scene);
    // The scene file is passed directly, so these tests need no scenes.json.
    const auto errors = scenes::BuildSceneFile(world, content.dir, content.dir / "scenes/Main.json", "Main");
    // A failed ASSERT leaves only this helper, not the test that called it. The test goes on, and
    // its first call to At then throws for the object that was not built.
    ASSERT_TRUE(errors.empty()) << Texts(errors);
  }
  // Compares whole paths, so equal names under different parents stay apart, and it finds inactive
  // objects too, which the tests rely on for WheelL and Timer.
  Object& At(const char* path) {
    Object* o = nullptr;
    world.VisitAll([&](Object& x) {
      if (x.Path() == path) o = &x;
      // Returning false ends the visit, so the first match is kept.
      return o == nullptr;
    });
    // Throwing lets At return a reference that always names an object. GoogleTest reports the
    // exception as a failure of the running test.
    if (!o) throw std::runtime_error(std::string("no object ") + path);
    return *o;
  }
  // The object must carry a ScnProbe, because the pointer is dereferenced as it comes.
  ScnProbe& Probe(const char* path) { return *At(path).GetComponent<ScnProbe>(); }
  ContentDir content;
};

TEST_F(SceneLoad, PrefabsOverridesRepeatsAndLinksRoundTrip) {
  // Declares the tag that the Body override sets below; a tag missing from this list is an error.
  content.Write("tags.json", R"({"tags": ["PickAble"]})");
  // The link ".." leads above the prefab's own root, so it resolves only where the wheel is placed
  // under a parent.
  content.Write("prefabs/Wheel.json", R"({"name": "Wheel",
    "components": [{"class": "ScnProbe", "label": "wheel", "target": ".."}]})");
  // Both kinds of link are tested inside a prefab: a relative path to Cab and an id. The peer
  // field holds a probe, not an object, so "#body" must lead to an object that has that component.
  content.Write("prefabs/Truck.json", R"({
    // a truck: its links stay inside each placed copy
    "name": "Truck",
    "components": [{"class": "ScnProbe", "label": "truck", "target": "./Body/Cab", "peer": "#body"}],
    "children": [
      {"name": "Body", "id": "body", "components": [{"class": "ScnProbe", "label": "body"}],
       "children": [{"name": "Cab"}]},
      {"prefab": "Wheel", "name": "WheelL", "transform": {"position": [-1, 0, 0]}},
      {"prefab": "Wheel", "name": "WheelR", "transform": {"position": [1, 0, 0]}}
    ]})");
  // The same prefab is placed twice by hand and three times by a repeat, so a link or an override
  // that leaks from one copy into another shows up in the checks below.
  Build(R"({"objects": [
    {"name": "Level1", "children": [
      {"prefab": "Truck", "name": "Truck1", "id": "truck1",
       "transform": {"position": [0, 0, 5], "rotation": [0, 90, 0], "scale": 2},
       "fields": {"ScnProbe": {"speed": 7}},
       "overrides": {"WheelL": {"active": false, "fields": {"ScnProbe": {"label": "left"}}},
                     "Body": {"tag": "PickAble", "static": true}}},
      {"prefab": "Truck", "name": "Truck2", "transform": {"position": [9, 0, 0]}},
      {"prefab": "Truck", "name": "Convoy_{i}", "id": "convoy{i}", "repeat": {"count": 3, "start": 1}},
      {"name": "Row", "children": [
        {"name": "Brick_{i}", "repeat": {"count": 12, "offset": [0.3, 0, 0]},
         "transform": {"position": [1, 0, 0]},
         "components": [{"class": "ScnProbe", "label": "brick {i}", "target": "../Brick_0"}]}]}
    ]},
    {"name": "Manager", "components": [{"class": "ScnProbe", "label": "manager", "target": "#truck1",
      "peer": "Level1/Truck2", "items": [{"childrenOf": "Level1/Row"}, "#convoy2"],
      "numbers": [1, 2, 3], "offset": {"x": 1, "y": 2, "z": 3}, "flag": true, "count": 4}]}
  ]})");

  Object& truck1 = At("Level1/Truck1");
  EXPECT_EQ(truck1.localPosition(), glm::vec3(0, 0, 5));
  EXPECT_NEAR(truck1.localEulerAngles().y, 90.0f, 1e-3f);
  EXPECT_EQ(truck1.localScale(), glm::vec3(2));
  ScnProbe& p1 = Probe("Level1/Truck1");
  EXPECT_EQ(p1.speed, 7.0f) << "field set on the placement";
  EXPECT_EQ(p1.target.Get(), &At("Level1/Truck1/Body/Cab"));
  EXPECT_EQ(p1.peer.Get(), &Probe("Level1/Truck1/Body")) << "an id inside a prefab names its own copy";
  EXPECT_EQ(Probe("Level1/Truck2").peer.Get(), &Probe("Level1/Truck2/Body"));
  EXPECT_EQ(Probe("Level1/Truck2").speed, 1.0f) << "the class default where nothing sets it";

  EXPECT_FALSE(At("Level1/Truck1/WheelL").activeSelf());
  EXPECT_EQ(Probe("Level1/Truck1/WheelL").label, "left");
  EXPECT_EQ(Probe("Level1/Truck2/WheelL").label, "wheel") << "an override changes one placement only";
  EXPECT_EQ(Probe("Level1/Truck1/WheelR").target.Get(), &truck1) << "nested prefab, relative link";
  EXPECT_EQ(At("Level1/Truck1/WheelR").localPosition(), glm::vec3(1, 0, 0));
  EXPECT_EQ(At("Level1/Truck1/Body").tag(), "PickAble");
  EXPECT_TRUE(At("Level1/Truck1/Body").isStatic());
  EXPECT_EQ(At("Level1/Truck2/Body").tag(), "Untagged");

  // With a start of 1 and a count of 3, {i} runs through 1, 2 and 3. All three copies contain the
  // id "body", which is no duplicate because it belongs to its own placement.
  for (const char* convoy : {"Level1/Convoy_1", "Level1/Convoy_2", "Level1/Convoy_3"}) {
    const std::string body = std::string(convoy) + "/Body";
    EXPECT_EQ(Probe(convoy).peer.Get(), &Probe(body.c_str())) << "each repeated copy keeps its own ids";
  }

  Object& row = At("Level1/Row");
  ASSERT_EQ(row.childCount(), 12);
  for (int i = 0; i < 12; ++i) {
    Object& brick = *row.GetChild(i);
    EXPECT_EQ(brick.name(), "Brick_" + std::to_string(i));
    // The offset is added once per index to the written position, so Brick_0 stays at 1.0 and
    // Brick_11 stands at 1.0 + 11 * 0.3 = 4.3.
    EXPECT_NEAR(brick.localPosition().x, 1.0f + 0.3f * i, 1e-5f);
    EXPECT_EQ(brick.GetComponent<ScnProbe>()->label, "brick " + std::to_string(i));
    // Each brick goes up to Row and down to Brick_0, so the first brick links to itself.
    EXPECT_EQ(brick.GetComponent<ScnProbe>()->target.Get(), row.GetChild(0));
  }

  ScnProbe& m = Probe("Manager");
  EXPECT_EQ(m.target.Get(), &truck1);
  EXPECT_EQ(m.peer.Get(), &Probe("Level1/Truck2"));
  // The childrenOf entry is replaced in place by Row's twelve children, in their order, and the
  // single link after it moves to index 12.
  ASSERT_EQ(m.items.size(), 13u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(m.items[i].Get(), row.GetChild(i));
  EXPECT_EQ(m.items[12].Get(), &At("Level1/Convoy_2"));
  EXPECT_EQ(m.numbers, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(m.offset, glm::vec3(1, 2, 3));
  EXPECT_TRUE(m.flag);
  EXPECT_EQ(m.count, 4);
}

// Each object wakes and enables its components before its children get their turn. Off is inactive
// and gets no event at all, while D's component is disabled: it awakes but is neither enabled nor
// started.
TEST_F(SceneLoad, ActiveObjectsAwakeAndEnableInPreOrderWithTheirFieldsSet) {
  Build(R"({"objects": [
    {"name": "A", "components": [{"class": "ScnProbe", "label": "a"}], "children": [
      {"name": "B", "components": [{"class": "ScnProbe", "label": "b"}, {"class": "ScnProbe", "label": "b2"}],
       "children": [{"name": "C", "components": [{"class": "ScnProbe", "label": "c"}]}]},
      {"name": "Off", "active": false, "components": [{"class": "ScnProbe", "label": "off"}]},
      {"name": "D", "components": [{"class": "ScnProbe", "label": "d", "enabled": false}]}]},
    {"name": "E", "components": [{"class": "ScnProbe", "label": "e"}]}
  ]})");
  // The label is a configured field: it reads its scene value already in Awake.
  EXPECT_EQ(trace, (std::vector<std::string>{"awake:A:a", "enable:A:a", "awake:A/B:b", "enable:A/B:b",
                                             "awake:A/B:b2", "enable:A/B:b2", "awake:A/B/C:c",
                                             "enable:A/B/C:c", "awake:A/D:d", "awake:E:e", "enable:E:e"}));
  // Building has already run Awake and OnEnable. Clearing the list leaves only what the first
  // frame adds, which is Start for the enabled probes in the same order.
  trace.clear();
  Frames(1);
  EXPECT_EQ(trace, (std::vector<std::string>{"start:A:a", "start:A/B:b", "start:A/B:b2", "start:A/B/C:c",
                                             "start:E:e"}));
}

TEST_F(SceneLoad, DelayBindingCallsAfterItsDelayAndNotWhenDeactivatedFirst) {
  Build(R"({"objects": [
    {"name": "Target", "components": [{"class": "ScnProbe"}]},
    {"name": "Timer", "components": [{"class": "DelayBinding", "delay": 0.5,
      "calls": [{"target": "Target", "class": "ScnProbe", "handler": "Ping"}]}]},
    {"name": "Cancelled", "components": [{"class": "DelayBinding", "delay": 0.5,
      "calls": [{"target": "Target", "class": "ScnProbe", "handler": "Ping"}]}]}
  ]})");
  ScnProbe& target = Probe("Target");
  // Switched off before any frame runs, so its delay never ends. If it still fired, the count
  // below would be 2.
  At("Cancelled").SetActive(false);
  Frames(30);  // frame 0 has delta 0: 29 frames of 1/60 s
  // 29/60 s is about 0.483 s, just short of the delay. The next frame brings it to 30/60 = 0.5 s,
  // and the call is made.
  EXPECT_EQ(target.pings, 0);
  Frames(1);
  EXPECT_EQ(target.pings, 1);
  // Two more seconds cover four further delays, so a binding that repeated itself would be caught
  // here.
  RunFor(2);
  EXPECT_EQ(target.pings, 1);
  At("Timer").SetActive(false);
  At("Timer").SetActive(true);
  RunFor(0.5);
  EXPECT_EQ(target.pings, 2) << "each activation starts the delay again";
}

// The tag and the name are alternatives: Truck matches the first binding by name and Car by tag,
// while Boat matches neither. The second binding knows only the name, so Car does not set it off.
TEST_F(SceneLoad, TriggerBindingCallsForMatchingBodies) {
  Build(R"({"objects": [
    {"name": "Target", "components": [{"class": "ScnProbe"}, {"class": "ScnOther"}]},
    {"name": "Zone", "components": [
      {"class": "TriggerBinding", "bodyTag": "Player", "bodyName": "Truck",
       "calls": [{"target": "Target", "class": "ScnProbe", "handler": "Ping"},
                 {"target": "Target", "class": "ScnOther", "handler": "Hit"}]},
      {"class": "TriggerBinding", "bodyName": "Truck", "once": true,
       "calls": [{"target": "Target", "class": "ScnOther", "handler": "Hit"}]}]},
    {"name": "Truck"}, {"name": "Car", "tag": "Player"}, {"name": "Boat"}
  ]})");
  auto bindings = At("Zone").GetComponents<scenes::TriggerBinding>();
  ASSERT_EQ(bindings.size(), 2u);
  // Calls both bindings directly, as if the body had entered the zone, so the test needs no
  // physics shapes.
  auto enter = [&](const char* body) {
    for (auto* b : bindings) b->BodyEntered(At(body));
  };
  enter("Boat");
  EXPECT_EQ(Probe("Target").pings, 0);
  enter("Truck");
  enter("Car");
  enter("Truck");
  // The first binding answers all three entries and makes both of its calls each time. The second
  // answers only the first Truck, which adds one hit and no ping.
  EXPECT_EQ(Probe("Target").pings, 3);
  EXPECT_EQ(At("Target").GetComponent<ScnOther>()->hits, 4)
      << "three from the first binding, one from the once";
}

TEST_F(SceneLoad, HandlerCallToAGoneTargetLogsOneLine) {
  Build(R"({"objects": [
    {"name": "Target", "components": [{"class": "ScnProbe"}]},
    {"name": "Zone", "components": [{"class": "TriggerBinding", "bodyName": "Truck",
       "calls": [{"target": "Target", "class": "ScnProbe", "handler": "Ping"}]}]},
    {"name": "Truck"}
  ]})");
  // The object goes at the world's destruction point, so a frame has to pass before the binding's
  // link is really empty.
  world.Destroy(&At("Target"));
  Frames(1);
  // Drops whatever was logged so far, so the single line counted below can only come from the
  // call.
  logs.Clear();
  At("Zone").GetComponent<scenes::TriggerBinding>()->BodyEntered(At("Truck"));
  ASSERT_EQ(logs.Lines().size(), 1u);
  EXPECT_EQ(logs.Lines()[0], "'Zone': cannot call ScnProbe.Ping: its object is gone");
}

TEST_F(SceneLoad, CopiesOfBoundObjectsCallTheirOwnCopies) {
  Build(R"({"objects": [
    {"name": "Gate", "components": [{"class": "ScnProbe"},
      {"class": "TriggerBinding", "bodyName": "Truck",
       "calls": [{"target": ".", "class": "ScnProbe", "handler": "Ping"}]}]},
    {"name": "Truck"}
  ]})");
  // The link "." was resolved to Gate when the scene was built, so the copy must have it turned to
  // itself. If it still pointed at the original, the ping would land on Gate.
  Object* copy = world.Instantiate(At("Gate"));
  copy->GetComponent<scenes::TriggerBinding>()->BodyEntered(At("Truck"));
  EXPECT_EQ(copy->GetComponent<ScnProbe>()->pings, 1);
  EXPECT_EQ(Probe("Gate").pings, 0);
}

TEST_F(SceneLoad, ABindingPassesItsObjectToAHandlerThatTakesOne) {
  Build(R"({"objects": [
    {"name": "Target", "components": [{"class": "ScnOther"}]},
    {"name": "Start", "components": [{"class": "TriggerBinding", "bodyName": "Truck",
       "calls": [{"target": "Target", "class": "ScnOther", "handler": "Take", "object": "."},
                 {"target": "Target", "class": "ScnOther", "handler": "Take"},
                 {"target": "Target", "class": "ScnOther", "handler": "Take", "object": null}]}]},
    {"name": "Truck"}
  ]})");
  At("Start").GetComponent<scenes::TriggerBinding>()->BodyEntered(At("Truck"));
  // The three calls run in the order written. Leaving "object" out and writing null both hand the
  // handler a null pointer, and the call is still made.
  EXPECT_EQ(At("Target").GetComponent<ScnOther>()->taken,
            (std::vector<Object*>{&At("Start"), nullptr, nullptr}))
      << "the binding's own object, then none where the binding names none";
  Object* copy = world.Instantiate(At("Start"));
  copy->GetComponent<scenes::TriggerBinding>()->BodyEntered(At("Truck"));
  // The copy's three calls follow the first three in the list, so index 3 is its first. Target
  // lies outside the copied object, so the copy still calls the same Target.
  EXPECT_EQ(At("Target").GetComponent<ScnOther>()->taken.at(3), copy) << "a copy passes itself";
}

// ---- assets ---------------------------------------------------------------------------------

class ScnClip final : public Identity {
 public:
  // The same text names the kind in RegisterKind below and appears in the "unknown scnclip" error.
  static constexpr const char* kAssetKind = "scnclip";
  std::string name;
};

}  // namespace
}  // namespace bw::test

namespace bw::reflect {
// A specialization must be declared in a namespace enclosing its template, which is why the test's
// namespaces close and open again around it. It must also come before ScnPlayer::Describe, the
// first use of a field of this type.
template <>
struct FieldTraits<Ref<test::ScnClip>> : scenes::AssetField<test::ScnClip> {};
}  // namespace bw::reflect

namespace bw::test {
namespace {

class ScnPlayer : public Component {
  BW_CLASS(ScnPlayer)
 public:
  Ref<ScnClip> clip, other;
};
void ScnPlayer::Describe(reflect::ClassBuilder<ScnPlayer>& c) {
  c.Field("clip", &ScnPlayer::clip).Field("other", &ScnPlayer::other);
}
BW_REGISTER(ScnPlayer)

int g_clipLoads = 0;
// The variable exists only so that its initializer registers the loader before the tests run. A
// loader that returns null may set its own error text; if it leaves the text empty, the load
// reports the name as unknown.
const bool kClips = scenes::Assets::RegisterKind(
    "scnclip", [](const scenes::AssetRequest& r, std::string& error) -> Identity* {
      // Counted before any return, so failed attempts count too.
      ++g_clipLoads;
      if (r.name == "broken") {
        error = "no sound file " + (r.contentDir / "audio/broken.wav").generic_string();
        return nullptr;
      }
      if (r.name != "horn" && r.name != "engine") return nullptr;
      auto clip = std::make_unique<ScnClip>();
      clip->name = std::string(r.name);
      // The world's asset store takes ownership of the clip, and the loader passes on only a plain
      // pointer to it.
      return scenes::Assets::Of(r.world).Keep(std::move(clip));
    });

TEST_F(SceneLoad, AssetsResolveByKindAndNameOnceEach) {
  // The counter is global and other tests run the loader too, so it starts from zero here to make
  // the check independent of their order.
  g_clipLoads = 0;
  Build(R"({"objects": [
    {"name": "A", "components": [{"class": "ScnPlayer", "clip": "horn", "other": "engine"}]},
    {"name": "B", "components": [{"class": "ScnPlayer", "clip": "horn", "other": null}]}
  ]})");
  ScnPlayer& a = *At("A").GetComponent<ScnPlayer>();
  ScnPlayer& b = *At("B").GetComponent<ScnPlayer>();
  ASSERT_TRUE(a.clip);
  EXPECT_EQ(a.clip->name, "horn");
  EXPECT_EQ(a.other->name, "engine");
  EXPECT_EQ(a.clip.Get(), b.clip.Get()) << "one asset, shared";
  EXPECT_FALSE(b.other);
  // Three fields name an asset, but horn is asked for twice, so the loader runs once for horn and
  // once for engine.
  EXPECT_EQ(g_clipLoads, 2) << "cached per name";
}

TEST_F(SceneLoad, AssetProblemsAreLoadErrors) {
  // One name is unknown and the other fails inside the loader. Both errors must come out of the
  // same load, each with its own kind of reason.
  content.Write("scenes/Main.json", R"({"objects": [
    {"name": "A", "components": [{"class": "ScnPlayer", "clip": "hron", "other": "broken"}]}]})");
  const auto errors = scenes::BuildSceneFile(world, content.dir, content.dir / "scenes/Main.json", "Main");
  ASSERT_EQ(errors.size(), 2u) << Texts(errors);
  EXPECT_EQ(errors[0].where, "/objects/0/components/0/clip");
  EXPECT_EQ(errors[0].reason, "unknown scnclip \"hron\"");
  EXPECT_EQ(errors[1].reason, "no sound file " + content.File("audio/broken.wav"));

  std::string error;
  // Asks the store directly for a kind that has no loader, which must give null and an error that
  // names the kind.
  EXPECT_EQ(scenes::Assets::Of(world).Resolve("music", "theme", error), nullptr);
  EXPECT_EQ(error, "no assets of kind \"music\" are known (no loader registered)");
}

}  // namespace
}  // namespace bw::test
