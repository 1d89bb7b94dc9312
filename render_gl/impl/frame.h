#pragma once
// One picture of a World: the 3D scene, the UI on top, the overlay. Shared by the window
// and the offscreen screenshots.
#include <epoxy/gl.h>

#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "render_gl/impl/help.h"
#include "render_gl/impl/images.h"
#include "render_gl/impl/renderer.h"
#include "render_gl/window.h"

namespace bw {
class World;
}

namespace bw::render_gl {

/// What the window draws over the game's own picture. Screenshots have none.
struct Overlays {
  std::string frameTime;                    ///< top-left; empty: none
  const std::vector<HelpLine>* help{};      ///< the key help panel; null: none
  bool helpHint = false;                    ///< "F1: keys" in the bottom-left corner
  const std::vector<OverlayItem>* items{};  ///< the caller's (WindowHooks::overlay); null: none
};

/// Draws `world` into framebuffer `fbo` (w × h pixels) with the renderer of the current
/// context, then the overlays. Returns the number of 3D draw items.
size_t DrawWorld(Renderer& renderer, World& world, GLuint fbo, int w, int h, const Overlays& overlays = {});

/// Draws `world` into the window's framebuffer: through the renderer's multisampled offscreen
/// framebuffer when it multisamples (the window itself has none), else straight in.
size_t DrawWorldToWindow(Renderer& renderer, World& world, int w, int h, const Overlays& overlays);
/// Draws `world` into the renderer's multisampled offscreen framebuffer and reads it back
/// (rows bottom-up). False with the reason.
bool DrawWorldToImage(Renderer& renderer, World& world, int w, int h, Image& out, std::string& error);
/// Reads the window's frame as drawn (its back buffer, before the swap), rows bottom-up.
bool ReadWindowFrame(int w, int h, Image& out);
/// Draws `world` offscreen (the window's renderer, else the headless one) and resolves it as a
/// window's swap would, then waits for the GL to finish: one frame of a headless benchmark.
bool DrawOffscreenFrame(World& world, int w, int h, std::string& error);

/// The renderer of the open window, set by RunWindow while its context is current.
void SetWindowRenderer(Renderer* renderer);
Renderer* WindowRenderer();
/// The window's renderer, or else the headless EGL context's (made on first use and made
/// current). Null with the reason when neither can be had.
Renderer* OffscreenRenderer(std::string& error);

/// The UI model's draw list of a world for a picture of w × h pixels.
struct UiPicture {
  std::vector<ui::DrawItem> items;
  glm::vec2 scale{1.0f};  ///< from the UI's screen size to the picture's
  bool covered = false;   ///< an opaque plain image hides the whole picture: no 3D is drawn
  size_t first = 0;       ///< the first item to draw (the cover when covered)
};
UiPicture BuildUiPicture(World& world, int w, int h);
/// Queues the picture's items on the renderer's canvas.
void DrawUi(Renderer& renderer, World& world, const UiPicture& picture);

}  // namespace bw::render_gl
