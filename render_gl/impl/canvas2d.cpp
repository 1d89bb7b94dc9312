/*
 * Queues 2D shapes and text as triangles and draws them in one go. Init builds two shader
 * programs, a white texture and a glyph atlas; after it a frame runs Begin, then Rect, Triangles
 * and Text, then Flush. Text turns glyphs into Rect calls, and shapes end in Push, which appends
 * to one vertex list and groups neighbours with the same texture into batches. Init, Flush and
 * destruction need the GL context to be current.
 */
#include "render_gl/impl/canvas2d.h"

#include <fstream>
#include <iterator>

#include "render_gl/impl/gl_util.h"

namespace bw::render_gl {
namespace {

const char* kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kAtlas = 1024;

// Pixels are mapped to clip space, from 0..uScreen to -1..1: on a target 800 wide, x = 200 becomes
// -0.5. Y is not flipped, so the origin stays at the bottom left.
const char* kVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = vec4(aPos / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTex;
out vec4 outColor;
void main() { outColor = texture(uTex, vUv) * vColor; }
)";

// Plain rectangles fetch no texel: on a software rasteriser that is most of their cost.
const char* kPlainFragment = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
out vec4 outColor;
void main() { outColor = vColor; }
)";

}  // namespace

// Walks the bytes from lead byte to lead byte. For example, C3 A9 has one continuation byte and
// gives (3 << 6) | 0x29 = U+00E9.
std::u32string DecodeUtf8(std::string_view s) {
  std::u32string out;
  size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The high bits of the lead byte tell how many bytes follow; -1 marks a byte that cannot start
    // a sequence, such as a stray continuation byte.
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    bool ok = true;
    for (int k = 1; ok && k <= extra; ++k) {
      // A sequence cut off by the end of the text counts as broken, so nothing past the view is
      // read.
      if (i + k >= s.size()) {
        ok = false;
        break;
      }
      const unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 2) ok = false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Skipping just the lead byte lets decoding restart at the next one, so a valid character
      // right after a broken sequence is kept.
      ++i;
      continue;
    }
    out.push_back(cp);
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// Handles start at 0 and are tested one by one, so a canvas whose Init failed halfway, or was not
// called, is released too.
Canvas2D::~Canvas2D() {
  if (program_) glDeleteProgram(program_);
  if (plainProgram_) glDeleteProgram(plainProgram_);
  if (vbo_) glDeleteBuffers(1, &vbo_);
  if (vao_) glDeleteVertexArrays(1, &vao_);
  if (white_) glDeleteTextures(1, &white_);
  if (fontTexture_) glDeleteTextures(1, &fontTexture_);
}

