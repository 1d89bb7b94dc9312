// Broken content: every problem is named by file, JSON pointer and reason, and nothing is built.
#include <gtest/gtest.h>

#include <map>

#include "platform/scenes/scenes.h"
#include "scene_fixture.h"
#include "support/world_fixture.h"

namespace bw::test {
namespace {

// A field value nested 100,000 levels deep.
std::string DeepScene() {
  // The brackets balance and the JSON is otherwise valid, so depth is the only problem to report.
  // A reader that recursed once per level with no limit would be likely to run out of stack here.
  return R"({"objects": [{"name": "A", "components": [{"class": "ScnProbe", "numbers": )" +
         std::string(100000, '[') + std::string(100000, ']') + "}]}]}";
}

// Eight small prefabs, each placing the one below ten times: ten million objects if followed.
std::map<std::string, std::string> PrefabChain() {
  // P0 is a single object and the scene places only P8, so the rest is reached by following one
  // prefab into the next.
  std::map<std::string, std::string> files{{"prefabs/P0.json", R"({"name": "P0"})"},
                                           {"scenes/Main.json", R"({"objects": [{"prefab": "P8"}]})"}};
  // Pk holds itself and ten copies of P(k-1), so the trees count 1, 11, 111, 1111 and 11111
  // objects for P0 to P4, while each file stays a few hundred characters long.
  for (int k = 1; k <= 8; ++k) {
    std::string children;
    for (int i = 0; i < 10; ++i)
      children += std::string(i ? ", " : "") + R"({"prefab": "P)" + std::to_string(k - 1) + "\"}";
    files["prefabs/P" + std::to_string(k) + ".json"] =
        R"({"name": "P)" + std::to_string(k) + R"(", "children": [)" + children + "]}";
  }
  return files;
}

// One broken content folder and the single error it must give. The file and the pointer are
// compared whole, the reason only in part.
struct BrokenCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits and underscores.
  const char* name;
  std::map<std::string, std::string> files;  // scenes.json lists "Main" unless a case writes its own
  const char* file;                          // the file named, under the content folder
  // JSON pointer to the faulty value. It is empty where the text itself could not be read as a
  // document, since there is then no value to point to.
  const char* where;
  // Leaving out the end of a reason keeps a case free of details it is not about, such as the
  // exact column of a syntax error.
  const char* reason;  // a part of the reason
};

