#pragma once
// The game's sounds, synthesised at start-up: no sound files are shipped. A clip name picks a
// recipe by the words it contains (see SynthKind); every recipe is deterministic.
#include <string>
#include <string_view>
#include <vector>

namespace bw::render_gl {

inline constexpr int kSampleRate = 44100;

enum class SynthKind { Engine, Click, Pour, Beep, Horn, Success, Fail, Whoosh, Thud };

/// The recipe for a clip name, by the first matching word (case-insensitive):
/// engine motor hum idle crane truck → Engine; pour concrete cement mixer fill water sand → Pour;
/// beep reverse alarm warn → Beep; horn → Horn; success complete win star unlock → Success;
/// fail over lose wrong → Fail; whoosh swoosh slide swipe panel → Whoosh;
/// drop thud place brick land hit → Thud; anything else (click button tap ...) → Click.
SynthKind KindForClip(std::string_view clipName);

/// Mono samples in [−1, 1] at kSampleRate. Engine and Pour loop without a seam.
std::vector<float> Synthesize(SynthKind kind);

/// Writes every recipe as a 16-bit mono WAV named after it ("click.wav", "engine.wav" ...)
/// into `dir`: how content/sounds was made. False with the reason.
bool WriteSoundFiles(const std::string& dir, std::string& error);

}  // namespace bw::render_gl
