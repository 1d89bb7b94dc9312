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
#include <string_view>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "platform/render/render.h"
#include "render_gl/impl/canvas2d.h"

namespace bw::render_gl {

/// The GL projection of a camera view: the game's left-handed view with Z flipped (GL's eye
/// space looks down −Z), then a right-handed perspective with depth in [−1, 1].
glm::mat4 GlViewMatrix(const render::CameraView& camera);
glm::mat4 GlProjection(const render::CameraView& camera, float aspect);

/// A multisampled colour + depth framebuffer and the plain colour one it resolves into, kept
/// between frames and remade only when the size changes.
class OffscreenTarget {
 public:
  OffscreenTarget() = default;
  ~OffscreenTarget() { Release(); }
  OffscreenTarget(const OffscreenTarget&) = delete;
  OffscreenTarget& operator=(const OffscreenTarget&) = delete;

  /// Makes (or keeps) the framebuffers for w × h with `samples` samples a pixel (0: none; at
  /// most what the driver offers). False with the reason.
  bool Ensure(int w, int h, int samples, std::string& error);
  /// Copies the multisampled picture into the resolve framebuffer (left bound for reading).
  void Resolve();
  GLuint drawFbo() const { return fbo_[0]; }
  /// The colour texture of a target without multisampling (0 with it).
  GLuint colourTexture() const { return colour_; }

 private:
  void Release();
  GLuint fbo_[2] = {}, rb_[3] = {}, colour_ = 0;
  int w_ = 0, h_ = 0, samples_ = -1;
};

class Renderer {
 public:
  Renderer() = default;
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  /// Compiles the programs and makes the primitive meshes. False with the reason.
  bool Init(std::string& error);

  /// Draws the scene into framebuffer `fbo` (0: the window, which has no depth buffer: the
  /// 3D picture is drawn offscreen and copied in) of w × h pixels. Leaves the 2D
  /// canvas begun for this size: queue UI and overlay into canvas(), then call FinishFrame.
  void DrawScene(const render::RenderScene& scene, GLuint fbo, int w, int h);
  /// Starts a picture that the UI covers whole: no 3D, the 2D canvas begun for w × h.
  void BeginUiOnly(GLuint fbo, int w, int h);
  /// Draws the queued 2D layer.
  void FinishFrame() {
    canvas_.Flush();
    MarkPass("ui");
  }
  Canvas2D& canvas() { return canvas_; }
  /// The offscreen framebuffers of screenshots, headless benchmarks and multisampled windows.
  OffscreenTarget& offscreen() { return offscreen_; }
  /// Multisampling of the 3D and UI picture: 4 on a GPU, 0 on a software rasteriser, where
  /// it would cost more than the rest of the frame together.
  int samples() const { return still_ ? kStillSamples : samples_; }
  /// Stills (screenshots) are drawn at the full size and multisampled on any GL; frames
  /// use the cheaper settings of a software rasteriser. Default false.
  void SetStill(bool still) { still_ = still; }
  static constexpr int kStillSamples = 4;
  /// The GL texture for a render texture (uploaded on first use); 0 when it cannot be made.
  GLuint TextureFor(const render::Texture* texture, const std::string& name);

  /// Draw calls of the last DrawScene (for the frame-time overlay).
  int lastDrawCalls() const { return drawCalls_; }

  /// The measured time of the last whole frame. On a software rasteriser the 3D picture's
  /// scale follows it (between half and full size) to hold 60 frames a second; on a GPU, or
  /// with the scale fixed, it changes nothing.
  void NoteFrameTime(double seconds);
  /// The scale of the 3D picture frames are drawn at now (stills are always at 1).
  float renderScale() const { return renderScale_; }
  /// Fixes the 3D scale (0.5 to 1), or gives it back to the frame-time rule (0).
  void FixRenderScale(float scale);
  /// Shadow map and multisampling as the player set them. `shadows`: "off" (none), "low" (a
  /// 1024² map, one compare a pixel), "high" (2048², four), "automatic" (high on a GPU, low on
  /// a software rasteriser). `antiAliasing`: "off", "2x", "4x", "automatic" (4x on a GPU,
  /// off on a software rasteriser). Cheap when nothing changes; a change of the shadow
  /// compares rebuilds the lit program. False with the reason in `error`.
  bool SetQuality(std::string_view shadows, std::string_view antiAliasing, std::string& error);
  /// Shadow-map redraws since the start or the last ResetPassTimes (a map whose casters and
  /// light did not move is kept).
  int shadowRedraws() const { return shadowRedraws_; }
  /// Frames as counted there whose light box differed from the frame before's (the box follows the camera
  /// in whole shadow texels): a map of the static casters alone could be kept only in the others.
  int shadowBoxMoves() const { return shadowBoxMoves_; }

