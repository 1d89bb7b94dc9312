#pragma once
// The SDL audio device: mixes the voices of the World's audio model with synthesised clips.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "render_gl/impl/synth.h"

namespace bw {
class World;
}

namespace bw::render_gl {

class AudioDevice {
 public:
  /// Opens the default output device (44.1 kHz stereo). Without one the game runs silent
  /// (one log line).
  explicit AudioDevice(World& world);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  /// What one voice of the audio model should be doing now.
  struct VoiceState {
    uint64_t id = 0;  ///< stable while the voice lives; a new play is a new id
    std::string clip;
    std::string file;  ///< the clip's WAV file; empty or unreadable: synthesised by clip name
    float volume = 1;
    bool loop = false;
    bool paused = false;     ///< holds its position (the global pause)
    double positionSec = 0;  ///< where a new voice starts
  };
  /// Brings the mixer in line: new ids start at their beginning, missing ids stop, the others
  /// take the new volume and pause state. Main thread.
  void Sync(const std::vector<VoiceState>& voices);
  /// The world whose audio model is played from now on (a replay's world replaced).
  void SetWorld(World& world) { world_ = &world; }
  /// Reads the World's audio model and calls Sync. Main thread, once a frame.
  void Update();
  /// The samples played for a clip: its WAV file decoded to mono 44.1 kHz, or else the
  /// synthesised sound for its name. Cached. Main thread.
  std::shared_ptr<const std::vector<float>> Clip(const std::string& name, const std::string& file);

  bool open() const { return device_ != 0; }
  /// Silences every voice (the window is not in front and the player asked for that).
  void SetMuted(bool muted) { muted_ = muted; }

 private:
  struct Voice {
    std::shared_ptr<const std::vector<float>> samples;
    size_t position = 0;
    float volume = 1;
    bool loop = false, paused = false;
  };
  static void Callback(void* self, Uint8* stream, int bytes);
  void Mix(float* out, int frames);

  World* world_;
  bool muted_ = false;
  SDL_AudioDeviceID device_ = 0;
  std::mutex mutex_;  // voices_ and finished_ are shared with the device's thread
  std::map<uint64_t, Voice> voices_;
  std::set<uint64_t> finished_;  // ran out here while the model may still list them
  std::map<std::string, std::shared_ptr<const std::vector<float>>> clips_;
};

}  // namespace bw::render_gl
