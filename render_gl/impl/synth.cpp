/*
 * Makes the game's sound effects by arithmetic instead of loading recordings. KindForClip turns a
 * clip name into a kind of sound, and Synthesize takes a kind and runs the matching generator,
 * which fills a vector of float samples from sines or filtered noise and scales it to a chosen
 * peak as its last step. WriteSoundFiles runs a fixed list of kinds through Synthesize and stores
 * each as a 16-bit mono WAV. No state is kept between calls, and noise restarts from the same
 * seed, so a kind gives the same samples each time.
 */
#include "render_gl/impl/synth.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <fstream>

namespace bw::render_gl {
namespace {

constexpr float kTwoPi = 6.28318530718f;

// Xorshift noise in [−1, 1]. The state must start non-zero: from zero the shifts and XORs would
// yield zero for ever, a constant −1.
struct XorNoise {
  uint32_t state = 0x12345678u;
  float Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

std::vector<float> Buffer(float seconds) {
  return std::vector<float>(static_cast<size_t>(seconds * kSampleRate));
}
float T(size_t i) { return static_cast<float>(i) / kSampleRate; }

// Attack-decay envelope: linear rise over `attack` seconds, then exponential fall.
float Env(float t, float attack, float decay) {
  // Both branches meet at 1 when t equals attack. With an attack of 0 the division is never
  // reached for t >= 0.
  return t < attack ? t / attack : std::exp(-(t - attack) / decay);
}

// Scales the samples so that the loudest has magnitude `peak`: with a maximum of 1.25 and a peak
// of 0.5, each is multiplied by 0.4. Silence is left alone, which avoids dividing by zero.
void Normalize(std::vector<float>& s, float peak) {
  float m = 0;
  for (float v : s) m = std::max(m, std::abs(v));
  if (m > 0)
    for (float& v : s) v *= peak / m;
}

std::vector<float> Engine() {
  // One second holds whole cycles of every partial (55 Hz and its harmonics, an 8 Hz throb),
  // so the loop has no seam.
  auto s = Buffer(1.0f);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = T(i);
    const float throb = 0.75f + 0.25f * std::sin(kTwoPi * 8 * t);
    float v = std::sin(kTwoPi * 55 * t) + 0.5f * std::sin(kTwoPi * 110 * t + 0.3f) +
              0.3f * std::sin(kTwoPi * 165 * t + 1.1f) + 0.15f * std::sin(kTwoPi * 330 * t);
    s[i] = v * throb;
  }
  Normalize(s, 0.5f);
  return s;
}

std::vector<float> Click() {
  auto s = Buffer(0.04f);
  XorNoise n;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = T(i);
    s[i] = (0.6f * std::sin(kTwoPi * 2200 * t) + 0.4f * n.Next()) * Env(t, 0.001f, 0.006f);
  }
  Normalize(s, 0.7f);
  return s;
}

std::vector<float> Pour() {
  // Low-passed noise with a slow gurgle; the last 0.2 s are cross-faded into the start so
  // the two-second loop has no seam.
  const float seconds = 2.0f, fade = 0.2f;
  auto raw = Buffer(seconds + fade);
  XorNoise n;
  float lp = 0, lp2 = 0;
  for (size_t i = 0; i < raw.size(); ++i) {
    const float t = T(i);
    // Stays within 0 to 0.1, so the filters below cannot overshoot. Both wobbles fit the
    // two-second loop in whole cycles (6 and 15).
    const float cutoff = 0.05f + 0.03f * std::sin(kTwoPi * 3 * t) + 0.02f * std::sin(kTwoPi * 7.5f * t);
    lp += cutoff * (n.Next() - lp);
    lp2 += cutoff * (lp - lp2);
    raw[i] = lp2;
  }
  auto s = Buffer(seconds);
  const size_t f = static_cast<size_t>(fade * kSampleRate);
  for (size_t i = 0; i < s.size(); ++i) s[i] = raw[i];
  // At i = 0 the result is raw[s.size()], the sample that directly follows the loop's last one; by
  // i = f it has faded back to raw[i]. raw must therefore hold at least s.size() + f samples.
  for (size_t i = 0; i < f; ++i) {
    const float a = static_cast<float>(i) / static_cast<float>(f);
    s[i] = raw[i] * a + raw[s.size() + i] * (1 - a);
  }
  Normalize(s, 0.5f);
  return s;
}

std::vector<float> Tone(float seconds, float hz, float attack, float decay, float peak) {
  auto s = Buffer(seconds);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = T(i);
    // Stays 1 until the last 10 ms, then falls linearly: in a 0.25 s tone it is 0.5 at 0.245 s.
    const float release = std::min(1.0f, (seconds - t) / 0.01f);  // no click at the end
    s[i] =
        (std::sin(kTwoPi * hz * t) + 0.2f * std::sin(kTwoPi * 2 * hz * t)) * Env(t, attack, decay) * release;
  }
  Normalize(s, peak);
  return s;
}

