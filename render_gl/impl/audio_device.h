#pragma once
// The SDL audio device: mixes the voices of the World's audio model with synthesised clips.
#include <SDL.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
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
    float volume = 1;
    bool loop = false;
    bool paused = false;  ///< holds its position (the global pause)
  };
  /// Brings the mixer in line: new ids start at their beginning, missing ids stop, the others
  /// take the new volume and pause state. Main thread.
  void Sync(const std::vector<VoiceState>& voices);
  /// Reads the World's audio model and calls Sync. Main thread, once a frame.
  void Update();
  /// Ids whose clip ran out since the last call (non-looping voices end by themselves).
  std::vector<uint64_t> TakeFinished();

  bool open() const { return device_ != 0; }

 private:
  struct Voice {
    std::shared_ptr<const std::vector<float>> samples;
    size_t position = 0;
    float volume = 1;
    bool loop = false, paused = false;
  };
  static void Callback(void* self, Uint8* stream, int bytes);
  void Mix(float* out, int frames);
  std::shared_ptr<const std::vector<float>> Clip(const std::string& name);

  World& world_;
  SDL_AudioDeviceID device_ = 0;
  std::mutex mutex_;  // voices_ and finished_ are shared with the device's thread
  std::map<uint64_t, Voice> voices_;
  std::vector<uint64_t> finished_;
  std::map<SynthKind, std::shared_ptr<const std::vector<float>>> clips_;
};

}  // namespace bw::render_gl
