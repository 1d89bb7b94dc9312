/*
 * Makes the built-in textures in memory and converts between PNG files and RGBA pixels. Each named
 * texture is a small function of position that Make runs over a fixed square; most of them draw on
 * the hash-based noise below. Nothing depends on a random state, so a name gives the same pixels
 * on each call. Loading and writing both flip rows, because images are held bottom row first.
 */
#include "render_gl/impl/images.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <stb_image.h>
#include <stb_image_write.h>
#include <glm/glm.hpp>

namespace bw::render_gl {
namespace {

constexpr int kSize = 256;

uint32_t Hash(uint32_t x, uint32_t y, uint32_t seed) {
  // Unsigned arithmetic wraps on overflow by definition, which the mixing relies on; signed
  // integers would make it undefined.
  uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}
// Keeps the low 16 bits, so the result runs from 0 to 1 with both ends included.
float Rand(int x, int y, uint32_t seed) { return (Hash(uint32_t(x), uint32_t(y), seed) & 0xffff) / 65535.0f; }

// Value noise on a lattice of `period` cells across the texture; wrapping the lattice makes
// every texture tile without a seam.
float Noise(float u, float v, int period, uint32_t seed) {
  const float x = u * period, y = v * period;
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  auto at = [&](int i, int j) {
    // The double modulo also brings negative cells into range: with period 8, cell 8 becomes 0 and
    // cell -1 becomes 7.
    return Rand(((i % period) + period) % period, ((j % period) + period) % period, seed);
  };
  // Smoothed weights have zero slope at the lattice points, so cell borders do not show as
  // creases.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  const float a = glm::mix(at(x0, y0), at(x0 + 1, y0), sx);
  const float b = glm::mix(at(x0, y0 + 1), at(x0 + 1, y0 + 1), sx);
  return glm::mix(a, b, sy);
}
// Each octave doubles the lattice and halves the weight. The period stays a whole number, so the
// sum tiles too; dividing by the weights (0.9375 for four octaves) brings it back to 0 to 1.
float Fbm(float u, float v, int period, uint32_t seed, int octaves = 4) {
  float sum = 0, amp = 0.5f, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * Noise(u, v, period << o, seed + o);
    norm += amp;
    amp *= 0.5f;
  }
  return sum / norm;
}

template <class F>
Image Make(F pixel) {
  Image img;
  img.width = img.height = kSize;
  img.rgba.resize(kSize * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Samples at pixel centres: x 0 gives u = 0.5 / 256, and u and v never reach 1, which keeps
      // the cell numbers in the patterns below in range.
      const float u = (x + 0.5f) / kSize, v = (y + 0.5f) / kSize;
      // Clamped before the conversion, as a pattern may go past 1 and the byte would wrap.
      glm::vec4 c = glm::clamp(pixel(u, v, x, y), 0.0f, 1.0f);
      uint8_t* p = &img.rgba[(y * kSize + x) * 4];
      for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(std::lround(c[i] * 255));
    }
  return img;
}

glm::vec4 Rgb(float r, float g, float b) { return {r, g, b, 1}; }

}  // namespace