// The programs, the vertex layout and the white texture come before the font, so rectangles still
// draw when the font cannot be read. Text stays off until `fontReady_` is set near the end.
bool Canvas2D::Init(std::string& error) {
  program_ = BuildProgram("2D", kVertex, kFragment, error);
  if (!program_) return false;
  plainProgram_ = BuildProgram("2D plain", kVertex, kPlainFragment, error);
  if (!plainProgram_) return false;
  uScreen_ = glGetUniformLocation(program_, "uScreen");
  uPlainScreen_ = glGetUniformLocation(plainProgram_, "uScreen");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  // The vertex array object records these pointers together with the buffer bound now, so Flush
  // needs to bind just the array object before it draws.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, pos)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                        reinterpret_cast<void*>(offsetof(Vertex, color)));
  glBindVertexArray(0);
  const unsigned char white[4] = {255, 255, 255, 255};
  // One white texel stands for plain colour: Push substitutes it for texture 0, and Flush
  // recognises it to pick the cheaper program.
  white_ = UploadTexture(1, 1, white, false, false);

  // The font: Latin text, the Latin-1 and Latin Extended-A letters, typographic punctuation,
  // arrows and the euro sign. Other code points draw as '?'.
  std::ifstream in(kFontPath, std::ios::binary);
  std::vector<unsigned char> ttf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (ttf.empty()) {
    error = std::string(kFontPath) + ": cannot read the font; text is not drawn";
    return false;
  }
  // Pairs of first code point and count: {32, 95} covers 32 to 126 and {160, 224} covers 160 to
  // 383.
  const std::pair<char32_t, int> wanted[] = {{32, 95}, {160, 224}, {0x2010, 24}, {0x20AC, 1}, {0x2190, 4}};
  std::vector<unsigned char> alpha(kAtlas * kAtlas);
  stbtt_pack_context pc;
  if (!stbtt_PackBegin(&pc, alpha.data(), kAtlas, kAtlas, 0, 2, nullptr)) {
    error = "font atlas: cannot start packing";
    return false;
  }
  stbtt_PackSetOversampling(&pc, 1, 1);
  size_t total = 0;
  for (auto& [first, count] : wanted) total += static_cast<size_t>(count);
  // Sized in full before the loop takes addresses into it; growing it later would leave
  // `chardata_for_range` dangling. The counts add up to 348 glyphs.
  packed_.resize(total);
  std::vector<stbtt_pack_range> prs;
  size_t offset = 0;
  for (auto& [first, count] : wanted) {
    stbtt_pack_range r{};
    r.font_size = STBTT_POINT_SIZE(bakeSize_);  // em size, as UI font sizes are
    r.first_unicode_codepoint_in_range = static_cast<int>(first);
    r.num_chars = count;
    r.chardata_for_range = &packed_[offset];
    prs.push_back(r);
    // The offset is where this range starts in `packed_`: the second range starts at 95, after the
    // 95 glyphs of the first.
    ranges_.push_back({first, count, offset});
    offset += static_cast<size_t>(count);
  }
  const int packedOk = stbtt_PackFontRanges(&pc, ttf.data(), 0, prs.data(), static_cast<int>(prs.size()));
  stbtt_PackEnd(&pc);
  if (!packedOk) {
    // The bake carries on, so Init can return false with `error` set while text is nevertheless
    // drawn.
    error = "font atlas: some glyphs did not fit";  // still usable: missing ones are blank
  }
  stbtt_fontinfo info;
  stbtt_InitFont(&info, ttf.data(), stbtt_GetFontOffsetForIndex(ttf.data(), 0));
  int asc = 0, desc = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &asc, &desc, &gap);
  // The em scale matches the point size used for packing, so the line metrics and the glyphs
  // agree.
  const float scale = stbtt_ScaleForMappingEmToPixels(&info, bakeSize_);
  ascent_ = asc * scale;
  // The font's descent is negative below the baseline; the sign is turned to give a positive
  // distance.
  descent_ = -desc * scale;

  // White with coverage as alpha, flipped so that row 0 is the bottom like every texture here.
  std::vector<unsigned char> rgba(kAtlas * kAtlas * 4, 255);
  // Just the alpha byte is written, since the buffer was filled with 255. Atlas row 0 goes to row
  // 1023 of the texture.
  for (int y = 0; y < kAtlas; ++y)
    for (int x = 0; x < kAtlas; ++x) rgba[((kAtlas - 1 - y) * kAtlas + x) * 4 + 3] = alpha[y * kAtlas + x];
  fontTexture_ = UploadTexture(kAtlas, kAtlas, rgba.data(), false, false);
  fontReady_ = true;
  return packedOk != 0;
}

// A size of zero or less becomes 1, which keeps the division by uScreen in the shader defined.
// Anything still queued is dropped.
void Canvas2D::Begin(int w, int h) {
  width_ = w > 0 ? w : 1;
  height_ = h > 0 ? h : 1;
  vertices_.clear();
  batches_.clear();
}

void Canvas2D::Push(GLuint texture, const Vertex* v, size_t n) {
  if (texture == 0) texture = white_;
  // A batch grows only while the texture stays the same: textures A, A, B, A make three batches.
  // Merging the two runs of A would save a draw but change what lies on top.
  if (batches_.empty() || batches_.back().texture != texture)
    batches_.push_back({texture, vertices_.size(), 0});
  vertices_.insert(vertices_.end(), v, v + n);
  batches_.back().count += n;
}

void Canvas2D::Rect(glm::vec4 r, glm::vec4 color, GLuint texture, glm::vec4 uv) {
  // Empty and fully transparent rectangles are dropped here and cost no vertices.
  if (r.z <= 0 || r.w <= 0 || color.w <= 0) return;
  // Two triangles sharing the diagonal from bottom left to top right, with the texture corners
  // following the same order.
  const Vertex v[6] = {
      {{r.x, r.y}, {uv.x, uv.y}, color},
      {{r.x + r.z, r.y}, {uv.x + uv.z, uv.y}, color},
      {{r.x + r.z, r.y + r.w}, {uv.x + uv.z, uv.y + uv.w}, color},
      {{r.x, r.y}, {uv.x, uv.y}, color},
      {{r.x + r.z, r.y + r.w}, {uv.x + uv.z, uv.y + uv.w}, color},
      {{r.x, r.y + r.w}, {uv.x, uv.y + uv.w}, color},
  };
  Push(texture, v, 6);
}

