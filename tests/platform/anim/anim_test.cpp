// Clip player: play rules, wrap modes, activation, scaled time, clips from scene values.
#include "platform/anim/anim.h"
#include "platform/ui/ui.h"
#include "support/world_fixture.h"

namespace bw {
namespace {

using anim::Animation;
using anim::WrapMode;
using reflect::Value;

// These small builders assemble the reflect::Value tree that a parsed scene would give, so the
// tests can feed clip data to the reflection code without any file.
Value Num(double d) { return Value{d}; }
Value Str(const char* s) { return Value{std::string(s)}; }
Value Arr(std::vector<Value> a) { return Value{Value::Array(std::move(a))}; }
Value Obj(Value::Map m) { return Value{std::move(m)}; }
// A key is a two-element array with the time first, so Key(2, 1) means value 1 at 2 seconds.
Value Key(double t, double v) { return Arr({Num(t), Num(v)}); }

// Refuses every lookup. The clip data in these tests names its targets by plain text paths, so
// assigning it has to work without a resolved object or asset.
struct NoResolver : reflect::Resolver {
  Object* ResolveObject(std::string_view, std::string& e) const override {
    e = "none";
    return nullptr;
  }
  Identity* ResolveAsset(std::string_view, std::string_view, std::string& e) const override {
    e = "none";
    return nullptr;
  }
};

// The fade of the level frame, as a scene declares it.
Value FadeClip() {
  return Obj({{"name", Str("FadInFadOut")},
              {"length", Num(4)},
              {"wrapMode", Str("once")},
              {"tracks", Arr({Obj({{"path", Str("")},
                                   {"property", Str("alpha")},
                                   {"keys", Arr({Key(0, 0), Key(2, 1), Key(4, 0)})}})})}});
}

// One linear track on the player's own object (the empty path) takes x from 0 to 10 in one second.
// That makes x ten times the clip time, so a test can read the wrapped time from the position:
// 0.25 s gives 2.5.
anim::AnimationClip MoveClip(WrapMode mode = WrapMode::Default) {
  anim::AnimationClip c{"Move", 1.0f, mode, {}};
  c.tracks.push_back({"", anim::Property::PositionX, {{0, 0}, {1, 10}}});
  return c;
}

// Holds one object with a player that knows two one-second clips, "Move" on x and the looping
// "Other" on y. Nothing plays until a test asks for it.
class Clips : public test::WorldTest {
 protected:
  void SetUp() override {
    Frames(1);  // past frame 0, whose delta is 0
    // With automatic play off, a clip runs only through an explicit Play. The activation tests
    // depend on this when they switch the object back on and expect silence.
    player.playAutomatically = false;
    player.AddClip(MoveClip());
    anim::AnimationClip other{"Other", 1.0f, WrapMode::Loop, {}};
    other.tracks.push_back({"", anim::Property::PositionY, {{0, 0}, {1, 1}}});
    player.AddClip(other);
  }
  // Rounds to whole frames at 60 per second: 0.5 gives 30 frames, and 2 - 1.0 / 60 gives 119.
  void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60))); }
  // Must stay declared before player, because members are initialised in declaration order and
  // player is added to this object.
  Object& object = world.CreateObject("Screen");
  Animation& player = object.AddComponent<Animation>();
};

TEST_F(Clips, FadeClipFromASceneRunsFourSecondsOfGameTime) {
  auto& image = object.AddComponent<ui::Image>();
  NoResolver r;
  // Assign returns an error when it fails, so a false result means the clip was accepted.
  ASSERT_FALSE(Animation::StaticClass().FindField("clips")->Assign(player, Arr({FadeClip()}), r));
  ASSERT_TRUE(player.Play("FadInFadOut"));
  Frames(1);  // the play frame samples time 0
  EXPECT_FLOAT_EQ(image.color.w, 0.0f);
  // Sixty frames reach one second, halfway between the keys (0, 0) and (2, 1), so alpha is 0.5.
  Seconds(1);
  EXPECT_NEAR(image.color.w, 0.5f, 1e-4f);
  Seconds(1);
  EXPECT_NEAR(image.color.w, 1.0f, 1e-4f);
  // 119 frames bring the total to 239 after the play frame, one short of the 240 that make four
  // seconds, so the clip must still be running.
  Seconds(2 - 1.0 / 60);
  EXPECT_TRUE(player.IsPlaying());
  Frames(1);  // four seconds after the play frame: the end value, stopped and rewound
  EXPECT_FLOAT_EQ(image.color.w, 0.0f);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(player.time(), 0.0f);
}

