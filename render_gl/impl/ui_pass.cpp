// The UI model's draw list, drawn on top of the 3D scene.
#include "platform/core/world.h"
#include "render_gl/impl/frame.h"

namespace bw::render_gl {

void DrawUi(Canvas2D&, World&, int, int) {
  // TODO: draw bw::ui::UiSystem::BuildDrawList() once the UI model lands.
}

}  // namespace bw::render_gl
