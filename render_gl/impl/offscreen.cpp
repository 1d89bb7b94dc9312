// Offscreen pictures: a framebuffer in the current context, or an EGL surfaceless context on
// Mesa when no window is open (llvmpipe gives OpenGL 4.5 core without any display).
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <memory>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "render_gl/impl/frame.h"
#include "render_gl/window.h"

namespace bw::render_gl {
namespace {

// Returns a reference to the one pointer, so SetWindowRenderer and WindowRenderer share it without
// a global. It is null until a window registers, and nothing here owns or deletes the renderer.
Renderer*& WindowRendererSlot() {
  static Renderer* r = nullptr;
  return r;
}

// The process's headless GL context, made on first use and kept: creating a context and
// compiling the programs costs more than a frame.
struct HeadlessGl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
  // Non-null only after Init succeeded, which is why Ensure can take it as the sign that the
  // context is ready.
  std::unique_ptr<Renderer> renderer;
  std::string failure;  // set once when the context cannot be made

  // The renderer's destructor deletes GL objects, so its context has to be current while it runs;
  // only then is the context unbound and destroyed, and the display closed last.
  ~HeadlessGl() {
    if (context != EGL_NO_CONTEXT) {
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context);
      renderer.reset();
      eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
      eglDestroyContext(display, context);
    }
    if (display != EGL_NO_DISPLAY) eglTerminate(display);
  }

  // The first call runs Create and keeps its outcome. Later calls either make the finished context
  // current again or hand back the stored failure without a second attempt.
  bool Ensure(std::string& error) {
    if (renderer) return eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context) == EGL_TRUE;
    if (!failure.empty()) {
      error = failure;
      return false;
    }
    failure = Create();
    error = failure;
    return failure.empty();
  }

  // Returns an empty string on success, otherwise the reason. A failure part of the way undoes
  // nothing here: display and context stay in their fields, where the destructor looks for them.
  std::string Create() {
    // Asking without a display gives the client extensions, the only ones that can be known before
    // one is opened. The answer is null where EGL has no such list.
    const char* exts = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!exts || std::string(exts).find("EGL_MESA_platform_surfaceless") == std::string::npos)
      return "EGL: no EGL_MESA_platform_surfaceless (Mesa's EGL is needed for headless pictures; "
             "or run under xvfb-run with a window)";
    // Through the extension entry point: before a display exists libepoxy cannot tell the
    // EGL version, so it refuses the 1.5 core function.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay) return "EGL: no eglGetPlatformDisplayEXT";
    display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor))
      return "EGL: cannot initialise the surfaceless display";
    // Has to come before eglCreateContext: EGL's default API is OpenGL ES, and the context is made
    // for whichever API is bound.
    if (!eglBindAPI(EGL_OPENGL_API)) return "EGL: no desktop OpenGL API";
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT,
                                    EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    eglChooseConfig(display, configAttribs, &config, 1, &count);
    // Version 3.3 core is what the renderer's shaders declare with "#version 330 core".
    const EGLint contextAttribs[] = {EGL_CONTEXT_MAJOR_VERSION,
                                     3,
                                     EGL_CONTEXT_MINOR_VERSION,
                                     3,
                                     EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                     EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT,
                                     EGL_NONE};
    // If no config matched, count is 0 and the context is made without one. That is enough here,
    // because it is only ever made current with no surface and draws into framebuffer objects.
    context =
        eglCreateContext(display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttribs);
    if (context == EGL_NO_CONTEXT) return "EGL: cannot create an OpenGL 3.3 core context";
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
      return "EGL: cannot make the context current";
    renderer = std::make_unique<Renderer>();
    std::string error;
    if (!renderer->Init(error)) {
      // Dropped while the context is still current, so its GL objects can be deleted. Left in
      // place, a half-initialised renderer would pass for a ready one at the next Ensure.
      renderer.reset();
      return "render: " + error;
    }
    return {};
  }
};

HeadlessGl& Headless() {
  // Never destroyed: tearing a context down from a static destructor races Mesa's own exit
  // handlers. The process's exit frees it.
  static HeadlessGl* gl = new HeadlessGl;
  return *gl;
}

}  // namespace

// The pointer is only borrowed: a renderer must be taken out again with null before it is
// destroyed. After that, OffscreenRenderer falls back to the headless context.
void SetWindowRenderer(Renderer* renderer) { WindowRendererSlot() = renderer; }
Renderer* WindowRenderer() { return WindowRendererSlot(); }

