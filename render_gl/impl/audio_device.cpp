/*
 * Plays the audio model's voices through an SDL device. On the main thread, Update turns the model
 * into voice states and Sync applies them to `voices_`; on the device's thread, Callback hands the
 * output buffer to Mix, which adds the voices up. `voices_` and `finished_` are touched by both
 * threads and need the mutex, while the clip cache belongs to the main thread. Voices refer to
 * their samples through shared pointers, so mixing copies no clip.
 */
#include "render_gl/impl/audio_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/settings/keys.h"
#include "platform/settings/settings.h"

namespace bw::render_gl {

AudioDevice::AudioDevice(World& world) : world_(&world) {
  SDL_AudioSpec want{}, have{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = &AudioDevice::Callback;
  want.userdata = this;
  // The 0 for allowed changes makes SDL convert to the requested format itself. Mix can therefore
  // rely on stereo floats, and `have` needs no check.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (!device_) {
    log::Line(std::string("audio: cannot open the audio device: ") + SDL_GetError() +
              "; the game runs silent");
    return;
  }
  // SDL opens a device paused; callbacks start with this call.
  SDL_PauseAudioDevice(device_, 0);
}

AudioDevice::~AudioDevice() {
  // Closing the device ends its callbacks, so it must happen before the mutex and the maps are
  // destroyed.
  if (device_) SDL_CloseAudioDevice(device_);
}

namespace {
// A WAV file as mono floats at the mixer's rate, converted by SDL. Empty when unreadable.
std::vector<float> DecodeWav(const std::string& file) {
  SDL_AudioSpec wav{};
  Uint8* data = nullptr;
  Uint32 length = 0;
  if (!SDL_LoadWAV(file.c_str(), &wav, &data, &length)) return {};
  SDL_AudioCVT cvt{};
  std::vector<float> out;
  if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, 1, kSampleRate) >= 0) {
    // SDL converts in place and may need more room on the way than the source takes, hence the
    // buffer of length times len_mult.
    std::vector<Uint8> buf(static_cast<size_t>(length) * static_cast<size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(buf.data(), data, length);
    cvt.buf = buf.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0) {
      // When no conversion is needed, len_cvt is not filled in and the source length counts. The
      // division below drops a trailing partial float.
      const size_t bytes = cvt.needed ? static_cast<size_t>(cvt.len_cvt) : length;
      out.resize(bytes / sizeof(float));
      std::memcpy(out.data(), buf.data(), out.size() * sizeof(float));
    }
  }
  SDL_FreeWAV(data);
  return out;
}
}  // namespace

std::shared_ptr<const std::vector<float>> AudioDevice::Clip(const std::string& name,
                                                            const std::string& file) {
  // The prefix keeps synthesised clips apart from clips cached under a file path.
  const std::string key = file.empty() ? "synth:" + name : file;
  auto& clip = clips_[key];
  if (clip) return clip;
  std::vector<float> samples;
  if (!file.empty()) {
    samples = DecodeWav(file);
    if (samples.empty())
      log::Line("audio: cannot read " + file + ": " + SDL_GetError() + "; synthesising \"" + name + "\"");
  }
  // A failed file falls back to synthesis, and the result is cached under the file's key, so the
  // file is not read again and the log line is not repeated.
  if (samples.empty()) samples = Synthesize(KindForClip(name));
  clip = std::make_shared<const std::vector<float>>(std::move(samples));
  return clip;
}