  /// Pass timing for finding what a frame costs (BEACHWORKS_PASS_TIMES=1 in the environment):
  /// each mark waits for the GL to finish (glFinish) and adds the time since the previous mark
  /// to the named pass. Off, a mark does nothing. The waits cost the overlap of the game's and
  /// the rasteriser's threads, so a timed frame is slower than an untimed one.
  void MarkPass(const char* name);
  bool timingPasses() const { return timePasses_; }
  /// "pass a ms, pass b ms, ..." each averaged over the frames it was marked in since the last
  /// reset; empty when not timing.
  std::string PassReport() const;
  /// Starts the pass times and the shadow-map counts again (at a benchmark's first timed frame).
  void ResetPassTimes() {
    passes_.clear();
    shadowRedraws_ = shadowBoxMoves_ = 0;
  }

 private:
  struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
  };
  struct GpuTexture {
    GLuint id = 0;
    int version = -1;
  };
  glm::mat4 ShadowMatrix(const render::RenderScene& scene) const;
  void DrawShadowMap(const render::RenderScene& scene, const glm::mat4& lightViewProj);
  /// Redraws the shadow map when its light or a caster moved (on a software rasteriser at
  /// most every other frame while they keep moving).
  void UpdateShadowMap(const render::RenderScene& scene, const glm::mat4& lightViewProj);
  void Draw3D(const render::RenderScene& scene, GLuint fbo, int w, int h);
  /// Covers framebuffer `fbo` (w × h) with `texture`, linearly filtered.
  void DrawPicture(GLuint texture, GLuint fbo, int w, int h);

  struct LitProgram {
    GLuint id = 0;
    std::map<std::string, GLint> uniforms;
    GLint U(const char* name);
  };
  /// The full path lights each pixel; the short ones (a software rasteriser below high shadows)
  /// light the vertices, one with the texture fetch and one without.
  LitProgram full_, shortTextured_, shortPlain_;
  bool BuildLitProgram(LitProgram& program, bool shortPath, bool textured, std::string& error);
  GLuint shadowProgram_ = 0, skyProgram_ = 0;
  std::array<GpuMesh, 7> meshes_{}, lowMeshes_{};
  GLuint skyVao_ = 0;
  GLuint pictureProgram_ = 0, pictureVao_ = 0, pictureVbo_ = 0;
  GLuint shadowFbo_ = 0, shadowTexture_ = 0;
  int shadowSize_ = 2048;
  int samples_ = 4;
  float anisotropy_ = 8;
  int shadowTaps_ = 4;  ///< filtered shadow-map compares a pixel: 4 on a GPU, 1 on a CPU
  bool shadowsOn_ = true;
  bool software_ = false;
  bool shortPath_ = false;  ///< software, shadows below high: the short lit programs, low meshes
  void AllocateShadowMap();
  GLuint whiteTexture_ = 0;
  std::map<std::string, GpuTexture> textures_;
  Canvas2D canvas_;
  OffscreenTarget offscreen_;
  OffscreenTarget sceneTarget_;  // the 3D picture below full size (renderScale_ < 1)
  float renderScale_ = 1;
  bool adaptiveScale_ = false;  // software: the scale follows the frame time
  render::AdaptiveRenderScale scaleRule_;
  bool still_ = false;
  uint64_t shadowSignature_ = 0;  // light and casters of the map as drawn; 0: none drawn
  int shadowAge_ = 0;             // frames since the map was drawn
  int shadowInterval_ = 1;        // least frames between redraws while casters move
  int shadowRedraws_ = 0;
  int shadowBoxMoves_ = 0;
  glm::mat4 lastLightViewProj_{0.0f};
  int drawCalls_ = 0;
  bool timePasses_ = false;
  double lastMark_ = 0;  // seconds, steady clock
  struct PassTime {
    std::string name;
    double seconds = 0;
    int count = 0;
  };
  std::vector<PassTime> passes_;  // in the order first marked
};

}  // namespace bw::render_gl