// Keeps the existing buffers while size and requested samples stay the same, and otherwise
// rebuilds them all. It needs a current context. After a rebuild framebuffer 0 is bound, so
// callers bind drawFbo() themselves instead of relying on what this leaves.
bool OffscreenTarget::Ensure(int w, int h, int samples, std::string& error) {
  if (fbo_[0] && w == w_ && h == h_ && samples == samples_) return true;
  // Released before the size is checked, so a refused or failed request leaves an empty target,
  // not one of the old size, and the next call builds afresh.
  Release();
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
  if (w <= 0 || h <= 0 || w > maxSize || h > maxSize) {
    error = "picture size " + std::to_string(w) + " x " + std::to_string(h) + " out of range (1 to " +
            std::to_string(maxSize) + ")";
    return false;
  }
  GLint maxSamples = 0;
  glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
  // The driver's limit wins over the request: 4 samples asked for with a limit of 2 gives 2. A
  // result of 0 selects the texture path below.
  const GLsizei used = std::clamp(samples, 0, static_cast<int>(maxSamples));
  glGenFramebuffers(2, fbo_);
  glGenRenderbuffers(3, rb_);
  // fbo_[0]: multisampled colour + depth drawn into; fbo_[1]: plain colour it resolves into.
  glBindRenderbuffer(GL_RENDERBUFFER, rb_[1]);
  // With 0 samples this allocates ordinary storage, so one call serves both cases. Depth and
  // colour need the same sample count, or the framebuffer is incomplete.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, used, GL_DEPTH_COMPONENT24, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_[0]);
  if (used == 0) {
    // A texture that can be drawn into the window. Its bytes in the window's order (blue
    // first, as an X visual has them) let a software rasteriser copy or scale it by its plain
    // span path instead of shading each pixel: the unsized format with BGRA data picks it.
    glGenTextures(1, &colour_);
    glBindTexture(GL_TEXTURE_2D, colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
  } else {
    glBindRenderbuffer(GL_RENDERBUFFER, rb_[0]);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, used, GL_RGBA8, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb_[0]);
  }
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb_[1]);
  // The check applies to the framebuffer bound at that moment, so this result is taken before
  // fbo_[1] is bound and then combined with the second one.
  bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindRenderbuffer(GL_RENDERBUFFER, rb_[2]);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo_[1]);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb_[2]);
  ok = ok && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (!ok) {
    error = "offscreen framebuffer incomplete";
    Release();
    return false;
  }
  w_ = w;
  h_ = h;
  // Stores the request, not the clamped count. With a limit of 4 and a request of 8, storing 4
  // would make the comparison at the top fail and rebuild the target on every call.
  samples_ = samples;
  return true;
}

// Copies between equal rectangles, as GL demands of a multisampled source. It leaves fbo_[1] bound
// for reading, which ReadOpaquePixels and the blit to the window depend on.
void OffscreenTarget::Resolve() {
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_[0]);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo_[1]);
  glBlitFramebuffer(0, 0, w_, h_, 0, 0, w_, h_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_[1]);
}

// Zeroing the names makes a repeated call do nothing. samples_ becomes -1, which no request of 0
// or more can equal. The context that made the objects must be current.
void OffscreenTarget::Release() {
  if (fbo_[0]) glDeleteFramebuffers(2, fbo_);
  if (rb_[0]) glDeleteRenderbuffers(3, rb_);
  if (colour_) glDeleteTextures(1, &colour_);
  colour_ = 0;
  for (GLuint& f : fbo_) f = 0;
  for (GLuint& r : rb_) r = 0;
  w_ = h_ = 0;
  samples_ = -1;
}

namespace {
// Reads whichever framebuffer is bound for reading, so the caller binds it first. Rows arrive
// bottom row first, as GL delivers them, and are not flipped here.
void ReadOpaquePixels(int w, int h, Image& out) {
  out.width = w;
  out.height = h;
  // The cast comes first so that the whole product is computed in size_t: 640 x 480 needs
  // 1,228,800 bytes, and large pictures could overflow an int.
  out.rgba.assign(static_cast<size_t>(w) * h * 4, 0);
  // Rows are packed without padding to match the buffer. Under an alignment of 8, a picture 3
  // pixels wide would take 16 bytes a row instead of 12 and run past the end.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  // The picture is opaque whatever the blending left in the alpha channel.
  for (size_t i = 3; i < out.rgba.size(); i += 4) out.rgba[i] = 255;
}
}  // namespace

