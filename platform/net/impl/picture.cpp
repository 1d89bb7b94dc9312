// Picture decoding for downloads. Our own static copy of stb_image (PNG and JPEG only), so it
// neither clashes with nor shares state with the renderer's copy.
#include "platform/net/net.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace bw::net {

std::optional<Picture> DecodePicture(std::string_view body, int maxSide, std::string& error) {
  const auto* bytes = reinterpret_cast<const stbi_uc*>(body.data());
  const int length = static_cast<int>(body.size());
  int w = 0, h = 0, channels = 0;
  // The header first: a small body may claim a huge picture, which is refused undecoded.
  if (!stbi_info_from_memory(bytes, length, &w, &h, &channels)) {
    error = stbi_failure_reason() ? stbi_failure_reason() : "unknown format";
    return std::nullopt;
  }
  if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
    error = std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " + std::to_string(maxSide) +
            " a side";
    return std::nullopt;
  }
  unsigned char* data = stbi_load_from_memory(bytes, length, &w, &h, &channels, 4);
  if (!data) {
    error = stbi_failure_reason() ? stbi_failure_reason() : "cannot decode";
    return std::nullopt;
  }
  Picture p;
  p.width = w;
  p.height = h;
  p.rgba.assign(data, data + static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  stbi_image_free(data);
  return p;
}

}  // namespace bw::net
