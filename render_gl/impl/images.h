#pragma once
// CPU images: procedural textures, PNG decoding and writing (stb).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bw::render_gl {

/// RGBA8 pixels, row 0 at the bottom (GL's texture and framebuffer order).
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
};

/// One of render::ProceduralTextureNames(), 256 × 256 and seamless; an unknown name gives a
/// magenta and black checker that stands out.
Image MakeProceduralTexture(std::string_view name);

/// Decodes a PNG (any channel count) into RGBA rows bottom-up. False with the reason.
bool LoadPng(const std::string& path, Image& out, std::string& error);

/// Writes bottom-up RGBA rows as a PNG the right way up. False with the reason.
bool WritePng(const std::string& path, const Image& image, std::string& error);

}  // namespace bw::render_gl
