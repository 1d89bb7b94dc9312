#pragma once
// Draws a render::RenderScene with OpenGL 3.3 core: sky gradient, one directional light with
// a shadow map, fog, opaque items front to back, transparent ones back to front. Then the
// 2D pass (UI, overlay) on top. A GL context must be current for every call, including the
// destructor.
#include <epoxy/gl.h>

#include <array>
#include <map>
#include <memory>
#include <string>

#include <glm/glm.hpp>

#include "platform/render/render.h"
#include "render_gl/impl/canvas2d.h"

namespace bw::render_gl {

/// The GL projection of a camera view: the game's left-handed view with Z flipped (GL's eye
/// space looks down −Z), then a right-handed perspective with depth in [−1, 1].
glm::mat4 GlViewMatrix(const render::CameraView& camera);
glm::mat4 GlProjection(const render::CameraView& camera, float aspect);

class Renderer {
 public:
  Renderer() = default;
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Compiles the programs and makes the primitive meshes. False with the reason.
  bool Init(std::string& error);

  /// Draws the scene into framebuffer `fbo` (0: the window) of w × h pixels. Leaves the 2D
  /// canvas begun for this size: queue UI and overlay into canvas(), then call FinishFrame.
  void DrawScene(const render::RenderScene& scene, GLuint fbo, int w, int h);
  /// Draws the queued 2D layer.
  void FinishFrame() { canvas_.Flush(); }
  Canvas2D& canvas() { return canvas_; }
  /// The GL texture for a render texture (uploaded on first use); 0 when it cannot be made.
  GLuint TextureFor(const render::Texture* texture, const std::string& name);

  /// Draw calls of the last DrawScene (for the frame-time overlay).
  int lastDrawCalls() const { return drawCalls_; }

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
  };
  struct GpuTexture {
    GLuint id = 0;
    int version = -1;
  };
  void DrawShadowMap(const render::RenderScene& scene, glm::mat4& lightViewProj);

  GLuint mainProgram_ = 0, shadowProgram_ = 0, skyProgram_ = 0;
  std::map<std::string, GLint> mainUniforms_;
  GLint U(const char* name);
  std::array<GpuMesh, 7> meshes_{};
  GLuint skyVao_ = 0;
  GLuint shadowFbo_ = 0, shadowTexture_ = 0;
  int shadowSize_ = 2048;
  GLuint whiteTexture_ = 0;
  std::map<std::string, GpuTexture> textures_;
  Canvas2D canvas_;
  int drawCalls_ = 0;
};

}  // namespace bw::render_gl