Image MakeProceduralTexture(std::string_view name) {
  if (name == "sand")
    return Make([](float u, float v, int x, int y) {
      const float n = Fbm(u, v, 8, 11);
      const float grain = Rand(x, y, 5) * 0.10f;
      // t stays between 0.80 and 1.05, so even the strongest channel, 0.93 × 1.05, is below 1 and
      // the clamp does not flatten the grain.
      const float t = 0.85f + 0.15f * n + grain - 0.05f;
      return Rgb(0.93f * t, 0.84f * t, 0.64f * t);
    });
  if (name == "water")
    return Make([](float u, float v, int, int) {
      const float n = Fbm(u, v, 4, 21);
      // Six whole waves fit along v, so the bands meet at the tile's edge; the noise only bends
      // them and tiles itself.
      const float w = 0.5f + 0.5f * std::sin((v * 6 + n * 2.5f) * 2 * 3.14159265f);
      const glm::vec3 deep{0.10f, 0.42f, 0.62f}, light{0.35f, 0.70f, 0.82f};
      const glm::vec3 c = glm::mix(deep, light, 0.35f * n + 0.3f * w * w);
      return glm::vec4(c, 1);
    });
  if (name == "brick")
    return Make([](float u, float v, int x, int y) {
      // Running bond: 4 courses of 2 bricks; every other course shifted by half a brick.
      const float rows = 4, cols = 2;
      const float row = std::floor(v * rows);
      const float shift = std::fmod(row, 2.0f) * 0.5f;
      const float bu = u * cols + shift, bv = v * rows;
      const float fu = bu - std::floor(bu), fv = bv - std::floor(bv);
      const float mortar = 0.06f;
      // The side joint is split between both ends of a brick, while the bed joint lies wholly at
      // the bottom of its course. A brick cell is 128 × 64 pixels, which makes them about 7.7 and
      // 3.8 pixels thick.
      if (fu < mortar * 0.5f || fv < mortar || fu > 1 - mortar * 0.5f) {
        const float m = 0.78f + 0.06f * Rand(x, y, 3);
        return Rgb(m, m * 0.97f, m * 0.92f);
      }
      // Pixels of one brick cell share an id and so a base tone: cell 1 of row 2 gives 7 + 26 =
      // 33.
      const int id = static_cast<int>(std::floor(bu)) * 7 + static_cast<int>(row) * 13;
      const float tone = 0.85f + 0.2f * Rand(id, 0, 9) + 0.08f * Fbm(u, v, 16, 4) - 0.05f;
      return Rgb(0.66f * tone, 0.27f * tone, 0.18f * tone);
    });
  if (name == "concrete")
    return Make([](float u, float v, int x, int y) {
      const float n = Fbm(u, v, 8, 31);
      // About 3 pixels in 100 pass the threshold and become dark specks.
      const float speck = Rand(x, y, 7) > 0.97f ? -0.12f : 0.0f;
      const float t = 0.62f + 0.14f * n + 0.04f * Rand(x, y, 8) + speck;
      return Rgb(t, t * 0.99f, t * 0.96f);
    });
  if (name == "wood")
    return Make([](float u, float v, int, int) {
      // Grain runs along v; rings warped by noise.
      const float n = Fbm(u, v, 4, 41);
      // Ten whole rings across u keep the left and right edges matching.
      const float ring = 0.5f + 0.5f * std::sin((u * 10 + n * 3) * 2 * 3.14159265f);
      const float t = 0.80f + 0.20f * ring * ring + 0.08f * Noise(u, v, 64, 42);
      return Rgb(0.62f * t, 0.42f * t, 0.23f * t);
    });
  if (name == "grass")
    return Make([](float u, float v, int x, int y) {
      const float n = Fbm(u, v, 8, 51);
      const float blade = Rand(x, y, 52) * 0.15f;
      const float t = 0.75f + 0.25f * n + blade;
      return Rgb(0.28f * t, 0.55f * t, 0.20f * t);
    });
  if (name == "checker")
    return Make([](float u, float v, int, int) {
      const bool on = (static_cast<int>(u * 8) + static_cast<int>(v * 8)) % 2 == 0;
      return on ? Rgb(0.95f, 0.95f, 0.95f) : Rgb(0.35f, 0.35f, 0.38f);
    });
  if (name == "stripes")
    return Make([](float u, float v, int, int) {
      // Diagonal warning stripes, yellow and black, four per tile so the tile repeats.
      const float s = std::fmod((u + v) * 4, 1.0f);
      return s < 0.5f ? Rgb(0.98f, 0.80f, 0.08f) : Rgb(0.10f, 0.10f, 0.10f);
    });
  if (name == "white") return Make([](float, float, int, int) { return Rgb(1, 1, 1); });
  // Reached by any name not matched above: 4 × 4 squares of 64 pixels.
  return Make([](float u, float v, int, int) {
    const bool on = (static_cast<int>(u * 4) + static_cast<int>(v * 4)) % 2 == 0;
    return on ? Rgb(1, 0, 1) : Rgb(0, 0, 0);
  });
}

bool LoadPng(const std::string& path, Image& out, std::string& error) {
  int w = 0, h = 0, channels = 0;
  // The flip is a global stb setting, so it is set before each load instead of relying on what
  // other code left.
  stbi_set_flip_vertically_on_load(1);  // texture coordinate v = 0 is the image's bottom row
  // Asking for 4 channels makes stb expand grey or RGB files, so the size below uses 4 and not the
  // file's own count.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
  if (!data) {
    error = path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "cannot decode");
    return false;
  }
  out.width = w;
  out.height = h;
  // Widening w first keeps the byte count from overflowing int on very large images. The pixels
  // are copied, so stb's buffer can be freed at once; on failure `out` is left as it was.
  out.rgba.assign(data, data + static_cast<size_t>(w) * h * 4);
  stbi_image_free(data);
  return true;
}

bool WritePng(const std::string& path, const Image& image, std::string& error) {
  // Rows arrive bottom-up from glReadPixels; PNG stores the top row first.
  stbi_flip_vertically_on_write(1);
  // image.rgba must hold width × height × 4 bytes, since stb reads rows of width × 4 without
  // knowing the vector's size.
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
    error = path + ": cannot write the PNG file";
    return false;
  }
  return true;
}

}  // namespace bw::render_gl