// Each case may hold one problem only, because the test demands exactly one error; all else in its
// files has to be valid. The size of a number decides where it fails: 1e309 is beyond a double
// (about 1.8e308) and stops the parse, so it has no pointer, while 1e39 fits a double but not a
// float (about 3.4e38) and is refused at its field. The repeat start 9223372036854775807 is 2^63 -
// 1, which as a double rounds up to 2^63, one past the signed 64-bit range. A slash inside a key
// is written ~1 in the pointer, as in Cab~1Seat.
const BrokenCase kBroken[] = {
    {"BadJsonGivesLineAndColumn",
     {{"scenes/Main.json", "{\n  \"objects\": [\n    {\"name\": \"A\" \"tag\": \"Player\"}\n  ]\n}"}},
     "scenes/Main.json",
     "",
     "bad JSON at line 3, column"},
    {"NestedTooDeep",
     {{"scenes/Main.json", DeepScene()}},
     "scenes/Main.json",
     "",
     "nested deeper than 64 levels"},
    {"NumberBeyondDouble",
     {{"scenes/Main.json",
       R"({"objects": [{"name": "A", "components": [{"class": "ScnProbe", "speed": 1e309}]}]})"}},
     "scenes/Main.json",
     "",
     "number overflow parsing '1e309'"},
    {"FloatFieldBeyondFloat",
     {{"scenes/Main.json",
       R"({"objects": [{"name": "A", "components": [{"class": "ScnProbe", "speed": 1e39}]}]})"}},
     "scenes/Main.json",
     "/objects/0/components/0/speed",
     "number out of range: 1e+39"},
    {"VectorFieldBeyondFloat",
     {{"scenes/Main.json",
       R"({"objects": [{"name": "A", "components": [{"class": "ScnProbe", "offset": [0, 1e300, 0]}]}]})"}},
     "scenes/Main.json",
     "/objects/0/components/0/offset",
     "element 1: number out of range"},
    {"PositionBeyondFloat",
     {{"scenes/Main.json", R"({"objects": [{"name": "A", "transform": {"scale": -1e39}}]})"}},
     "scenes/Main.json",
     "/objects/0/transform/scale",
     "number out of range"},
    {"IntegerFieldBeyondItsRange",
     {{"scenes/Main.json",
       R"({"objects": [{"name": "A", "components": [{"class": "ScnProbe", "count": 1e300}]}]})"}},
     "scenes/Main.json",
     "/objects/0/components/0/count",
     "number out of range: 1e+300 (-2147483648 to 2147483647)"},
    {"RepeatStartNearTwoToThe63",
     {{"scenes/Main.json",
       R"({"objects": [{"name": "B_{i}", "repeat": {"count": 2, "start": 9223372036854775807}}]})"}},
     "scenes/Main.json",
     "/objects/0/repeat/start",
     "bad repeat: 9.22337204e+18 is out of range"},
    {"RepeatPastTheObjectCap",
     {{"scenes/Main.json", R"({"objects": [{"name": "B_{i}", "repeat": {"count": 20001}}]})"}},
     "scenes/Main.json",
     "/objects/0/repeat/count",
     "20001 copies would make the tree hold more than 20000 objects"},
    {"InternalLinkEncodingInAList",
     {{"scenes/Main.json", R"({"objects": [{"name": "P", "children": [{"name": "C"}]}, {"name": "Q"},
         {"name": "A", "components": [{"class": "ScnProbe", "items": [{"childrenOf": "P"}, "//0:Q"]}]}]})"}},
     "scenes/Main.json",
     "/objects/2/components/0/items",
     "dangling link: no object at \"//0:Q\""},
    {"InternalLinkEncodingAfterAnExpandedList",
     {{"scenes/Main.json", R"({"objects": [{"name": "P", "children": [{"name": "C"}]}, {"name": "Q"},
         {"name": "A", "components": [{"class": "ScnProbe", "items": [{"childrenOf": "P"}], "target": "//0:Q"}]}]})"}},
     "scenes/Main.json",
     "/objects/2/components/0/target",
     "dangling link: no object at \"/0:Q\""},
    {"KeyWrittenTwice",
     {{"scenes/Main.json", R"({"objects": [{"name": "A", "tag": "Player", "name": "B"}]})"}},
     "scenes/Main.json",
     "/objects/0/name",
     "this key is written twice"},
    {"UnknownClassSuggestsTheNearOne",
     {{"scenes/Main.json", R"({"objects": [{"name": "A", "components": [{"class": "ScnProbee"}]}]})"}},
     "scenes/Main.json",
     "/objects/0/components/0/class",
     "unknown class \"ScnProbee\" (did you mean \"ScnProbe\"?)"},
    {"UnknownField",
     {{"scenes/Main.json",
       R"({"objects": [{"name": "A", "components": [{"class": "ScnProbe", "sped": 2}]}]})"}},
     "scenes/Main.json",
     "/objects/0/components/0/sped",
     "unknown field \"sped\" of ScnProbe (did you mean \"speed\"?)"},
    {"WrongTypeDeepInside",
     {{"scenes/Main.json", R"({"objects": [{"name": "A"}, {"name": "B", "children": [
         {"name": "C", "components": [{"class": "ScnOther"}, {"class": "ScnProbe", "speed": "fast"}]}]}]})"}},
     "scenes/Main.json",
     "/objects/1/children/0/components/1/speed",
     "expected a number, found \"fast\""},
    {"DanglingPath",
     {{"scenes/Main.json",
       R"({"objects": [{"name": "A", "components": [{"class": "ScnProbe", "target": "Nowhere/Else"}]}]})"}},
     "scenes/Main.json",
     "/objects/0/components/0/target",
     "dangling link: no object at \"Nowhere/Else\" in this scene"},
    {"DanglingId",
     {{"scenes/Main.json",
       R"({"objects": [{"name": "A", "components": [{"class": "ScnProbe", "target": "#truck"}]}]})"}},
     "scenes/Main.json",
     "/objects/0/components/0/target",
     "dangling link: no object with id \"truck\""},
    {"RelativeLinkAboveTheRoot",
     {{"scenes/Main.json",
       R"({"objects": [{"name": "A", "components": [{"class": "ScnProbe", "target": "../X"}]}]})"}},
     "scenes/Main.json",
     "/objects/0/components/0/target",
     "goes above the root 'A'"},
    {"ComponentLinkToObjectWithoutThatClass",
     {{"scenes/Main.json",
       R"({"objects": [{"name": "A", "components": [{"class": "ScnProbe", "peer": "B"}]}, {"name": "B"}]})"}},
     "scenes/Main.json",
     "/objects/0/components/0/peer",
     "object \"B\" has no ScnProbe component"},
    {"MissingPrefab",
     {{"scenes/Main.json", R"({"objects": [{"name": "L", "children": [{"prefab": "Truk"}]}]})"}},
     "scenes/Main.json",
     "/objects/0/children/0/prefab",
     "missing prefab \"Truk\": no file"},
    {"CycleInPrefabs",
     {{"scenes/Main.json", R"({"objects": [{"prefab": "A"}]})"},
      {"prefabs/A.json", R"({"name": "A", "children": [{"prefab": "B"}]})"},
      {"prefabs/B.json", R"({"name": "B", "children": [{"name": "Deck", "children": [{"prefab": "A"}]}]})"}},
     "prefabs/B.json",
     "/children/0/children/0/prefab",
     "cycle in prefabs: A -> B -> A"},
    {"ProblemInsidePrefabNamesThePrefabFile",
     {{"scenes/Main.json", R"({"objects": [{"prefab": "Box"}]})"},
      {"prefabs/Box.json", R"({"name": "Box", "components": [{"class": "ScnProbe", "count": 1.5}]})"}},
     "prefabs/Box.json",
     "/components/0/count",
     "expected a whole number, found"},
    {"DanglingLinkInsidePrefabNamesThePlacement",
     {{"scenes/Main.json", R"({"objects": [{"name": "L"}, {"prefab": "Box", "name": "Box1"}]})"},
      {"prefabs/Box.json", R"({"name": "Box", "components": [{"class": "ScnProbe", "target": "Level9"}]})"}},
     "prefabs/Box.json",
     "/components/0/target",
     "no object at \"Level9\" in this scene (in prefab \"Box\" placed at "},
    {"OverrideOfMissingChild",
     {{"scenes/Main.json",
       R"({"objects": [{"prefab": "Box", "overrides": {"Cab/Seat": {"active": false}}}]})"},
      {"prefabs/Box.json", R"({"name": "Box", "children": [{"name": "Cab"}]})"}},
     "scenes/Main.json",
     "/objects/0/overrides/Cab~1Seat",
     "no object \"Cab/Seat\" under \"Box\" to override"},
    {"FieldsOfAClassTheObjectLacks",
     {{"scenes/Main.json", R"({"objects": [{"prefab": "Box", "fields": {"ScnOther": {"hits": 2}}}]})"},
      {"prefabs/Box.json", R"({"name": "Box", "components": [{"class": "ScnProbe"}]})"}},
     "scenes/Main.json",
     "/objects/0/fields/ScnOther",
     "\"Box\" has no ScnOther component to set fields of"},
    {"UnknownTag",
     {{"scenes/Main.json", R"({"objects": [{"name": "A", "tag": "Pickable"}]})"},
      {"tags.json", R"({"tags": ["PickAble"]})"}},
     "scenes/Main.json",
     "/objects/0/tag",
     "unknown tag \"Pickable\""},
    {"RepeatCountNegative",
     {{"scenes/Main.json", R"({"objects": [{"name": "B_{i}", "repeat": {"count": -2}}]})"}},
     "scenes/Main.json",
     "/objects/0/repeat/count",
     "bad repeat: the count cannot be negative"},
    {"RepeatUnknownKey",
     {{"scenes/Main.json",
       R"({"objects": [{"name": "B_{i}", "repeat": {"count": 2, "ofset": [1, 0, 0]}}]})"}},
     "scenes/Main.json",
     "/objects/0/repeat/ofset",
     "bad repeat: unknown key \"ofset\""},
    {"RepeatOffsetNotAVector",
     {{"scenes/Main.json", R"({"objects": [{"name": "B_{i}", "repeat": {"count": 2, "offset": [1, 0]}}]})"}},
     "scenes/Main.json",
     "/objects/0/repeat/offset",
     "bad repeat: expected 3 numbers, found 2"},
    {"RepeatedIdWithoutIndex",
     {{"scenes/Main.json", R"({"objects": [{"name": "B_{i}", "id": "brick", "repeat": {"count": 3}}]})"}},
     "scenes/Main.json",
     "/objects/0/id",
     "duplicate id \"brick\""},
    {"BindingToUnknownHandler",
     {{"scenes/Main.json", R"({"objects": [{"name": "Zone", "components": [{"class": "TriggerBinding",
         "bodyName": "Truck", "calls": [{"target": "B", "class": "ScnProbe", "handler": "Pong"}]}]},
         {"name": "B", "components": [{"class": "ScnProbe"}]}]})"}},
     "scenes/Main.json",
     "/objects/0/components/0/calls",
     "[0]: class ScnProbe has no handler \"Pong\" (it has: Ping)"},
    {"BindingPassesAnObjectToAParameterlessHandler",
     {{"scenes/Main.json", R"({"objects": [{"name": "Timer", "components": [{"class": "DelayBinding",
         "calls": [{"target": "B", "class": "ScnProbe", "handler": "Ping", "object": "."}]}]},
         {"name": "B", "components": [{"class": "ScnProbe"}]}]})"}},
     "scenes/Main.json",
     "/objects/0/components/0/calls",
     "[0]: \"object\": ScnProbe.Ping takes no object"},
    {"BindingTargetLacksTheClass",
     {{"scenes/Main.json", R"({"objects": [{"name": "Timer", "components": [{"class": "DelayBinding",
         "calls": [{"target": "B", "class": "ScnOther", "handler": "Hit"}]}]},
         {"name": "B", "components": [{"class": "ScnProbe"}]}]})"}},
     "scenes/Main.json",
     "/objects/0/components/0/calls",
     "[0]: object \"B\" has no ScnOther component"},
    {"TriggerBindingOnUndeclaredTag",
     {{"scenes/Main.json", R"({"objects": [{"name": "Zone", "components": [{"class": "TriggerBinding",
         "bodyTag": "Destinaton", "calls": [{"target": ".", "class": "ScnProbe", "handler": "Ping"}]},
         {"class": "ScnProbe"}]}]})"}},
     "scenes/Main.json",
     "/objects/0/components/0/bodyTag",
     "unknown tag \"Destinaton\""},
    {"UnknownObjectKey",
     {{"scenes/Main.json", R"({"objects": [{"name": "A", "childs": []}]})"}},
     "scenes/Main.json",
     "/objects/0/childs",
     "unknown key \"childs\" (did you mean \"children\"?)"},
    {"ObjectWithoutName",
     {{"scenes/Main.json", R"({"objects": [{"tag": "Player"}]})"}},
     "scenes/Main.json",
     "/objects/0",
     "an object needs a \"name\""},
    {"SceneListNamesMissingFile",
     {{"scenes.json", R"({"scenes": ["Main", "Lost"]})"}, {"scenes/Main.json", R"({"objects": []})"}},
     "scenes.json",
     "/scenes/1",
     "no scene file"},
    {"UnplacedPrefabIsCheckedToo",
     {{"scenes/Main.json", R"({"objects": []})"},
      {"prefabs/machines/Crane.json",
       R"({"name": "Crane", "components": [{"class": "ScnProbe", "flag": 1}]})"}},
     "prefabs/machines/Crane.json",
     "/components/0/flag",
     "expected true or false, found 1"},
};