// Joins one tone per frequency, each `each` seconds long. The tones start and end near zero, so
// the joins don't click, and each is brought to peak 1 first so that the notes are equally loud.
std::vector<float> Notes(const std::vector<float>& hz, float each, float peak) {
  std::vector<float> s;
  for (float f : hz) {
    auto n = Tone(each, f, 0.005f, each * 0.6f, 1.0f);
    s.insert(s.end(), n.begin(), n.end());
  }
  Normalize(s, peak);
  return s;
}

std::vector<float> Horn() {
  auto s = Buffer(0.6f);
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = T(i);
    // The smallest of three ramps wins: a 20 ms rise, a flat 1, and a fall over the last 50 ms.
    const float env = std::min({1.0f, t / 0.02f, (0.6f - t) / 0.05f});
    // Two detuned square-ish tones, as a truck's twin horn.
    const float a = std::tanh(3 * std::sin(kTwoPi * 392 * t)), b = std::tanh(3 * std::sin(kTwoPi * 494 * t));
    s[i] = (a + b) * env;
  }
  Normalize(s, 0.5f);
  return s;
}

std::vector<float> Whoosh() {
  auto s = Buffer(0.35f);
  XorNoise n;
  float lp = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = T(i);
    // Opens from 0.02 to 0.27 at the middle and closes again, so the noise brightens and dulls as
    // its loudness swells and fades on the same half sine.
    const float cutoff = 0.02f + 0.25f * std::sin(3.14159f * t / 0.35f);
    lp += cutoff * (n.Next() - lp);
    s[i] = lp * std::sin(3.14159f * t / 0.35f);
  }
  Normalize(s, 0.5f);
  return s;
}

std::vector<float> Thud() {
  auto s = Buffer(0.3f);
  XorNoise n;
  for (size_t i = 0; i < s.size(); ++i) {
    const float t = T(i);
    // The phase is hz * t with hz itself falling, so the pitch heard drops twice as fast as hz:
    // from 90 Hz towards 10 Hz at 0.3 s, while hz reaches 50.
    const float hz = 90 - 40 * t / 0.3f;  // a falling body
    s[i] = (std::sin(kTwoPi * hz * t) + 0.2f * n.Next() * Env(t, 0.001f, 0.01f)) * Env(t, 0.002f, 0.07f);
  }
  Normalize(s, 0.8f);
  return s;
}

bool Has(const std::string& name, std::initializer_list<const char*> words) {
  for (const char* w : words)
    if (name.find(w) != std::string::npos) return true;
  return false;
}

}  // namespace