void AudioDevice::Sync(const std::vector<VoiceState>& voices) {
  // Decoding and synthesis happen here, on the main thread, before the lock.
  std::vector<std::shared_ptr<const std::vector<float>>> samples;
  for (const VoiceState& v : voices) samples.push_back(Clip(v.clip, v.file));
  auto listed = [&](uint64_t id) {
    return std::any_of(voices.begin(), voices.end(), [&](const VoiceState& v) { return v.id == id; });
  };
  // Held from here to the end, so the mixer sees either the old set of voices or the new one, not
  // a half-applied list.
  std::lock_guard lock(mutex_);
  for (auto it = voices_.begin(); it != voices_.end();)
    it = listed(it->first) ? std::next(it) : voices_.erase(it);
  // A finished id is remembered while the model still lists it. Once it is gone from the list it
  // can be forgotten, which keeps the set from growing.
  for (auto it = finished_.begin(); it != finished_.end();)
    it = listed(*it) ? std::next(it) : finished_.erase(it);
  for (size_t i = 0; i < voices.size(); ++i) {
    const VoiceState& state = voices[i];
    // Without this check a sound that ran out here would be added again and replayed until the
    // model dropped it.
    if (finished_.count(state.id)) continue;
    auto [it, added] = voices_.try_emplace(state.id);
    Voice& v = it->second;
    // The start position is applied to new voices alone; afterwards Mix advances it. The remainder
    // keeps it inside the clip: at 44100 samples a second, 1.5 s is sample 66150, which in a
    // one-second clip becomes 22050.
    if (added) {
      v.samples = samples[i];
      const size_t at = static_cast<size_t>(std::max(0.0, state.positionSec) * kSampleRate);
      v.position = v.samples->empty() ? 0 : at % v.samples->size();
    }
    v.volume = state.volume;
    v.loop = state.loop;
    v.paused = state.paused;
  }
}

void AudioDevice::Update() {
  auto* system = world_->FindService<audio::AudioSystem>();
  std::vector<VoiceState> states;
  // The player's volumes: everything, then music or effects by the source's kind.
  const settings::Store& prefs = settings::Current();
  // Muting zeroes the gain and leaves the voices listed, so they keep advancing silently and
  // resume at the right place.
  const float master = muted_ ? 0.0f : static_cast<float>(prefs.GetNumber(settings::kMasterVolume));
  const float music = static_cast<float>(prefs.GetNumber(settings::kMusicVolume));
  const float effects = static_cast<float>(prefs.GetNumber(settings::kEffectsVolume));
  if (system) {
    for (const audio::Voice& v : system->Voices()) {
      audio::AudioClip* clip = v.clip.Get();
      if (!clip) continue;
      VoiceState s;
      s.id = v.id;
      s.clip = clip->name();
      s.file = clip->file().string();
      const audio::AudioSource* source = v.source.Get();
      // The factors multiply: voice 0.5, master 0.8 and music 0.5 give 0.2. A voice without a
      // source counts as an effect.
      s.volume = v.volume * master * (source && source->music ? music : effects);
      s.loop = v.loop;
      s.paused = system->IsPaused();
      s.positionSec = v.positionSec;
      // A clip of unknown length would end at once in the model: tell it what we play.
      if (clip->length() <= 0) {
        auto samples = Clip(s.clip, s.file);
        // Sample count over rate gives seconds: 22050 samples make 0.5 s.
        clip->SetLength(static_cast<float>(samples->size()) / kSampleRate);
      }
      states.push_back(std::move(s));
    }
  }
  // Called even without an audio system: the empty list then stops the voices still playing.
  Sync(states);
}

void AudioDevice::Callback(void* self, Uint8* stream, int bytes) {
  // A stereo frame is two floats, 8 bytes, so a buffer of 8192 bytes holds 1024 frames.
  static_cast<AudioDevice*>(self)->Mix(reinterpret_cast<float*>(stream),
                                       bytes / static_cast<int>(2 * sizeof(float)));
}

void AudioDevice::Mix(float* out, int frames) {
  // SDL does not clear the buffer, and the voices below are added to it.
  std::memset(out, 0, static_cast<size_t>(frames) * 2 * sizeof(float));
  std::lock_guard lock(mutex_);
  for (auto it = voices_.begin(); it != voices_.end();) {
    Voice& v = it->second;
    const std::vector<float>& s = *v.samples;
    // An empty clip counts as done at once; looping it would read past the end of its samples.
    bool done = s.empty();
    if (!v.paused && !done) {
      for (int i = 0; i < frames; ++i) {
        // The end is tested before reading, so a looping voice wraps within the same buffer
        // without a gap, and a finished one leaves the rest of the buffer to the others.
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
      // Recorded before the erase, which invalidates the iterator, so that Sync does not start the
      // voice again.
      finished_.insert(it->first);
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
  // A soft limit instead of hard clipping when many voices overlap.
  for (int i = 0; i < frames * 2; ++i) {
    const float x = out[i];
    // The divisor grows with the level and the sign is kept: 0.1 becomes about 0.097 and 1.0 about
    // 0.77.
    out[i] = x / (1.0f + std::abs(x) * 0.3f);
  }
}

}  // namespace bw::render_gl