// Reads the back buffer, so it belongs after drawing and before the buffers are swapped; a swap
// leaves the back buffer's contents undefined.
bool ReadWindowFrame(int w, int h, Image& out) {
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glReadBuffer(GL_BACK);
  ReadOpaquePixels(w, h, out);
  return true;
}

bool DrawWorldToImage(Renderer& renderer, World& world, int w, int h, Image& out, std::string& error) {
  OffscreenTarget& target = renderer.offscreen();
  // A still picture is drawn at full scale, and its shadow map is redrawn whenever something
  // moved, without waiting for the interval. The flag is cleared before the early return, so
  // window frames do not inherit it.
  renderer.SetStill(true);
  const bool ready = target.Ensure(w, h, renderer.samples(), error);
  if (ready) DrawWorld(renderer, world, target.drawFbo(), w, h);
  renderer.SetStill(false);
  if (!ready) return false;
  target.Resolve();
  ReadOpaquePixels(w, h, out);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return true;
}

size_t DrawWorldToWindow(Renderer& renderer, World& world, int w, int h, const Overlays& overlays) {
  OffscreenTarget& target = renderer.offscreen();
  std::string error;
  // Without multisampling, or if the target cannot be made, the world is drawn straight to
  // framebuffer 0. The error text is dropped because the frame still appears.
  if (renderer.samples() == 0 || !target.Ensure(w, h, renderer.samples(), error))
    return DrawWorld(renderer, world, 0, w, h, overlays);
  const size_t items = DrawWorld(renderer, world, target.drawFbo(), w, h, overlays);
  // Resolved into a plain framebuffer first: a multisampled source may not be blitted into
  // a window of another pixel format.
  target.Resolve();
  // Only the draw side changes: Resolve left the plain picture bound for reading, and this blit
  // takes it from there.
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  return items;
}

// Draws a frame and discards the picture, for callers that want the work done but not the pixels.
bool DrawOffscreenFrame(World& world, int w, int h, std::string& error) {
  Renderer* renderer = OffscreenRenderer(error);
  if (!renderer) return false;
  OffscreenTarget& target = renderer->offscreen();
  if (!target.Ensure(w, h, renderer->samples(), error)) return false;
  DrawWorld(*renderer, world, target.drawFbo(), w, h);
  // Nothing reads this picture back: a single-sampled one needs no resolving copy.
  if (renderer->samples() > 0) target.Resolve();
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  // Waits until GL has finished, so time measured around this call includes the drawing and not
  // just the queuing of commands.
  glFinish();
  return true;
}

// An open window's renderer comes first, and the headless context is not even created then. The
// caller must not delete the result; null comes with the reason in error.
Renderer* OffscreenRenderer(std::string& error) {
  if (Renderer* r = WindowRenderer()) return r;
  if (!Headless().Ensure(error)) return nullptr;
  return Headless().renderer.get();
}

bool RenderOffscreenPng(World& world, int w, int h, const std::string& path) {
  std::string error;
  Renderer* renderer = OffscreenRenderer(error);
  if (!renderer) {
    log::Line("screenshot " + path + ": " + error);
    return false;
  }
  Image image;
  // The short circuit writes a file only after a successful draw, and both calls report through
  // the same error string.
  if (!DrawWorldToImage(*renderer, world, w, h, image, error) || !WritePng(path, image, error)) {
    log::Line("screenshot " + path + ": " + error);
    return false;
  }
  return true;
}