// Matches words anywhere in the lower-cased name, and the first list that hits wins, so the order
// of the tests matters: "water_drop" is Pour, not Thud. A name without a match, or an empty one,
// gives Click.
SynthKind KindForClip(std::string_view clipName) {
  std::string n(clipName);
  std::transform(n.begin(), n.end(), n.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (Has(n, {"engine", "motor", "hum", "idle", "crane", "truck"})) return SynthKind::Engine;
  if (Has(n, {"pour", "concrete", "cement", "mixer", "fill", "water", "sand"})) return SynthKind::Pour;
  if (Has(n, {"beep", "reverse", "alarm", "warn"})) return SynthKind::Beep;
  if (Has(n, {"horn"})) return SynthKind::Horn;
  if (Has(n, {"success", "complete", "win", "star", "unlock"})) return SynthKind::Success;
  if (Has(n, {"fail", "over", "lose", "wrong"})) return SynthKind::Fail;
  if (Has(n, {"whoosh", "swoosh", "slide", "swipe", "panel"})) return SynthKind::Whoosh;
  if (Has(n, {"drop", "thud", "place", "brick", "land", "hit"})) return SynthKind::Thud;
  return SynthKind::Click;
}

std::vector<float> Synthesize(SynthKind kind) {
  switch (kind) {
    case SynthKind::Engine:
      return Engine();
    case SynthKind::Click:
      return Click();
    case SynthKind::Pour:
      return Pour();
    case SynthKind::Beep:
      return Tone(0.25f, 1000, 0.005f, 0.5f, 0.45f);
    case SynthKind::Horn:
      return Horn();
    case SynthKind::Success:
      return Notes({523.25f, 659.25f, 783.99f, 1046.5f}, 0.14f, 0.5f);
    case SynthKind::Fail:
      return Notes({392.0f, 329.63f, 261.63f}, 0.22f, 0.5f);
    case SynthKind::Whoosh:
      return Whoosh();
    case SynthKind::Thud:
      return Thud();
  }
  // Reached only by a value that has no case above.
  return Click();
}

namespace {
// Low byte first, as WAV requires, whatever the host's byte order: 0x1234 is written as 34 12.
void Put16(std::ofstream& o, uint16_t v) {
  o.put(static_cast<char>(v & 0xff)).put(static_cast<char>(v >> 8));
}
void Put32(std::ofstream& o, uint32_t v) {
  Put16(o, static_cast<uint16_t>(v & 0xffff));
  Put16(o, static_cast<uint16_t>(v >> 16));
}
}  // namespace

// Writes into `dir`, which must already exist, replacing files of the same names. Stops at the
// first failure with the path in `error`; files written before it stay.
bool WriteSoundFiles(const std::string& dir, std::string& error) {
  const std::pair<const char*, SynthKind> files[] = {
      {"engine", SynthKind::Engine}, {"click", SynthKind::Click},   {"pour", SynthKind::Pour},
      {"beep", SynthKind::Beep},     {"horn", SynthKind::Horn},     {"success", SynthKind::Success},
      {"fail", SynthKind::Fail},     {"whoosh", SynthKind::Whoosh}, {"thud", SynthKind::Thud},
  };
  for (auto& [name, kind] : files) {
    const std::vector<float> s = Synthesize(kind);
    const std::string path = dir + "/" + name + ".wav";
    std::ofstream o(path, std::ios::binary);
    const uint32_t bytes = static_cast<uint32_t>(s.size() * 2);
    o.write("RIFF", 4);
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk and 8
    // for the data header make 36, plus the samples.
    Put32(o, 36 + bytes);
    o.write("WAVEfmt ", 8);
    Put32(o, 16);
    Put16(o, 1);  // PCM
    Put16(o, 1);  // mono
    Put32(o, kSampleRate);
    // Bytes a second, then bytes a sample frame (2) and bits a sample (16); these must agree with
    // the mono 16-bit data below.
    Put32(o, kSampleRate * 2);
    Put16(o, 2);
    Put16(o, 16);
    o.write("data", 4);
    Put32(o, bytes);
    // Clamping first keeps the value within ±32767, so the narrowing cannot wrap: 0.5 becomes
    // 16384. The unsigned cast keeps the two's complement bits, so −1 is stored as ff ff.
    for (float v : s)
      Put16(o, static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
    // A stream that failed to open stays failed through the writes, so this check covers the open
    // as well.
    if (!o) {
      error = path + ": cannot write";
      return false;
    }
  }
  return true;
}

}  // namespace bw::render_gl
