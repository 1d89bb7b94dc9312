#include "render_gl/window.h"

namespace bw::render_gl {
int RunWindow(World&, const WindowOptions&, FrameFunction) { return 1; }
int RunWindow(World& world, const WindowOptions& o, std::function<bool()> frame) {
  return RunWindow(world, o, FrameFunction([frame](double) { return frame(); }));
}
}  // namespace bw::render_gl
