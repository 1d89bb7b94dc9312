// Clip player: play rules, wrap modes, sampling, and clips read from scene files.
#include "platform/anim/anim.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/log/log.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"

namespace bw::anim {

namespace {
struct PropertyEntry {
  Property property;
  const char* name;
};
// Serves both directions: PropertyName looks up by enum value, and ReadTrack matches a scene
// file's text against the names. A channel missing here cannot be named in a scene.
constexpr PropertyEntry kProperties[] = {
    {Property::PositionX, "localPosition.x"},
    {Property::PositionY, "localPosition.y"},
    {Property::PositionZ, "localPosition.z"},
    {Property::RotationX, "localEulerAngles.x"},
    {Property::RotationY, "localEulerAngles.y"},
    {Property::RotationZ, "localEulerAngles.z"},
    {Property::ScaleX, "localScale.x"},
    {Property::ScaleY, "localScale.y"},
    {Property::ScaleZ, "localScale.z"},
    {Property::Alpha, "alpha"},
    {Property::ColorR, "color.r"},
    {Property::ColorG, "color.g"},
    {Property::ColorB, "color.b"},
    {Property::ColorA, "color.a"},
};

// Where one sample writes on one object: transform channels are gathered and written once, so
// that several Euler channels of one object do not read back each other's half-written triple.
struct Pending {
  Object* object;
  // Filled from the object's current transform when the slot is made, so a component no track keys
  // is written back unchanged. The flags below limit the writes to the triples some track touched.
  glm::vec3 pos, rot, scale;
  bool anyPos = false, anyRot = false, anyScale = false;
};
}  // namespace

const char* PropertyName(Property p) {
  for (auto& e : kProperties)
    if (e.property == p) return e.name;
  return "?";
}

// With keys (0, 0), (2, 1), (4, 0) and t = 3, the search finds the key at 4, the key before it is
// at 2, f is 0.5 and the result is 0.5. A track without keys gives 0.
float Track::Evaluate(float t) const {
  if (keys.empty()) return 0.0f;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  // The two end checks above leave t strictly between the first and last key, so hi is neither
  // begin() nor end() and hi - 1 exists. Strictly increasing times keep the divisor below above
  // zero.
  auto hi = std::upper_bound(keys.begin(), keys.end(), t, [](float x, const Key& k) { return x < k.time; });
  auto lo = hi - 1;
  const float f = (t - lo->time) / (hi->time - lo->time);
  return lo->value + (hi->value - lo->value) * f;
}

// ---- the player -----------------------------------------------------------------------------

void Animation::Describe(reflect::ClassBuilder<Animation>& c) {
  c.Field("clips", &Animation::clips)
      .Field("clip", &Animation::clip)
      .Field("playAutomatically", &Animation::playAutomatically)
      .Field("wrapMode", &Animation::wrapMode);
}
BW_REGISTER(Animation)

const std::string& Animation::playingClip() const {
  // The function returns a reference, so the empty name has to outlive the call.
  static const std::string none;
  return playing_ ? current_ : none;
}

// The first clip of that name wins. The pointer points into `clips` and goes stale once that
// vector is changed, so callers look the clip up again instead of keeping it.
const AnimationClip* Animation::GetClip(std::string_view name) const {
  for (const AnimationClip& c : clips)
    if (c.name == name) return &c;
  return nullptr;
}

// Replacing the clip that is playing does not restart it: Advance finds the clip by name each
// time, so the new one goes on from the current time.
void Animation::AddClip(AnimationClip c) {
  for (AnimationClip& have : clips)
    if (have.name == c.name) {
      have = std::move(c);
      return;
    }
  clips.push_back(std::move(c));
}

bool Animation::Play(std::string_view name) {
  // Checked before anything changes, so a wrong name neither disturbs the clip now playing nor
  // gets stored as a waiting play.
  if (!GetClip(name)) {
    log::Line("Animation on '" + GetObject().Path() + "': no clip named \"" + std::string(name) + "\"");
    return false;
  }
  if (!isActiveAndEnabled()) {
    // Switched off in this very frame: the play is dropped, as the switch-off stopped
    // everything. Switched off earlier: it waits for the player to come back.
    if (switchedOffFrame_ == GetWorld().frameCount()) return false;
    // Only one play can wait: a later request replaces an earlier one. OnEnable picks it up.
    pending_ = std::string(name);
    return true;
  }
  // This also covers a ClampForever clip holding its last frame, which still counts as playing.
  // Replaying it from 0 needs a Stop() first.
  if (playing_ && current_ == name) return true;  // no rewind
  current_ = std::string(name);
  time_ = 0;
  playing_ = true;
  // Makes the next Advance sample at time 0. Without it the frame's dt would be added first and
  // the opening frame skipped.
  fresh_ = true;
  return true;
}

bool Animation::Play() {
  if (clip.empty()) {
    log::Line("Animation on '" + GetObject().Path() + "': no default clip");
    return false;
  }
  return Play(clip);
}

void Animation::Stop() {
  playing_ = false;
  fresh_ = false;
  time_ = 0;
  // A play still waiting for the player to be enabled is cancelled too.
  pending_.reset();
}

void Animation::Awake() {
  GetWorld().Service<ClipSystem>().Register(*this);
  // Compares each clip with those before it, so three clips of one name give three log lines.
  for (size_t i = 0; i < clips.size(); ++i)
    for (size_t j = 0; j < i; ++j)
      if (clips[i].name == clips[j].name)
        log::Line("Animation on '" + GetObject().Path() + "': two clips named \"" + clips[i].name +
                  "\"; the first is played");
}

void Animation::OnEnable() {
  // A waiting play takes precedence over the default clip.
  if (pending_) {
    std::string name = std::move(*pending_);
    // Cleared before Play, which may store a new waiting name that a later reset would wipe out.
    pending_.reset();
    Play(name);
  } else if (playAutomatically && !clip.empty() && GetClip(clip)) {
    Play(clip);
  }
}

void Animation::OnDisable() {
  // Switching the player off stops its clip: a fade cut short by deactivation must start over
  // on its next play, not resume near its end (the already-playing rule would keep that time).
  playing_ = false;
  fresh_ = false;
  time_ = 0;
  // Play compares this with the current frame to tell a play asked for in the switch-off frame,
  // which is dropped, from a later one, which waits.
  switchedOffFrame_ = GetWorld().frameCount();
}

// Moves the clip time on by dt, maps it into the clip by the wrap mode and samples there. time_
// itself stays unwrapped for the repeating and clamping modes; only the local t is folded.
void Animation::Advance(double dt) {
  if (!playing_) return;
  const AnimationClip* c = GetClip(current_);
  if (!c) {  // its clip was removed
    playing_ = false;
    return;
  }
  // Kept before the flag is cleared, so SampleAt reports missing targets once per start and not in
  // every frame.
  const bool first = fresh_;
  if (fresh_)
    fresh_ = false;
  else
    time_ += dt;
  // The player's mode wins unless it is Default, then the clip's; if both are Default the clip
  // plays once.
  WrapMode mode = wrapMode != WrapMode::Default ? wrapMode : c->wrapMode;
  if (mode == WrapMode::Default) mode = WrapMode::Once;
  const double length = std::max(0.0f, c->length);
  double t = time_;
  switch (mode) {
    case WrapMode::Loop:
      // At length 4, time 9 samples at 1. The zero check is needed because fmod by 0 gives NaN.
      t = length > 0 ? std::fmod(time_, length) : 0.0;
      break;
    case WrapMode::PingPong:
      if (length > 0) {
        // One round trip lasts twice the length. At length 4, time 5 folds back to 3, and time 9
        // becomes 1, going forward again.
        t = std::fmod(time_, 2 * length);
        if (t > length) t = 2 * length - t;
      } else {
        t = 0;
      }
      break;
    case WrapMode::ClampForever:
      t = std::min(time_, length);
      break;
    default:  // once: the end frame is applied, then the clip stops and rewinds
      // The small tolerance lets a sum of frame times that falls just short through rounding still
      // count as the end. Sampling at exactly `length` applies the end values even when the last
      // step overshoots.
      if (time_ >= length - 1e-9) {
        SampleAt(*c, static_cast<float>(length), first);
        playing_ = false;
        time_ = 0;
        return;
      }
      break;
  }
  SampleAt(*c, static_cast<float>(t), first);
}

// Applies every track at time t. Transform channels are gathered per object and written after the
// loop; alpha and colour are written at once. If two tracks drive the same channel, the later one
// wins.
void Animation::SampleAt(const AnimationClip& c, float t, bool first) {
  std::vector<Pending> writes;
  // Finds or creates the object's entry. The returned reference is good only until the next call,
  // since push_back may move the entries.
  auto slot = [&](Object* o) -> Pending& {
    for (Pending& p : writes)
      if (p.object == o) return p;
    writes.push_back({o, o->localPosition(), o->localEulerAngles(), o->localScale()});
    return writes.back();
  };
  for (const Track& track : c.tracks) {
    // Resolved at every sample, so a child that appears while the clip plays is animated from then
    // on. A missing one skips only its own track.
    Object* target = track.path.empty() ? &GetObject() : GetObject().FindChild(track.path);
    if (!target) {
      if (first)
        log::Line("Animation on '" + GetObject().Path() + "': clip \"" + c.name + "\" animates \"" +
                  track.path + "\", which is not there");
      continue;
    }
    const float v = track.Evaluate(t);
    // The range tests and index arithmetic below depend on the order of the Property enum: X, Y, Z
    // together, position before rotation before scale. RotationY is 4 and RotationX 3, giving
    // index 1.
    const int p = static_cast<int>(track.property);
    if (p <= static_cast<int>(Property::PositionZ)) {
      Pending& w = slot(target);
      w.pos[p] = v;
      w.anyPos = true;
    } else if (p <= static_cast<int>(Property::RotationZ)) {
      Pending& w = slot(target);
      w.rot[p - static_cast<int>(Property::RotationX)] = v;
      w.anyRot = true;
    } else if (p <= static_cast<int>(Property::ScaleZ)) {
      Pending& w = slot(target);
      w.scale[p - static_cast<int>(Property::ScaleX)] = v;
      w.anyScale = true;
    } else if (track.property == Property::Alpha) {
      if (auto* g = target->GetComponent<ui::CanvasGroup>())
        g->alpha = v;
      else if (auto* gr = target->GetComponent<ui::Graphic>())
        gr->color.w = v;
    } else if (auto* gr = target->GetComponent<ui::Graphic>()) {
      gr->color[p - static_cast<int>(Property::ColorR)] = v;
    }
  }
  for (Pending& w : writes) {
    if (w.anyPos) w.object->SetLocalPosition(w.pos);
    if (w.anyRot) w.object->SetLocalEulerAngles(w.rot);
    if (w.anyScale) w.object->SetLocalScale(w.scale);
  }
}

// ---- the system -----------------------------------------------------------------------------

ClipSystem::ClipSystem(World& world) : world_(world) {
  hook_ = world.AddHook(Phase::Clips, [this] { Advance(); });
}
// The hook captures `this`, so it must not outlive the system.
ClipSystem::~ClipSystem() { world_.RemoveHook(hook_); }

void ClipSystem::Register(Animation& player) { players_.emplace_back(&player); }

void ClipSystem::Advance() {
  std::erase_if(players_, [](const Ref<Animation>& r) { return !r.Get(); });
  const double dt = world_.deltaTime();
  // Iterating over a copy keeps the loop valid when Register grows the list. A player added during
  // the pass first advances in the next one.
  const auto players = players_;  // a sample may wake new players
  for (const Ref<Animation>& r : players) {
    Animation* a = r.Get();
    // Tested right before each player's turn, since an earlier player's sample may have changed
    // its state.
    if (!a || !a->isActiveAndEnabled() || a->IsDestroyRequested()) continue;
    World::Guard(*a, "Advance", [&] { a->Advance(dt); });
  }
}

}  // namespace bw::anim

