// Audio clips named in scene files: "click" is content/sounds/click.wav.
#include "platform/audio/audio.h"
#include "platform/scenes/assets.h"

namespace bw::audio {
namespace {

Identity* LoadClip(const scenes::AssetRequest& r, std::string& error) {
  const std::filesystem::path name(r.name);
  // Names stay inside the sounds folder: no absolute paths, no way up.
  bool escapes = name.empty() || name.is_absolute();
  for (const auto& part : name)
    if (part == "..") escapes = true;
  if (escapes) {
    error = "audio clip name \"" + std::string(r.name) + "\" must be a path inside the sounds folder";
    return nullptr;
  }
  std::filesystem::path file = r.contentDir / "sounds" / name;
  if (!name.has_extension()) file += ".wav";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    error = "no sound file " + file.string();
    return nullptr;
  }
  // The header is all we read (the device decodes the samples), so a check costs the same.
  auto clip = AudioClip::FromWav(std::string(r.name), file, error);
  if (!clip) return nullptr;
  return scenes::Assets::Of(r.world).Keep(std::move(clip));
}

const bool kAudioClips = scenes::Assets::RegisterKind(AudioClip::kAssetKind, LoadClip);

}  // namespace
}  // namespace bw::audio