void BuildDemoScene(World& world) {
  using namespace render;
  auto& materials = MaterialLibrary::Of(world);
  auto shape = [&](const char* name, Mesh mesh, const char* material, glm::vec3 pos, glm::vec3 scale,
                   glm::vec3 euler = glm::vec3(0)) -> Object& {
    Object& o = world.CreateObject(name);
    o.SetPosition(pos);
    o.SetLocalScale(scale);
    o.SetEulerAngles(euler);
    auto& r = o.AddComponent<MeshRenderer>();
    r.mesh = mesh;
    r.SetSharedMaterial(materials.Find(material));
    return o;
  };
  Object& cam = world.CreateObject("Main Camera");
  cam.SetPosition({-9, 7, -14});
  cam.LookAt({1, 1, 2});
  cam.AddComponent<Camera>();
  Object& sun = world.CreateObject("Sun");
  sun.SetEulerAngles({50, 330, 0});
  sun.AddComponent<Light>();

  shape("Sand", Mesh::Cube, "BeachSand", {0, -0.5f, 0}, {300, 1, 120});
  shape("Sea", Mesh::Plane, "Sea", {0, -0.2f, 110}, {50, 1, 10});
  // The top lies at 0.1 + 0.2 / 2 = 0.2, so the boxes, one unit high and centred at y 0.7, stand
  // on it: 0.7 - 0.5 = 0.2.
  shape("Plot", Mesh::Cube, "Concrete", {0, 0.1f, 0}, {12, 0.2f, 10});
  shape("Red box", Mesh::Cube, "Red", {-3, 0.7f, -2}, {1, 1, 1});
  shape("Yellow box", Mesh::Cube, "Yellow", {-1.2f, 0.7f, -2}, {1, 1, 1}, {0, 30, 0});
  shape("Blue box", Mesh::Cube, "Blue", {0.6f, 0.7f, -2}, {1, 1, 1}, {0, 60, 0});
  shape("Brick wall", Mesh::Cube, "Brick", {2, 1.2f, 3}, {6, 2, 0.3f});
  shape("Pillar", Mesh::Cylinder, "Wood", {-4, 1.2f, 3}, {0.4f, 1, 0.4f});
  shape("Ball", Mesh::Sphere, "Orange", {3, 0.7f, -1.5f}, {1, 1, 1});
  shape("Figure", Mesh::Capsule, "Skin", {-5, 1.2f, -1}, {0.6f, 1, 0.6f});
  shape("Cone", Mesh::Cone, "Stripes", {5, 0.7f, -3}, {0.8f, 1, 0.8f});
  shape("Pane", Mesh::Cube, "Glass", {0, 1.4f, -3.5f}, {2, 1.4f, 0.1f});
  shape("Palm", Mesh::Cylinder, "Brown", {-12, 3, 14}, {0.5f, 3, 0.5f});
  shape("Crown", Mesh::Sphere, "Green", {-12, 6.2f, 14}, {3, 1.2f, 3});

  // A little UI on top: a title bar with text, a horizontal bar and a radial fill.
  Object& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<ui::Canvas>();
  auto element = [&](const char* name, glm::vec2 anchor, glm::vec2 pos, glm::vec2 size) -> Object& {
    Object& o = world.CreateObject(name, &canvas);
    auto& r = o.AddComponent<ui::RectLayout>();
    // Anchor and pivot share one value, so an element is pinned by its own matching corner or
    // edge: {1, 0} with offset {-20, 20} sets Dial 20 in and 20 up from the lower right corner.
    r.anchorMin = r.anchorMax = r.pivot = anchor;
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    return o;
  };
  element("Bar", {0.5f, 1}, {0, -10}, {640, 64}).AddComponent<ui::Image>().color = {0, 0, 0, 0.5f};
  auto& title = element("Title", {0.5f, 1}, {0, -10}, {640, 64}).AddComponent<ui::Text>();
  title.text = "Beachworks \u2013 caf\u00e9 on the plage";
  title.fontSize = 30;
  title.alignment = ui::TextAlignment::MiddleCenter;
  auto& back = element("Progress", {0, 0}, {20, 20}, {300, 24}).AddComponent<ui::Image>();
  back.color = {0.1f, 0.1f, 0.1f, 0.7f};
  // Has the same place and size as Progress, whose colour shows behind the unfilled part. A fill
  // of 0.6 covers 180 of the 300 units, matching the "60 %" text below.
  auto& fill = element("Fill", {0, 0}, {20, 20}, {300, 24}).AddComponent<ui::Image>();
  fill.color = {0.2f, 0.8f, 0.3f, 1};
  fill.type = ui::ImageType::Filled;
  fill.fillMethod = ui::FillMethod::Horizontal;
  fill.SetFillAmount(0.6f);
  auto& dial = element("Dial", {1, 0}, {-20, 20}, {90, 90}).AddComponent<ui::Image>();
  dial.color = {1, 0.8f, 0.1f, 0.9f};
  dial.type = ui::ImageType::Filled;
  dial.SetFillAmount(0.7f);
  auto& count = element("Count", {0, 0}, {20, 50}, {300, 30}).AddComponent<ui::Text>();
  count.text = "60 %";
  count.fontSize = 22;
  count.alignment = ui::TextAlignment::LowerLeft;
}

bool RenderDemoPng(const std::string& path, int w, int h) {
  World world;
  BuildDemoScene(world);
  // Set before the steps, so that anything they lay out already has the size of the picture.
  world.Service<ui::UiSystem>().SetScreenSize(w, h);
  world.Step(0);
  world.Step(1.0 / 60.0);
  return RenderOffscreenPng(world, w, h, path);
}

}  // namespace bw::render_gl