void Canvas2D::Triangles(const std::vector<glm::vec2>& positions, const std::vector<glm::vec2>& uvs,
                         glm::vec4 color, GLuint texture) {
  if (color.w <= 0) return;
  std::vector<Vertex> v;
  // Leftover positions that do not complete a triangle are cut: 8 positions draw as 6. Positions
  // without a matching uv take (0, 0).
  const size_t n = positions.size() - positions.size() % 3;
  for (size_t i = 0; i < n; ++i) v.push_back({positions[i], i < uvs.size() ? uvs[i] : glm::vec2(0), color});
  if (!v.empty()) Push(texture, v.data(), v.size());
}

// An unbaked code point is looked up again as '?', which lies in the first range. The test before
// the recursion ends it when the ranges are still empty, and the result is then null.
const stbtt_packedchar* Canvas2D::Glyph(char32_t cp) const {
  for (const Range& r : ranges_)
    if (cp >= r.first && cp < r.first + static_cast<char32_t>(r.count))
      return &packed_[r.offset + (cp - r.first)];
  if (cp != U'?') return Glyph(U'?');
  return nullptr;
}

float Canvas2D::TextWidth(std::string_view utf8, float sizePx) const {
  if (!fontReady_) return 0;
  float w = 0;
  // Adds the same advances that Text uses, without kerning, so measured and drawn widths agree.
  // They are in pixels at the baked size of 48: an advance of 24 at size 16 gives 8.
  for (char32_t cp : DecodeUtf8(utf8))
    if (const stbtt_packedchar* g = Glyph(cp)) w += g->xadvance;
  return w * sizePx / bakeSize_;
}

float Canvas2D::Ascent(float sizePx) const { return ascent_ * sizePx / bakeSize_; }
float Canvas2D::Descent(float sizePx) const { return descent_ * sizePx / bakeSize_; }

void Canvas2D::Text(std::string_view utf8, glm::vec2 origin, float sizePx, glm::vec4 color) {
  if (!fontReady_ || color.w <= 0) return;
  const float s = sizePx / bakeSize_;
  // The pen position stays in baked pixels and is scaled at use, so no rounding builds up along
  // the line.
  float x = 0;
  for (char32_t cp : DecodeUtf8(utf8)) {
    const stbtt_packedchar* g = Glyph(cp);
    if (!g) continue;
    // A glyph without a box, such as the space, queues nothing but still moves the pen below.
    if (g->x1 > g->x0) {
      // Glyph boxes are y-down from the baseline in atlas rows counted from the top.
      const float x0 = origin.x + (x + g->xoff) * s, x1 = origin.x + (x + g->xoff2) * s;
      // Negating the offsets turns y-down into y-up: with the baseline at 100, scale 0.5, yoff -30
      // and yoff2 0, the box runs from 100 to 115.
      const float y0 = origin.y - g->yoff2 * s, y1 = origin.y - g->yoff * s;
      const float u0 = g->x0 / float(kAtlas), u1 = g->x1 / float(kAtlas);
      // Init flipped the atlas, so v counts from the other end, and the glyph's lower edge y1
      // gives the smaller v.
      const float v0 = 1 - g->y1 / float(kAtlas), v1 = 1 - g->y0 / float(kAtlas);
      Rect({x0, y0, x1 - x0, y1 - y0}, color, fontTexture_, {u0, v0, u1 - u0, v1 - v0});
    }
    x += g->xadvance;
  }
}

void Canvas2D::Flush() {
  // With nothing queued the GL state is left untouched; otherwise depth test, culling and blending
  // stay as set below after the call.
  if (vertices_.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha has its own factors so that the target accumulates coverage: half-transparent over an
  // opaque pixel stays at 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(plainProgram_);
  // Uniforms belong to their program, so the screen size is set on both before drawing.
  glUniform2f(uPlainScreen_, static_cast<float>(width_), static_cast<float>(height_));
  glUseProgram(program_);
  glUniform2f(uScreen_, static_cast<float>(width_), static_cast<float>(height_));
  GLuint used = program_;
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices_.size() * sizeof(Vertex)), vertices_.data(),
               GL_STREAM_DRAW);
  // `uTex` is not set anywhere here; a sampler uniform starts at 0, which is this texture unit.
  glActiveTexture(GL_TEXTURE0);
  for (const Batch& b : batches_) {
    const GLuint program = b.texture == white_ ? plainProgram_ : program_;
    // `used` follows the bound program, so neighbouring batches of the same kind switch nothing.
    if (program != used) glUseProgram(used = program);
    glBindTexture(GL_TEXTURE_2D, b.texture);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.first), static_cast<GLsizei>(b.count));
  }
  glBindVertexArray(0);
  // Emptied after drawing, so a second Flush without new shapes does nothing.
  vertices_.clear();
  batches_.clear();
}

}  // namespace bw::render_gl
