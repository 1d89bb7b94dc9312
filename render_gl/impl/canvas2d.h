#pragma once
// The 2D pass: coloured and textured quads and text in screen pixels, origin bottom-left,
// drawn in the order they were queued (later on top). Used by the UI and the overlay.
#include <epoxy/gl.h>

#include <string>
#include <string_view>
#include <vector>

#include <stb_truetype.h>
#include <glm/glm.hpp>

namespace bw::render_gl {

/// Decodes UTF-8 into code points; a broken sequence becomes U+FFFD.
std::u32string DecodeUtf8(std::string_view text);

class Canvas2D {
 public:
  Canvas2D() = default;
  ~Canvas2D();
  Canvas2D(const Canvas2D&) = delete;
  Canvas2D& operator=(const Canvas2D&) = delete;

  /// Builds the program and bakes DejaVu Sans; false with the reason (text is then skipped).
  bool Init(std::string& error);

  /// Starts a new batch for a target of w × h pixels.
  void Begin(int w, int h);
  /// A rectangle (x, y, w, h); texture 0 is plain colour; uv is (u, v, du, dv).
  void Rect(glm::vec4 rect, glm::vec4 color, GLuint texture = 0, glm::vec4 uv = {0, 0, 1, 1});
  /// Triangles with their own texture coordinates (radial fills).
  void Triangles(const std::vector<glm::vec2>& positions, const std::vector<glm::vec2>& uvs, glm::vec4 color,
                 GLuint texture = 0);
  /// Width in pixels of one line of text at `sizePx` (the font's em size).
  float TextWidth(std::string_view utf8, float sizePx) const;
  /// Line metrics at `sizePx`: ascent above the baseline and descent below it (positive).
  float Ascent(float sizePx) const;
  float Descent(float sizePx) const;
  /// One line of text, its baseline starting at `origin`.
  void Text(std::string_view utf8, glm::vec2 origin, float sizePx, glm::vec4 color);
  /// Draws everything queued since Begin and empties the queue.
  void Flush();

 private:
  struct Vertex {
    glm::vec2 pos, uv;
    glm::vec4 color;
  };
  struct Batch {
    GLuint texture;
    size_t first, count;
  };
  void Push(GLuint texture, const Vertex* v, size_t n);
  const stbtt_packedchar* Glyph(char32_t cp) const;

  GLuint program_ = 0, vao_ = 0, vbo_ = 0, white_ = 0, fontTexture_ = 0;
  GLuint plainProgram_ = 0;  // batches of plain colour (the white texture)
  GLint uScreen_ = -1, uPlainScreen_ = -1;
  int width_ = 1, height_ = 1;
  std::vector<Vertex> vertices_;
  std::vector<Batch> batches_;
  // Baked glyphs: code point ranges and their packed quads (stbtt_packedchar).
  struct Range {
    char32_t first;
    int count;
    size_t offset;
  };
  std::vector<Range> ranges_;
  std::vector<stbtt_packedchar> packed_;
  float bakeSize_ = 48, ascent_ = 0, descent_ = 0;
  bool fontReady_ = false;
};

}  // namespace bw::render_gl