TEST_F(Clips, WrapModesOfTheClipAndOfThePlayer) {
  struct Case {
    const char* name;
    WrapMode player, clip;
    double seconds;
    float x;
    bool playing;
  };
  // Times past the one-second length show the wrapping. At 1.25 s a loop is at 0.25, so x is 2.5,
  // while a ping-pong is on its way back at 0.75, so x is 7.5. At 2.25 s the ping-pong moves
  // forward again at 0.25.
  const Case cases[] = {
      {"defaultIsOnceMidway", WrapMode::Default, WrapMode::Default, 0.5, 5, true},
      {"onceStopsAtTheEnd", WrapMode::Default, WrapMode::Once, 1.0, 10, false},
      {"loop", WrapMode::Default, WrapMode::Loop, 1.25, 2.5f, true},
      {"pingPongComingBack", WrapMode::Default, WrapMode::PingPong, 1.25, 7.5f, true},
      {"pingPongForwardAgain", WrapMode::Default, WrapMode::PingPong, 2.25, 2.5f, true},
      {"clampForeverHolds", WrapMode::Default, WrapMode::ClampForever, 3, 10, true},
      {"playerOverridesClip", WrapMode::Loop, WrapMode::Once, 1.25, 2.5f, true},
  };
  for (const Case& c : cases) {
    // Each case gets its own world, so no clip or position carries over. The zero step uses up the
    // first frame before anything plays.
    World w;
    w.Step(0);
    auto& a = w.CreateObject("A").AddComponent<Animation>();
    a.playAutomatically = false;
    a.wrapMode = c.player;
    a.AddClip(MoveClip(c.clip));
    a.Play("Move");
    // The extra step is the play frame, which samples time 0 without advancing. For 1.25 s that
    // makes 76 steps, of which 75 move the clip.
    for (int i = 0; i < 1 + std::lround(c.seconds * 60); ++i) w.Step(1.0 / 60);
    // A clip that stops at its end leaves the object at the last value, so the "once" case expects
    // x at 10 although playing is over.
    EXPECT_NEAR(a.GetObject().localPosition().x, c.x, 1e-3f) << c.name;
    EXPECT_EQ(a.IsPlaying(), c.playing) << c.name;
  }
}

TEST_F(Clips, PlayKeepsTheRunningClipsTimeAndSwitchesOthers) {
  EXPECT_FALSE(player.Play("Missing"));
  EXPECT_EQ(logs.Count("Animation on 'Screen': no clip named \"Missing\""), 1);
  player.Play("Move");
  Frames(1);
  Seconds(0.5);
  player.Play("Move");  // already playing: no rewind (a follower asking every step must not stutter)
  EXPECT_NEAR(player.time(), 0.5f, 1e-4f);
  player.Play("Other");
  EXPECT_TRUE(player.IsPlaying("Other"));
  // Playing another clip replaces the running one instead of blending with it, and the time starts
  // again at 0.
  EXPECT_FALSE(player.IsPlaying("Move"));
  EXPECT_EQ(player.time(), 0.0f);
  player.Stop();
  EXPECT_FALSE(player.IsPlaying());
  // Play without a name falls back to the player's clip field, which is still empty here.
  EXPECT_FALSE(player.Play());  // no default clip
  player.clip = "Move";
  EXPECT_TRUE(player.Play());
  EXPECT_EQ(player.playingClip(), "Move");
}

TEST_F(Clips, PlaysAroundDeactivation) {
  // A play in the frame the object is switched off is dropped, whichever comes first.
  player.Play("Move");
  object.SetActive(false);
  EXPECT_FALSE(player.Play("Move"));
  // The frame has to pass before reactivation, so that the dropped request would have had its
  // chance to start.
  Frames(1);
  object.SetActive(true);
  EXPECT_FALSE(player.IsPlaying());

  // One made while the object was already off plays when it comes back.
  object.SetActive(false);
  // Lets the frame of the switch-off end. A Play from here on counts as made while the object was
  // already off, and is kept instead of dropped.
  Frames(1);
  EXPECT_TRUE(player.Play("Move"));
  Frames(2);
  // A kept request returns true from Play but does not count as playing while the object is
  // inactive.
  EXPECT_FALSE(player.IsPlaying());
  object.SetActive(true);
  EXPECT_TRUE(player.IsPlaying("Move"));
  Seconds(0.5);

  // Switching off stops a running clip: the next play starts over instead of resuming.
  object.SetActive(false);
  Frames(1);
  object.SetActive(true);
  player.Play("Move");
  EXPECT_EQ(player.time(), 0.0f);
}

TEST_F(Clips, AdvanceOnScaledTime) {
  player.Play("Other");
  Frames(1);
  world.SetTimeScale(0);
  // Sixty frames pass with a scaled delta of 0, so the clip stays at its start although it is
  // playing.
  Seconds(1);
  EXPECT_EQ(player.time(), 0.0f);
  world.SetTimeScale(0.5f);
  // Sixty frames at half speed add 0.5 s of clip time.
  Seconds(1);
  EXPECT_NEAR(player.time(), 0.5f, 1e-4f);
}

