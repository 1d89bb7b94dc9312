#pragma once
// Clip player: named clips of keyed properties, played one at a time on scaled game time.
//
// A clip is data, declared inline in a scene:
//   {"name": "FadInFadOut", "length": 4, "wrapMode": "once",
//    "tracks": [{"path": "", "property": "alpha", "keys": [[0, 0], [2, 1], [4, 0]]}]}
// `path` names the animated object below the player's own ("" is the player's object);
// values are linear between keys and hold their end values outside them.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace bw::anim {

/// How a clip goes on at its end. Numbers as scene files may write them.
enum class WrapMode {
  Default = 0,      ///< the clip's own mode (a clip's Default is Once)
  Once = 1,         ///< at the end: stops and rewinds (the end values stay applied)
  Loop = 2,         ///< starts again from 0
  PingPong = 4,     ///< plays back to 0, then forward again
  ClampForever = 8  ///< holds the last frame and stays playing
};

/// Animated channels. Rotation channels are local Euler angles in degrees. Alpha is the canvas
/// group's alpha when the object has one, else the alpha of its graphic's colour.
enum class Property {
  PositionX,
  PositionY,
  PositionZ,
  RotationX,
  RotationY,
  RotationZ,
  ScaleX,
  ScaleY,
  ScaleZ,
  Alpha,
  ColorR,
  ColorG,
  ColorB,
  ColorA,
};
/// "localPosition.x", "localEulerAngles.y", "localScale.z", "alpha", "color.r" ...
const char* PropertyName(Property p);

struct Key {
  float time = 0;  ///< seconds from the clip's start
  float value = 0;
};

struct Track {
  std::string path;  ///< below the player's object; "" is the object itself
  Property property = Property::PositionX;
  std::vector<Key> keys;  ///< times strictly increasing
  /// Linear between keys; the first value before the first key, the last after the last.
  float Evaluate(float time) const;
};

struct AnimationClip {
  std::string name;
  float length = 0;  ///< seconds; a scene may leave it out: the last key time
  WrapMode wrapMode = WrapMode::Default;
  std::vector<Track> tracks;
};

/// Plays one of its named clips at a time.
class Animation : public Component {
  BW_CLASS(Animation)
 public:
  std::vector<AnimationClip> clips;
  /// Name of the default clip, played by Play() and when the player is enabled.
  std::string clip;
  /// Play the default clip each time the player is enabled.
  bool playAutomatically = true;
  /// Overrides the wrap mode of every clip, the current one included, unless Default.
  WrapMode wrapMode = WrapMode::Default;

  /// Plays the named clip: an unknown name returns false with one log line; the clip already
  /// playing keeps its time; any other starts at time 0 (sampled in this frame's clip phase)
  /// and the others stop. Asked while the player is inactive or disabled, the play waits for
  /// its re-enabling, except in the frame it was switched off: then it is dropped (false).
  bool Play(std::string_view name);
  /// Plays the default clip the same way.
  bool Play();
  /// Stops and rewinds. Values already applied stay.
  void Stop();
  bool IsPlaying() const { return playing_; }
  bool IsPlaying(std::string_view name) const { return playing_ && current_ == name; }
  /// Name of the clip playing, empty when none.
  const std::string& playingClip() const;
  /// Time into the current clip in seconds (before wrapping).
  float time() const { return static_cast<float>(time_); }
  const AnimationClip* GetClip(std::string_view name) const;
  /// Adds a clip, or replaces the one of the same name.
  void AddClip(AnimationClip clip);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class ClipSystem;
  void Advance(double dt);
  void SampleAt(const AnimationClip& clip, float t, bool first);

  std::string current_;
  double time_ = 0;
  bool playing_ = false;
  bool fresh_ = false;  // started since the last clip phase: sample at 0 without advancing
  std::optional<std::string> pending_;
  uint64_t switchedOffFrame_ = std::numeric_limits<uint64_t>::max();
};

/// Advances every clip player of a World in the clip phase, in the order they woke.
class ClipSystem {
 public:
  explicit ClipSystem(World& world);
  ~ClipSystem();
  ClipSystem(const ClipSystem&) = delete;
  ClipSystem& operator=(const ClipSystem&) = delete;
  void Register(Animation& player);

 private:
  void Advance();
  World& world_;
  World::HookId hook_ = 0;
  std::vector<Ref<Animation>> players_;
};

}  // namespace bw::anim

namespace bw::reflect {
/// A wrap mode by name ("once", "loop", "pingPong", "clampForever", "default") or number.
template <>
struct FieldTraits<anim::WrapMode> {
  static std::string Name() { return "wrap mode"; }
  static std::optional<std::string> Assign(anim::WrapMode& f, const Value& v, const Resolver& r);
  static void Copy(const anim::WrapMode& a, anim::WrapMode& b, const Remap&) { b = a; }
};
/// A clip declared inline (see the top of this header).
template <>
struct FieldTraits<anim::AnimationClip> {
  static std::string Name() { return "animation clip"; }
  static std::optional<std::string> Assign(anim::AnimationClip& f, const Value& v, const Resolver& r);
  static void Copy(const anim::AnimationClip& a, anim::AnimationClip& b, const Remap&) { b = a; }
};
}  // namespace bw::reflect
