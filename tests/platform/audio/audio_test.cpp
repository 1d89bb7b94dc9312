// Audio sources: play, one-shots, stop, the global pause, clips in scene files.
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/audio/audio.h"
#include "platform/scenes/assets.h"
#include "support/world_fixture.h"

namespace bw {
namespace {

using audio::AudioClip;
using audio::AudioSource;
using audio::AudioSystem;

// Puts one source on one object, with a two-second and a half-second clip whose lengths make the
// end of a voice easy to place. The clips are members here while the world belongs to the base
// fixture, so at teardown the clips go first.
class Audio : public test::WorldTest {
 protected:
  void SetUp() override { Frames(1); }  // past frame 0 (delta 0): every later frame is 1/60 s
  AudioClip music{"music", 2.0f};
  AudioClip click{"click", 0.5f};
  Object& holder = world.CreateObject("GameManager");
  AudioSource& source = holder.AddComponent<AudioSource>();
  AudioSystem& sys = world.Service<AudioSystem>();
  // Frames after the one a voice starts in: that frame does not advance it.
  void Seconds(double s) { Frames(1 + static_cast<int>(std::lround(s * 60))); }
};

TEST_F(Audio, PlayRestartsTheClipAndOneShotsOverlapWithoutTouchingIt) {
  source.clip = &music;
  source.volume = 0.8f;
  source.Play();
  Seconds(0.5);
  EXPECT_NEAR(source.time(), 0.5f, 1e-4f);
  // The id tells a restarted voice from the old one, which the position alone could not do
  // reliably.
  const uint64_t first = sys.Voices().at(0).id;
  source.PlayOneShot(&click, 0.5f);
  auto voices = sys.Voices();
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_TRUE(voices[1].oneShot);
  EXPECT_FLOAT_EQ(voices[1].volume, 0.4f);  // source volume × one-shot scale
  EXPECT_EQ(source.clip.Get(), &music);
  source.Play();  // restart: from 0, a new voice; the one-shot goes on
  voices = sys.Voices();
  ASSERT_EQ(voices.size(), 2u);
  // The restart removed the old clip voice from the front and added the new one at the end, so the
  // one-shot is now at index 0 and the clip at index 1.
  EXPECT_NE(voices[1].id, first);
  EXPECT_EQ(voices[1].positionSec, 0.0);
  // The one-shot was requested after the last frame, so this is its start frame plus 30 frames,
  // exactly its 0.5 s length.
  Seconds(0.5);  // the one-shot has ended, the clip plays
  ASSERT_EQ(sys.Voices().size(), 1u);
  EXPECT_TRUE(source.isPlaying());
  // The voice is already running at 0.5 s, so all 97 frames count and carry it to about 2.1 s,
  // past the end.
  Seconds(1.6);
  EXPECT_FALSE(source.isPlaying());  // a two-second clip, not looping
}

TEST_F(Audio, IsPlayingIsAboutTheClipOnlyAndStopSilencesEverything) {
  source.PlayOneShot(&click);
  // A one-shot is a voice of its own and does not make the source count as playing.
  EXPECT_FALSE(source.isPlaying());
  source.clip = &music;
  source.loop = true;
  source.Play();
  Seconds(2.5);
  EXPECT_TRUE(source.isPlaying());  // wrapped
  // 2.5 s into a looping two-second clip is 0.5 s into the second pass.
  EXPECT_NEAR(source.time(), 0.5f, 1e-3f);
  source.PlayOneShot(&click);
  source.Stop();
  EXPECT_TRUE(sys.Voices().empty());
  EXPECT_FALSE(source.isPlaying());
}

TEST_F(Audio, PauseHoldsEveryVoiceAndRequestsMadeMeanwhileStartWhenItClears) {
  source.clip = &music;
  source.Play();
  Seconds(0.5);
  audio::SetPause(true);
  source.PlayOneShot(&click);
  // The start frame of the one-shot is used up during the pause, which matters for the positions
  // after it.
  Seconds(1.0);
  EXPECT_TRUE(audio::IsPaused());
  auto voices = sys.Voices();
  ASSERT_EQ(voices.size(), 2u);
  EXPECT_NEAR(voices[0].positionSec, 0.5, 1e-6);
  EXPECT_EQ(voices[1].positionSec, 0.0);  // waiting at its start
  audio::SetPause(false);
  Seconds(0.25);
  voices = sys.Voices();
  // Seconds(0.25) runs 16 frames. Neither voice has a start frame left to spend, so both advance
  // by all 16, which is 0.25 s plus one frame.
  EXPECT_NEAR(voices[0].positionSec, 0.75 + 1.0 / 60, 1e-6);
  EXPECT_NEAR(voices[1].positionSec, 0.25 + 1.0 / 60, 1e-6);
}

TEST_F(Audio, MissingClipsAndSwitchedOffSourcesLogOnceAndPlayNothing) {
  // The source has no clip yet, and the two calls report that with different messages.
  source.Play();
  source.PlayOneShot(nullptr);
  EXPECT_EQ(logs.Count("AudioSource on 'GameManager': no clip to play"), 1);
  EXPECT_EQ(logs.Count("AudioSource on 'GameManager': PlayOneShot without a clip"), 1);
  source.clip = &music;
  source.Play();
  holder.SetActive(false);  // switching the source off silences it
  EXPECT_TRUE(sys.Voices().empty());
  source.PlayOneShot(&click);
  EXPECT_EQ(logs.Count("cannot play while disabled or inactive"), 1);
  holder.SetActive(true);  // plays on awake: each time it is enabled, with a clip
  EXPECT_TRUE(source.isPlaying());
  // The two missing clips and the one refused one-shot account for all three lines, so switching
  // the source off and on logs nothing.
  EXPECT_EQ(logs.Lines().size(), 3u);
}

TEST_F(Audio, ClipDestroyedUnderAVoiceDropsIt) {
  // Owned through a pointer so that the test can end the clip while its voice still exists.
  auto temp = std::make_unique<AudioClip>("temp", 5.0f);
  source.PlayOneShot(temp.get());
  temp.reset();
  // One frame gives the system a pass in which it meets the voice whose clip is gone.
  Frames(1);
  EXPECT_TRUE(sys.Voices().empty());
}

// Knows a single asset, matched by kind and exact name. The clip pointer has no default and must
// be set before the first lookup.
struct ClipResolver : reflect::Resolver {
  AudioClip* clip;
  Object* ResolveObject(std::string_view, std::string& e) const override {
    e = "no objects";
    return nullptr;
  }
  Identity* ResolveAsset(std::string_view kind, std::string_view name, std::string& e) const override {
    if (kind == AudioClip::kAssetKind && name == clip->name()) return clip;
    e = "no " + std::string(kind) + " named \"" + std::string(name) + "\"";
    return nullptr;
  }
};

TEST_F(Audio, SceneFilesNameClipsByAsset) {
  ClipResolver r;
  r.clip = &click;
  const reflect::FieldInfo& f = *AudioSource::StaticClass().FindField("clip");
  EXPECT_FALSE(f.Assign(source, reflect::Value{std::string("click")}, r));
  EXPECT_EQ(source.clip.Get(), &click);
  // The resolver's own error text comes through unchanged.
  EXPECT_EQ(*f.Assign(source, reflect::Value{std::string("clik")}, r), "no AudioClip named \"clik\"");
  EXPECT_EQ(*f.Assign(source, reflect::Value{3.0}, r), "expected an audio clip name, found 3");
  // An empty value is valid and clears the reference, unlike a value of the wrong type.
  EXPECT_FALSE(f.Assign(source, reflect::Value{}, r));
  EXPECT_EQ(source.clip.Get(), nullptr);
}

TEST(AudioWav, LengthComesFromTheHeaderAndBadFilesSayWhy) {
  // The process id in the name keeps test runs at the same time out of each other's folder.
  const auto dir = std::filesystem::temp_directory_path() / ("bw_audio_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // WAV numbers are little-endian, so the lowest byte goes first: 8000, which is 0x1F40, is
  // written as 40 1F 00 00.
  auto put32 = [](std::ofstream& o, uint32_t v) {
    for (int i = 0; i < 4; ++i) o.put(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  auto put16 = [](std::ofstream& o, uint16_t v) {
    o.put(static_cast<char>(v & 0xff));
    o.put(static_cast<char>(v >> 8));
  };
  {
    // The enclosing block closes both files before they are read below. Without it, part of the
    // data could still sit in the stream buffers.
    std::ofstream o(dir / "beep.wav", std::ios::binary);
    const uint32_t rate = 8000, bytes = rate * 2 * 3 / 2;  // 1.5 s of 16-bit mono
    o.write("RIFF", 4);
    // The RIFF size counts everything after this field: 36 bytes for a plain header, 10 for the
    // extra LIST chunk (8 of header, 2 of content), and the samples.
    put32(o, 36 + 10 + bytes);
    o.write("WAVE", 4);
    o.write("LIST", 4);  // a chunk to skip
    put32(o, 2);
    o.write("ab", 2);
    o.write("fmt ", 4);
    put32(o, 16);
    // Format 1 is plain PCM, followed by one channel.
    put16(o, 1);
    put16(o, 1);
    put32(o, rate);
    // Bytes per second. The length follows from it: 24000 bytes at 16000 per second are 1.5 s.
    put32(o, rate * 2);
    put16(o, 2);
    put16(o, 16);
    o.write("data", 4);
    put32(o, bytes);
    o << std::string(bytes, '\0');
    std::ofstream(dir / "text.wav") << "hello, not a sound";
  }
  std::string error;
  auto clip = AudioClip::FromWav("beep", dir / "beep.wav", error);
  ASSERT_TRUE(clip) << error;
  EXPECT_FLOAT_EQ(clip->length(), 1.5f);
  EXPECT_FALSE(AudioClip::FromWav("t", dir / "text.wav", error));
  EXPECT_NE(error.find("text.wav: not a WAV file"), std::string::npos) << error;
  EXPECT_FALSE(AudioClip::FromWav("m", dir / "missing.wav", error));
  EXPECT_NE(error.find("missing.wav: cannot be read"), std::string::npos) << error;
  std::filesystem::remove_all(dir);
}

TEST(AudioAssets, ClipsNamedInScenesAreTheSoundsOfTheContentFolder) {
  World w;
  auto& assets = scenes::Assets::Of(w);
  assets.SetContentDir(std::filesystem::path(BW_SOURCE_DIR) / "content");
  std::string error;
  AudioClip* click = assets.Get<AudioClip>("click", &error);
  ASSERT_TRUE(click) << error;
  // Checks just that there is some sound, so the file can be replaced by one of another length.
  EXPECT_GT(click->length(), 0.0f);
  EXPECT_EQ(click->file().filename(), "click.wav");
  EXPECT_EQ(assets.Get<AudioClip>("click"), click);  // one clip per name
  EXPECT_FALSE(assets.Get<AudioClip>("nope", &error));
  EXPECT_NE(error.find("no sound file"), std::string::npos) << error;
  // The name leads out of the sounds folder and is refused for that reason, with a different
  // message from a missing file.
  EXPECT_FALSE(assets.Get<AudioClip>("../scenes.json", &error));
  EXPECT_NE(error.find("must be a path inside the sounds folder"), std::string::npos) << error;
}

}  // namespace
}  // namespace bw