TEST_F(Clips, TransformAndColourChannelsOnChildren) {
  // Track paths are looked up from the player's object, so "Arm" finds this child.
  Object& arm = world.CreateObject("Arm", &object);
  auto& img = arm.AddComponent<ui::Image>();
  anim::AnimationClip c{"Pose", 1.0f, WrapMode::ClampForever, {}};
  c.tracks.push_back({"Arm", anim::Property::RotationX, {{0, 0}, {1, 120}}});
  c.tracks.push_back({"Arm", anim::Property::RotationY, {{0, 0}, {1, 30}}});
  c.tracks.push_back({"Arm", anim::Property::ScaleZ, {{0, 1}, {1, 3}}});
  c.tracks.push_back({"Arm", anim::Property::ColorG, {{0, 1}, {1, 0}}});
  // No child has this name. The track is reported and skipped, and the other four must still take
  // effect.
  c.tracks.push_back({"Gone", anim::Property::PositionX, {{0, 0}}});
  player.AddClip(c);
  player.Play("Pose");
  Frames(1);
  Seconds(1);
  // Both Euler channels land together: 120 about X read back as the equivalent triple.
  const glm::quat want = arm.localRotation();
  Object& probe = world.CreateObject("Probe");
  probe.SetLocalEulerAngles({120, 30, 0});
  // A quaternion and its negation are the same rotation, hence the absolute value. Comparing Euler
  // angles directly could fail, since different triples can describe one rotation.
  EXPECT_GT(std::fabs(glm::dot(want, probe.localRotation())), 0.99999f);
  EXPECT_FLOAT_EQ(arm.localScale().z, 3.0f);
  EXPECT_FLOAT_EQ(img.color.y, 0.0f);
  EXPECT_EQ(logs.Count("clip \"Pose\" animates \"Gone\", which is not there"), 1);  // once, not every frame
}

TEST(ClipValues, BadClipsInASceneSayWhereAndWhy) {
  struct Case {
    Value value;
    const char* reason;
  };
  // Builds a clip with a single track from a property and its keys, so each case varies only the
  // part that is wrong.
  auto track = [](Value property, Value keys) {
    return Obj({{"name", Str("C")}, {"tracks", Arr({Obj({{"property", property}, {"keys", keys}})})}});
  };
  const Case cases[] = {
      {track(Str("alfa"), Arr({Key(0, 0)})),
       "tracks[0]: property: unknown property \"alfa\" (known: localPosition.x"},
      {track(Str("alpha"), Arr({Key(0, 0), Key(2, 1), Key(1, 0)})),
       "tracks[0]: keys[2]: key times must increase"},
      {track(Str("alpha"), Arr({Num(1)})), "tracks[0]: keys[0]: expected a key [time, value]"},
      {track(Str("alpha"), Arr({})), "tracks[0]: keys: expected an array of keys"},
      {Obj({{"name", Str("C")}, {"wrapMode", Str("bounce")}, {"tracks", Arr({})}}),
       "wrapMode: expected a wrap mode"},
      {Obj({{"name", Str("C")}, {"speed", Num(2)}, {"tracks", Arr({})}}), "unknown member \"speed\""},
      {Obj({{"tracks", Arr({})}}), "name: expected a non-empty text"},
      {Obj({{"name", Str("C")}, {"length", Num(-1)}, {"tracks", Arr({})}}), "length: cannot be negative"},
  };
  NoResolver r;
  for (const Case& c : cases) {
    anim::AnimationClip clip;
    auto error = reflect::FieldTraits<anim::AnimationClip>::Assign(clip, c.value, r);
    ASSERT_TRUE(error) << c.reason;
    // rfind at position 0 checks for a prefix. The reason may therefore stop early, as the first
    // case does in the middle of the list of known properties.
    EXPECT_EQ(error->rfind(c.reason, 0), 0u) << *error;
  }
  anim::AnimationClip ok;
  ASSERT_FALSE(reflect::FieldTraits<anim::AnimationClip>::Assign(
      ok,
      Obj({{"name", Str("C")},
           {"wrapMode", Num(4)},
           {"tracks",
            Arr({Obj({{"property", Str("localScale.y")}, {"keys", Arr({Key(0, 1), Key(0.5, 2)})}})})}}),
      r));
  // The wrap mode was given as the number 4 instead of a text, and both forms are accepted.
  EXPECT_EQ(ok.wrapMode, WrapMode::PingPong);
  EXPECT_FLOAT_EQ(ok.length, 0.5f);  // the last key when no length is given
}

}  // namespace
}  // namespace bw