// Needs no world, because CheckContent takes nothing but the folder.
class BrokenContent : public testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenContent, NamesFilePointerAndReason) {
  const BrokenCase& c = GetParam();
  // Made afresh for each case. Prefabs that no scene places are checked too, so a file left over
  // from another case would add its own errors.
  ContentDir content;
  // The scene list is written only where the case brings none. SceneListNamesMissingFile supplies
  // its own, in order to list a scene that has no file.
  if (!c.files.count("scenes.json")) content.WriteSceneList({"Main"});
  // Write creates the parent folders, so a nested path such as prefabs/machines/Crane.json needs
  // no preparation.
  for (auto& [path, text] : c.files) content.Write(path, text);

  const auto errors = scenes::CheckContent(content.dir);
  // One mistake must give one error and no follow-up complaints caused by it. The assertion also
  // stops the test before errors[0] is read from an empty list.
  ASSERT_EQ(errors.size(), 1u) << Texts(errors);
  // File returns the full path with forward slashes, so the error has to name the file in that
  // same form and not relative to the content folder.
  EXPECT_EQ(errors[0].file, content.File(c.file));
  EXPECT_EQ(errors[0].where, c.where);
  EXPECT_NE(errors[0].reason.find(c.reason), std::string::npos) << errors[0].Text();
}

