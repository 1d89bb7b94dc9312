/*
 * Draws one frame in a fixed order: the 3D scene unless the UI covers it, then the UI, then the
 * overlays. The UI picture is built first because its covered flag decides whether a scene list is
 * built at all; when it is not, the returned item count stays 0. FinishFrame comes last, after
 * everything has gone to the canvas.
 */
#include "render_gl/impl/frame.h"

#include "platform/core/world.h"
#include "platform/render/render.h"

namespace bw::render_gl {

size_t DrawWorld(Renderer& renderer, World& world, GLuint fbo, int w, int h, const Overlays& overlays) {
  renderer.MarkPass("game");
  const UiPicture ui = BuildUiPicture(world, w, h);
  size_t items = 0;
  if (ui.covered) {
    renderer.BeginUiOnly(fbo, w, h);
  } else {
    const render::RenderScene scene = render::BuildRenderScene(world);
    renderer.MarkPass("scene list");
    renderer.DrawScene(scene, fbo, w, h);
    items = scene.items.size();
  }
  Canvas2D& canvas = renderer.canvas();
  DrawUi(renderer, world, ui);
  const float size = 16;
  const float lineH = canvas.Ascent(size) + canvas.Descent(size);
  // Canvas y grows upwards, so this box is measured down from h: with h 720 and lineH 20 it spans
  // y 688 to 716, with 4 px above and below the text line.
  if (!overlays.frameTime.empty()) {
    const float width = canvas.TextWidth(overlays.frameTime, size);
    canvas.Rect({4, h - lineH - 12, width + 12, lineH + 8}, {0, 0, 0, 0.55f});
    canvas.Text(overlays.frameTime, {10, h - 8 - canvas.Ascent(size)}, size, {1, 1, 1, 1});
  }
  if (overlays.helpHint) {
    const float width = canvas.TextWidth(kHelpHint, size);
    canvas.Rect({4, 4, width + 12, lineH + 8}, {0, 0, 0, 0.45f});
    canvas.Text(kHelpHint, {10, 8 + canvas.Descent(size)}, size, {1, 1, 1, 0.9f});
  }
  if (overlays.items)
    for (const OverlayItem& item : *overlays.items) {
      if (item.text.empty())
        canvas.Rect(item.rect, item.color);
      else
        canvas.Text(item.text, {item.rect.x, item.rect.y}, item.size, item.color);
    }
  if (overlays.help) DrawHelp(canvas, w, h, *overlays.help);
  renderer.FinishFrame();
  return items;
}

}  // namespace bw::render_gl