// ---- scene values ---------------------------------------------------------------------------

namespace bw::reflect {

namespace {
bool SameName(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal here reads as many characters from b as a has. The
  // unsigned char casts keep tolower defined for negative chars.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Returns nothing on success and the reason on failure, as the other readers below do; k is
// written only on success.
std::optional<std::string> ReadKey(anim::Key& k, const Value& v) {
  double t = 0, x = 0;
  if (v.IsArray() && v.AsArray().size() == 2 && v.AsArray()[0].IsNumber() && v.AsArray()[1].IsNumber()) {
    t = v.AsArray()[0].AsNumber();
    x = v.AsArray()[1].AsNumber();
  } else if (v.IsMap() && v.Find("time") && v.Find("value") && v.AsMap().size() == 2 &&
             v.Find("time")->IsNumber() && v.Find("value")->IsNumber()) {
    t = v.Find("time")->AsNumber();
    x = v.Find("value")->AsNumber();
  } else {
    return "expected a key [time, value] or {\"time\": t, \"value\": v}, found " + v.Describe();
  }
  if (!std::isfinite(t) || !std::isfinite(x)) return "expected finite numbers";
  if (t < 0) return "a key time cannot be negative";
  k = {static_cast<float>(t), static_cast<float>(x)};
  return std::nullopt;
}

std::optional<std::string> ReadTrack(anim::Track& out, const Value& v) {
  if (!v.IsMap()) return "expected a track {\"path\", \"property\", \"keys\"}, found " + v.Describe();
  for (auto& [key, member] : v.AsMap())
    if (key != "path" && key != "property" && key != "keys")
      return "unknown member \"" + key + "\" of a track (path, property, keys)";
  anim::Track t;
  if (const Value* p = v.Find("path")) {
    if (!p->IsString()) return "path: expected a text, found " + p->Describe();
    t.path = p->AsString();
  }
  const Value* prop = v.Find("property");
  if (!prop || !prop->IsString()) return "property: expected a property name";
  bool found = false;
  std::string known;
  // Runs on after a match because the loop also builds the list of names for the error message.
  // Names must match exactly here, unlike wrap modes, which ignore case.
  for (auto& e : anim::kProperties) {
    known += (known.empty() ? "" : ", ") + std::string(e.name);
    if (prop->AsString() == e.name) {
      t.property = e.property;
      found = true;
    }
  }
  if (!found) return "property: unknown property \"" + prop->AsString() + "\" (known: " + known + ")";
  const Value* keys = v.Find("keys");
  // An empty key list is refused, which lets the clip reader take keys.back() of any track read.
  if (!keys || !keys->IsArray() || keys->AsArray().empty()) return "keys: expected an array of keys";
  for (size_t i = 0; i < keys->AsArray().size(); ++i) {
    anim::Key k;
    if (auto e = ReadKey(k, keys->AsArray()[i])) return "keys[" + std::to_string(i) + "]: " + *e;
    // Compared after narrowing to float, so two times that differ only beyond float precision are
    // refused too. Evaluate divides by this difference.
    if (!t.keys.empty() && k.time <= t.keys.back().time)
      return "keys[" + std::to_string(i) + "]: key times must increase";
    t.keys.push_back(k);
  }
  out = std::move(t);
  return std::nullopt;
}
}  // namespace

std::optional<std::string> FieldTraits<anim::WrapMode>::Assign(anim::WrapMode& f, const Value& v,
                                                               const Resolver&) {
  static constexpr std::pair<const char*, anim::WrapMode> kModes[] = {
      {"default", anim::WrapMode::Default},
      {"once", anim::WrapMode::Once},
      {"loop", anim::WrapMode::Loop},
      {"pingPong", anim::WrapMode::PingPong},
      {"clampForever", anim::WrapMode::ClampForever},
  };
  // A number has to equal one of the enum values: 4 gives PingPong, 3 is refused.
  for (auto& [name, mode] : kModes)
    if ((v.IsString() && SameName(v.AsString(), name)) ||
        (v.IsNumber() && v.AsNumber() == static_cast<int>(mode))) {
      f = mode;
      return std::nullopt;
    }
  return "expected a wrap mode (default, once, loop, pingPong, clampForever or 0, 1, 2, 4, 8), found " +
         v.Describe();
}

std::optional<std::string> FieldTraits<anim::AnimationClip>::Assign(anim::AnimationClip& f, const Value& v,
                                                                    const Resolver& r) {
  if (!v.IsMap())
    return "expected an animation clip {\"name\", \"length\", \"wrapMode\", \"tracks\"}, found " +
           v.Describe();
  for (auto& [key, member] : v.AsMap())
    if (key != "name" && key != "length" && key != "wrapMode" && key != "tracks")
      return "unknown member \"" + key + "\" of an animation clip (name, length, wrapMode, tracks)";
  // Built aside and moved into f at the end, so a failed read leaves f as it was.
  anim::AnimationClip c;
  const Value* name = v.Find("name");
  if (!name || !name->IsString() || name->AsString().empty()) return "name: expected a non-empty text";
  c.name = name->AsString();
  if (const Value* w = v.Find("wrapMode"))
    if (auto e = FieldTraits<anim::WrapMode>::Assign(c.wrapMode, *w, r)) return "wrapMode: " + *e;
  const Value* tracks = v.Find("tracks");
  if (!tracks || !tracks->IsArray()) return "tracks: expected an array of tracks";
  float lastKey = 0;
  for (size_t i = 0; i < tracks->AsArray().size(); ++i) {
    anim::Track t;
    if (auto e = ReadTrack(t, tracks->AsArray()[i])) return "tracks[" + std::to_string(i) + "]: " + *e;
    lastKey = std::max(lastKey, t.keys.back().time);
    c.tracks.push_back(std::move(t));
  }
  // Default length: tracks ending at 2 and 4 give 4. An explicit length replaces it and may be
  // shorter, cutting off later keys, or longer, holding the last values.
  c.length = lastKey;
  if (const Value* len = v.Find("length")) {
    double d = 0;
    if (auto e = AssignNumber(d, *len)) return "length: " + *e;
    if (d < 0) return "length: cannot be negative";
    c.length = static_cast<float>(d);
  }
  f = std::move(c);
  return std::nullopt;
}

}  // namespace bw::reflect
