#pragma once
// Sound as a model: clips, sources, voices. No device here: the audio device (render_gl) reads
// AudioSystem::Voices() every frame and mixes them; headless runs only advance positions.
//
//   source->PlayOneShot(buttonClick);          // an overlapping voice; clip and state untouched
//   bw::audio::SetPause(false);                // the global pause, like a listener pause
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/world.h"

namespace bw::audio {

/// A sound asset: a name, the file its samples come from and its length. Owned by the asset
/// registry (or a test); scripts and sources hold it through Ref<AudioClip>.
class AudioClip : public Identity {
 public:
  /// Asset kind under which scene files name clips: "AudioClip".
  static constexpr const char* kAssetKind = "AudioClip";
  /// `durationSec` <= 0 means unknown: a voice of such a clip ends at its first advance.
  AudioClip(std::string name, float durationSec, std::filesystem::path file = {});
  /// A clip for a WAV file, its length read from the file's header; null and the reason in
  /// `error` when the file cannot be read or is not a WAV file.
  static std::unique_ptr<AudioClip> FromWav(std::string name, const std::filesystem::path& file,
                                            std::string& error);

  const std::string& name() const { return name_; }
  const std::filesystem::path& file() const { return file_; }
  /// Length in seconds.
  float length() const { return durationSec_; }
  /// The device may correct the length once it has decoded the samples.
  void SetLength(float durationSec) { durationSec_ = durationSec; }

 private:
  std::string name_;
  float durationSec_;
  std::filesystem::path file_;
};

/// Plays one clip at a time, plus any number of overlapping one-shot voices.
class AudioSource : public Component {
  BW_CLASS(AudioSource)
 public:
  /// A newly added source has no clip.
  Ref<AudioClip> clip;
  /// Linear gain [0, 1], default 1; applies to the clip and the one-shots, live.
  float volume = 1.0f;
  bool loop = false;
  /// Music: the player's music volume applies to it; to every other source the effects volume.
  bool music = false;
  /// Plays the clip each time the source is enabled (a missing clip is then silent).
  bool playOnAwake = true;

  /// Starts the clip from its beginning, restarting it when it plays. No clip: one log line.
  void Play();
  /// Adds an overlapping voice of `clip` at `volumeScale` × volume; the source's clip and its
  /// playing state are untouched. No clip: one log line.
  void PlayOneShot(const AudioClip* oneShot, float volumeScale = 1.0f);
  /// Stops the clip and every one-shot voice of this source.
  void Stop();
  /// The clip plays (one-shots do not count). A play requested while the global pause is set
  /// counts as playing: it is held at its start.
  bool isPlaying() const;
  /// Position of the clip in seconds (0 when it is not playing).
  float time() const;

  void OnEnable() override;
  void OnDisable() override;
};

/// A voice for the device to mix. Valid for the frame it was listed in.
struct Voice {
  uint64_t id = 0;  ///< stays the same while the voice plays; a restart is a new voice
  Ref<AudioClip> clip;
  Ref<AudioSource> source;
  double positionSec = 0;
  float volume = 1.0f;  ///< source volume × one-shot scale
  bool loop = false;
  bool oneShot = false;
};

/// The sounds of one World. Advances voice positions on real time at the end of every frame,
/// except while paused; a voice does not advance in the frame it starts. A voice whose clip
/// ends is dropped (a looping clip wraps), as is one whose source or clip is gone.
class AudioSystem {
 public:
  explicit AudioSystem(World& world);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  /// Every voice playing, in start order.
  std::vector<Voice> Voices() const;
  /// The global pause: while set, every voice holds its position; voices requested meanwhile
  /// wait at their start until it clears. The device outputs silence.
  void SetPause(bool paused) { paused_ = paused; }
  bool IsPaused() const { return paused_; }

 private:
  friend class AudioSource;
  struct VoiceState {
    uint64_t id;
    Ref<AudioSource> source;
    Ref<AudioClip> clip;
    double position;
    float scale;
    bool oneShot;
    uint64_t startFrame;
  };
  void Start(AudioSource& source, const AudioClip& clip, float scale, bool oneShot);
  void StopSource(const AudioSource& source, bool oneShotsToo);
  const VoiceState* Main(const AudioSource& source) const;
  void Advance(double realSec);

  World& world_;
  World::HookId hook_ = 0;
  bool paused_ = false;
  uint64_t nextId_ = 1;
  std::vector<VoiceState> voices_;
};

/// The global pause of the current World's sounds.
void SetPause(bool paused);
bool IsPaused();

}  // namespace bw::audio

namespace bw::reflect {
/// A clip in a scene file: its asset name ("click"), or null for none.
template <>
struct FieldTraits<Ref<audio::AudioClip>> {
  static std::string Name() { return "audio clip"; }
  static std::optional<std::string> Assign(Ref<audio::AudioClip>& f, const Value& v, const Resolver& r);
  static void Copy(const Ref<audio::AudioClip>& a, Ref<audio::AudioClip>& b, const Remap&) { b = a; }
};
}  // namespace bw::reflect
