#include "render_gl/impl/frame.h"

#include "platform/core/world.h"
#include "platform/render/render.h"

namespace bw::render_gl {

size_t DrawWorld(Renderer& renderer, World& world, GLuint fbo, int w, int h, const std::string& overlay) {
  const render::RenderScene scene = render::BuildRenderScene(world);
  renderer.DrawScene(scene, fbo, w, h);
  Canvas2D& canvas = renderer.canvas();
  DrawUi(renderer, world, w, h);
  if (!overlay.empty()) {
    const float size = 16;
    const float width = canvas.TextWidth(overlay, size);
    const float lineH = canvas.Ascent(size) + canvas.Descent(size);
    canvas.Rect({4, h - lineH - 12, width + 12, lineH + 8}, {0, 0, 0, 0.55f});
    canvas.Text(overlay, {10, h - 8 - canvas.Ascent(size)}, size, {1, 1, 1, 1});
  }
  renderer.FinishFrame();
  return scene.items.size();
}

}  // namespace bw::render_gl
