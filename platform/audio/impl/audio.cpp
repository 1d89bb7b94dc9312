// Audio sources, voices and the global pause.
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>

#include "platform/log/log.h"

namespace bw::audio {

// ---- clips ----------------------------------------------------------------------------------

AudioClip::AudioClip(std::string name, float durationSec, std::filesystem::path file)
    : name_(std::move(name)), durationSec_(durationSec), file_(std::move(file)) {}

namespace {
// Reads four bytes lowest first, as WAV headers store them, whatever the byte order of the
// machine. The last byte is widened to unsigned before the shift because a value of 128 or more,
// shifted as an int, would run into the sign bit. Bytes 68, 172, 0, 0 give 68 + 172 * 256 = 44100.
uint32_t U32(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t U16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

// Works out the length from the headers alone: the stated size of the data chunk divided by the
// byte rate. The format chunk must therefore come before the data chunk. Each failure returns null
// with the reason in `error`; success leaves `error` untouched.
std::unique_ptr<AudioClip> AudioClip::FromWav(std::string name, const std::filesystem::path& file,
                                              std::string& error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error = file.string() + ": cannot be read";
    return nullptr;
  }
  unsigned char head[12];
  if (!in.read(reinterpret_cast<char*>(head), 12) || std::memcmp(head, "RIFF", 4) != 0 ||
      std::memcmp(head + 8, "WAVE", 4) != 0) {
    error = file.string() + ": not a WAV file (no RIFF/WAVE header)";
    return nullptr;
  }
  uint32_t byteRate = 0;
  // Walk the chunks: the format chunk gives the byte rate, the data chunk the length.
  for (unsigned char chunk[8]; in.read(reinterpret_cast<char*>(chunk), 8);) {
    const uint32_t size = U32(chunk + 4);
    if (std::memcmp(chunk, "fmt ", 4) == 0) {
      unsigned char fmt[16];
      // A break in this loop leads to the shared "without a usable format and data chunk" error
      // below.
      if (size < 16 || !in.read(reinterpret_cast<char*>(fmt), 16)) break;
      byteRate = U32(fmt + 8);
      // Zero stands for "no usable format", which the data branch refuses.
      if (U16(fmt + 2) == 0) byteRate = 0;  // no channels
      // 16 bytes of the chunk are already consumed, so only the rest and the pad byte are skipped:
      // 2 for a size of 18, and 1 + 1 for a size of 17.
      in.seekg(size - 16 + (size & 1), std::ios::cur);
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      // Also keeps the division below from dividing by zero.
      if (byteRate == 0) break;
      // 176400 bytes at 88200 bytes per second give 2.0 seconds.
      return std::make_unique<AudioClip>(std::move(name), static_cast<float>(double(size) / byteRate), file);
    } else {
      in.seekg(size + (size & 1), std::ios::cur);  // chunks are padded to even sizes
    }
  }
  error = file.string() + ": WAV file without a usable format and data chunk";
  return nullptr;
}

// ---- sources --------------------------------------------------------------------------------

void AudioSource::Describe(reflect::ClassBuilder<AudioSource>& c) {
  c.Field("clip", &AudioSource::clip)
      .Field("volume", &AudioSource::volume)
      .Field("music", &AudioSource::music)
      .Field("loop", &AudioSource::loop)
      .Field("playOnAwake", &AudioSource::playOnAwake);
}
BW_REGISTER(AudioSource)

void AudioSource::Play() {
  const AudioClip* c = clip.Get();
  if (!c) {
    log::Line("AudioSource on '" + GetObject().Path() + "': no clip to play");
    return;
  }
  if (!isActiveAndEnabled()) {
    log::Line("AudioSource on '" + GetObject().Path() + "': cannot play while disabled or inactive");
    return;
  }
  auto& sys = GetWorld().Service<AudioSystem>();
  // Drops only the main voice, so one-shots ring on. Without this a second Play would leave two
  // main voices, and Main would keep reporting the older one.
  sys.StopSource(*this, false);
  sys.Start(*this, *c, 1.0f, false);
}

// Adds a voice without stopping others, so one-shots of the same source can overlap each other and
// the main voice.
void AudioSource::PlayOneShot(const AudioClip* oneShot, float volumeScale) {
  if (!oneShot) {
    log::Line("AudioSource on '" + GetObject().Path() + "': PlayOneShot without a clip");
    return;
  }
  if (!isActiveAndEnabled()) {
    log::Line("AudioSource on '" + GetObject().Path() + "': cannot play while disabled or inactive");
    return;
  }
  GetWorld().Service<AudioSystem>().Start(*this, *oneShot, volumeScale, true);
}

void AudioSource::Stop() {
  // Looks the system up and accepts that there may be none; then there is nothing to stop.
  if (auto* sys = GetWorld().FindService<AudioSystem>()) sys->StopSource(*this, true);
}

// One-shots do not count. Pausing keeps the voices, so a paused source still reports true.
bool AudioSource::isPlaying() const {
  auto* sys = GetWorld().FindService<AudioSystem>();
  return sys && sys->Main(*this);
}

// Seconds into the main voice. 0 means either that it has just started or that there is none.
float AudioSource::time() const {
  auto* sys = GetWorld().FindService<AudioSystem>();
  const auto* v = sys ? sys->Main(*this) : nullptr;
  return v ? static_cast<float>(v->position) : 0.0f;
}

void AudioSource::OnEnable() {
  // The clip is tested here so that a source without one stays quiet instead of logging through
  // Play.
  if (playOnAwake && clip.Get()) Play();
}

void AudioSource::OnDisable() {
  // A source that is switched off falls silent, one-shots included.
  Stop();
}

// ---- the system -----------------------------------------------------------------------------

AudioSystem::AudioSystem(World& world) : world_(world) {
  // Unscaled time keeps clips at their real speed when game time is slowed or stopped.
  hook_ = world.AddHook(Phase::EndOfFrame, [this] { Advance(world_.unscaledDeltaTime()); });
}

// The hook's lambda holds `this`, so it must not outlive the system.
AudioSystem::~AudioSystem() { world_.RemoveHook(hook_); }

// The frame number stored with the voice lets Advance leave it at position 0 until the next frame.
void AudioSystem::Start(AudioSource& source, const AudioClip& clip, float scale, bool oneShot) {
  voices_.push_back(
      {nextId_++, &source, const_cast<AudioClip*>(&clip), 0.0, scale, oneShot, world_.frameCount()});
}

void AudioSystem::StopSource(const AudioSource& source, bool oneShotsToo) {
  std::erase_if(
      voices_, [&](const VoiceState& v) { return v.source.Get() == &source && (oneShotsToo || !v.oneShot); });
}

// The result points into `voices_`: use it at once, since starting, stopping or advancing voices
// may move or erase the entry.
const AudioSystem::VoiceState* AudioSystem::Main(const AudioSource& source) const {
  for (const VoiceState& v : voices_)
    if (!v.oneShot && v.source.Get() == &source && v.clip.Get()) return &v;
  return nullptr;
}

// Volume and loop are read from the source on each call, so changing them affects voices already
// playing. A source volume of 0.8 with a scale of 0.5 gives 0.4. One-shots never loop, whatever
// the source says.
std::vector<Voice> AudioSystem::Voices() const {
  std::vector<Voice> out;
  for (const VoiceState& v : voices_) {
    const AudioSource* s = v.source.Get();
    // A source or clip may have gone since Advance last cleared such voices.
    if (!s || !v.clip.Get()) continue;
    out.push_back(
        {v.id, v.clip, v.source, v.position, s->volume * v.scale, !v.oneShot && s->loop, v.oneShot});
  }
  return out;
}

void AudioSystem::Advance(double realSec) {
  // Comes before the pause check so that dead voices go even while paused, and before the second
  // pass, which uses source and clip without testing them.
  std::erase_if(voices_, [](const VoiceState& v) { return !v.source.Get() || !v.clip.Get(); });
  if (paused_) return;
  const uint64_t frame = world_.frameCount();
  std::erase_if(voices_, [&](VoiceState& v) {
    if (v.startFrame == frame) return false;
    v.position += realSec;
    const double length = v.clip->length();
    if (v.position < length) return false;
    // Wrapping keeps the overshoot, so a loop does not drift: in a 2.0 s clip, 1.9 + 0.25 = 2.15
    // continues at 0.15. An empty clip ends even when looping, as fmod by zero gives no number.
    if (!v.oneShot && v.source->loop && length > 0) {
      v.position = std::fmod(v.position, length);
      return false;
    }
    return true;
  });
}

void SetPause(bool paused) { World::Current().Service<AudioSystem>().SetPause(paused); }
bool IsPaused() {
  // Without an audio system nothing can be paused, so the answer is false.
  auto* sys = World::Current().FindService<AudioSystem>();
  return sys && sys->IsPaused();
}

}  // namespace bw::audio

namespace bw::reflect {
// Returns nullopt on success and the error text otherwise. `f` changes only on success, where null
// counts as a valid value that clears the clip.
std::optional<std::string> FieldTraits<Ref<audio::AudioClip>>::Assign(Ref<audio::AudioClip>& f,
                                                                      const Value& v, const Resolver& r) {
  if (v.IsNull()) {
    f = nullptr;
    return std::nullopt;
  }
  if (!v.IsString()) return "expected an audio clip name, found " + v.Describe();
  std::string error;
  Identity* asset = r.ResolveAsset(audio::AudioClip::kAssetKind, v.AsString(), error);
  // The resolver's own reason wins; the general text is used only when it gave none.
  if (!asset) return error.empty() ? "no audio clip named \"" + v.AsString() + "\"" : error;
  auto* clip = dynamic_cast<audio::AudioClip*>(asset);
  if (!clip) return "asset \"" + v.AsString() + "\" is not an audio clip";
  f = clip;
  return std::nullopt;
}
}  // namespace bw::reflect