// The generator gives each case its own name in place of an index, so a failure reads
// Cases/BrokenContent.NamesFilePointerAndReason/DanglingId. It returns std::string because
// GoogleTest expects that type from it.
INSTANTIATE_TEST_SUITE_P(Cases, BrokenContent, testing::ValuesIn(kBroken),
                         [](const auto& info) { return std::string(info.param.name); });

// The cap is counted before anything is copied: the chain is refused where it crosses the cap,
// and every file placing a refused prefab is refused too, in the check as in a load.
class SceneObjectCap : public WorldTest {};

// Runs the same folder through the check and through a load, since both must refuse it before the
// copies are made. Without an early count, either would try to expand more than a hundred million
// objects.
TEST_F(SceneObjectCap, CoversPrefabsPlacingPrefabs) {
  ContentDir content;
  content.WriteSceneList({"Main"});
  // The map is a temporary, but the range-based for keeps it alive until the loop ends, so the
  // path and text references stay valid.
  for (auto& [path, text] : PrefabChain()) content.Write(path, text);
  const auto errors = scenes::CheckContent(content.dir);
  // Stops here if nothing was reported, because the next line reads the first error.
  ASSERT_FALSE(errors.empty());
  // P5 is the first tree to cross the cap. Its own object and the first P4 make 1 + 11111 = 11112,
  // which fits; the second P4 would bring it to 22223, above 20000. The pointer therefore names
  // child 1, not child 0. P4 itself, with 11111 objects, is accepted.
  EXPECT_EQ(errors[0].Text(), content.File("prefabs/P5.json") +
                                  " at /children/1/prefab: placing \"P4\" would make the tree hold more than "
                                  "20000 objects (prefabs placed and repeats counted)");
  // The files above P5 are refused as well, and each error must still give the cap as its reason,
  // not some secondary problem such as a missing prefab.
  for (auto& e : errors) EXPECT_NE(e.reason.find("more than 20000 objects"), std::string::npos) << e.Text();

  const auto load = scenes::BuildSceneFile(world, content.dir, content.dir / "scenes/Main.json", "Main");
  EXPECT_FALSE(load.empty());
  // The scene's one object takes the name of its prefab, so P8 is what would be found if a part of
  // the scene had been built.
  EXPECT_EQ(world.Find("P8"), nullptr);
}

