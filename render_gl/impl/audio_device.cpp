#include "render_gl/impl/audio_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/core/world.h"
#include "platform/log/log.h"

namespace bw::render_gl {

AudioDevice::AudioDevice(World& world) : world_(world) {
  SDL_AudioSpec want{}, have{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioDevice::Callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    log::Line(std::string("audio: cannot open the audio device: ") + SDL_GetError() +
              "; the game runs silent");
    return;
  }
  SDL_PauseAudioDevice(device_, 0);
}

AudioDevice::~AudioDevice() {
  if (device_) SDL_CloseAudioDevice(device_);
}

std::shared_ptr<const std::vector<float>> AudioDevice::Clip(const std::string& name) {
  const SynthKind kind = KindForClip(name);
  auto& clip = clips_[kind];
  if (!clip) clip = std::make_shared<const std::vector<float>>(Synthesize(kind));
  return clip;
}

void AudioDevice::Sync(const std::vector<VoiceState>& voices) {
  // Synthesis happens here, on the main thread, before the lock.
  std::vector<std::pair<const VoiceState*, std::shared_ptr<const std::vector<float>>>> wanted;
  for (const VoiceState& v : voices) wanted.push_back({&v, Clip(v.clip)});
  std::lock_guard lock(mutex_);
  for (auto it = voices_.begin(); it != voices_.end();) {
    const bool keep =
        std::any_of(voices.begin(), voices.end(), [&](const VoiceState& v) { return v.id == it->first; });
    it = keep ? std::next(it) : voices_.erase(it);
  }
  for (auto& [state, samples] : wanted) {
    if (std::find(finished_.begin(), finished_.end(), state->id) != finished_.end()) continue;
    auto [it, added] = voices_.try_emplace(state->id);
    Voice& v = it->second;
    if (added) v.samples = samples;
    v.volume = state->volume;
    v.loop = state->loop;
    v.paused = state->paused;
  }
}

std::vector<uint64_t> AudioDevice::TakeFinished() {
  std::lock_guard lock(mutex_);
  std::vector<uint64_t> out;
  out.swap(finished_);
  return out;
}

void AudioDevice::Update() {
  // TODO: read the audio model's voices (platform/audio) once it lands, then Sync.
  (void)world_;
}

void AudioDevice::Callback(void* self, Uint8* stream, int bytes) {
  static_cast<AudioDevice*>(self)->Mix(reinterpret_cast<float*>(stream),
                                       bytes / static_cast<int>(2 * sizeof(float)));
}

void AudioDevice::Mix(float* out, int frames) {
  std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
  std::lock_guard lock(mutex_);
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    const std::vector<float>& s = *v.samples;
    bool done = s.empty();
    if (!v.paused && !done) {
      for (int i = 0; i < frames; ++i) {
        if (v.position >= s.size()) {
          if (!v.loop) {
            done = true;
            break;
          }
          v.position = 0;
        }
        const float x = s[v.position++] * v.volume;
        out[2 * i] += x;
        out[2 * i + 1] += x;
      }
    }
    if (done) {
      finished_.push_back(it->first);
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
  // A soft limit instead of hard clipping when many voices overlap.
  for (int i = 0; i < frames * 2; ++i) {
    const float x = out[i];
    out[i] = x / (1.0f + std::abs(x) * 0.3f);
  }
}

}  // namespace bw::render_gl
