// The window module's entry point (see module.h).
#include "render_gl/impl/module.h"

namespace bw::render_gl::detail {
namespace {
int RunWindowFrames(World& world, const WindowOptions& options, FrameFunction frame) {
  return RunWindow(world, options, std::move(frame));
}
}  // namespace
}  // namespace bw::render_gl::detail

// C linkage keeps the symbol spelled exactly as kModuleEntry, so a lookup by that name finds it.
extern "C" __attribute__((visibility("default"))) const bw::render_gl::detail::Functions*
bw_render_gl_functions() {
  using namespace bw::render_gl;
  // Filled by position, so the order must follow the fields of Functions; static, so the returned
  // pointer outlives the call.
  static const detail::Functions functions{sizeof(WindowOptions), &detail::RunWindowFrames, &ShowError,
                                           &RenderOffscreenPng,   &BuildDemoScene,          &RenderDemoPng};
  return &functions;
}