// Gives each test an empty content folder, a world, and a record of every lifecycle event that
// probes go through.
class SceneRefusal : public WorldTest {
 protected:
  // The probe's trace pointer is static and shared by all probes, so whatever probe runs during
  // the test writes to this one list.
  SceneRefusal() { ScnProbe::trace = &trace; }
  // The static pointer outlives the test, so it must not be left pointing at a list that is about
  // to go. This body runs before the base fixture is destroyed, so probes that end along with the
  // world find null and record nothing.
  ~SceneRefusal() override { ScnProbe::trace = nullptr; }
  ContentDir content;
};

// Four separate mistakes are spread over the scene, next to one object that is entirely valid. The
// load must report all four in one go, and the valid object must not survive on its own.
TEST_F(SceneRefusal, GathersEveryProblemAndBuildsNothing) {
  // The mistakes are a text where the child's speed needs a number, an unknown class, a link to an
  // object that does not exist, and a repeat count that is not a number.
  content.Write("scenes/Main.json", R"({"objects": [
    {"name": "Good", "components": [{"class": "ScnProbe", "label": "good"}], "children": [
      {"name": "Child", "components": [{"class": "ScnProbe", "speed": "fast"}]}]},
    {"name": "Bad", "components": [{"class": "Nope"}, {"class": "ScnProbe", "target": "Missing"}]},
    {"name": "Row_{i}", "repeat": {"count": "many"}}
  ]})");
  const auto errors = scenes::BuildSceneFile(world, content.dir, content.dir / "scenes/Main.json", "Main");
  std::vector<std::string> where;
  for (auto& e : errors) where.push_back(e.where);
  // The order is not that of the file. The unknown class and the bad repeat come first, although
  // they belong to objects 1 and 2, and the field value and the link follow. The component after
  // the unknown class is still checked and keeps its index, 1. A change in the order of the
  // loader's passes shows up here.
  EXPECT_EQ(where, (std::vector<std::string>{"/objects/1/components/0/class", "/objects/2/repeat/count",
                                             "/objects/0/children/0/components/0/speed",
                                             "/objects/1/components/1/target"}))
      << Texts(errors);

  // Checked before any frame runs: the objects have to be out of reach as soon as the load
  // returns, not only once they are destroyed.
  EXPECT_EQ(world.Find("Good"), nullptr) << "a refused scene is not found";
  // Frames carry the world past its destruction point, and would also give a surviving probe the
  // chance to start.
  Frames(2);
  // Probes record awake, enable, start and destroy, so an empty trace shows that even OnDestroy
  // was not called on the discarded objects.
  EXPECT_TRUE(trace.empty()) << "no script of a refused scene runs";
  int left = 0;
  // The visitor returns true to go on to the next object, so the comma expression counts every
  // one. A count is needed because Find returned null even before the frames ran and so cannot
  // tell whether the objects are gone.
  world.VisitAll([&](Object&) { return ++left, true; });
  EXPECT_EQ(left, 0) << "a refused scene's objects are gone after the destruction point";
}

// The content folder exists but is empty. The problem concerns the file as a whole, so the text
// goes straight from the file name to the reason, with no " at " and pointer between them.
TEST_F(SceneRefusal, UnreadableFileIsOneProblem) {
  const auto errors = scenes::BuildSceneFile(world, content.dir, content.dir / "scenes/None.json", "None");
  ASSERT_EQ(errors.size(), 1u) << Texts(errors);
  EXPECT_EQ(errors[0].Text(), content.File("scenes/None.json") + ": cannot read the scene file");
}

}  // namespace
}  // namespace bw::test
