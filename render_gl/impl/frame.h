#pragma once
// One picture of a World: the 3D scene, the UI on top, the overlay. Shared by the window
// and the offscreen screenshots.
#include <epoxy/gl.h>

#include <string>

#include "render_gl/impl/images.h"
#include "render_gl/impl/renderer.h"

namespace bw {
class World;
}

namespace bw::render_gl {

/// Draws `world` into framebuffer `fbo` (w × h pixels) with the renderer of the current
/// context. `overlay` is the frame-time text drawn top-left (empty: none).
void DrawWorld(Renderer& renderer, World& world, GLuint fbo, int w, int h, const std::string& overlay);

/// Draws `world` into a multisampled offscreen framebuffer in the current context and reads
/// it back (rows bottom-up). False with the reason.
bool DrawWorldToImage(Renderer& renderer, World& world, int w, int h, Image& out, std::string& error);

/// The renderer of the open window, set by RunWindow while its context is current.
void SetWindowRenderer(Renderer* renderer);
Renderer* WindowRenderer();

/// Draws the UI model's draw list of `world` (when the UI service exists) on the canvas.
void DrawUi(Canvas2D& canvas, World& world, int w, int h);

}  // namespace bw::render_gl
