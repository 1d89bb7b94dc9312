#pragma once
// The game's window, OpenGL renderer, audio device and screenshots. Used only by the app.
//
//   bw::render_gl::WindowOptions options{.width = 1280, .height = 720};
//   return bw::render_gl::RunWindow(world, options, [&](double realDelta) {
//     world.Step(realDelta);
//     return !quitRequested;
//   });
//
// Everything here runs on the main thread. Rendering reads the World through the render
// model (platform/render) and the UI model's draw list; it never changes the World.
//
// The functions below live in the window module (beachworks-gl.so, with SDL, GL and audio),
// which the game opens on the first call of any of them: a headless run without pictures never
// loads those libraries. A new function here needs its entry in impl/module.h, impl/module.cpp
// and loader.cpp (the executable's side).
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "platform/input/input.h"

namespace bw {
class World;
}

namespace bw::render_gl {

/// A flat picture the caller draws over the game (a replay viewer's controls): rectangles and
/// one-line texts in drawable pixels, origin bottom-left, drawn in order (later on top).
struct OverlayItem {
  glm::vec4 rect{0.0f};  ///< a rectangle: x, y, w, h; a text: its baseline starts at x, y
  glm::vec4 color{1.0f};
  std::string text;  ///< empty: a rectangle
  float size = 16;   ///< a text's size, px
};
/// Width in pixels of one line of text at a size (px), as the overlay draws it.
using TextWidth = std::function<float(std::string_view text, float size)>;

/// The window's devices as the caller gets them while it takes them from the game.
struct WindowEvent {
  enum class Kind : uint8_t { KeyDown, MouseMove, MouseDown, MouseUp, Wheel };
  Kind kind = Kind::KeyDown;
  std::string key;     ///< KeyDown: SDL's name of the key ("Space", "Left", ".", "Home", "1")
  bool shift = false;  ///< KeyDown: a shift key is held
  glm::vec2 px{0.0f};  ///< the mouse: drawable pixels, origin bottom-left
  int button = 0;      ///< MouseDown, MouseUp: 0 left, 1 right, 2 middle
  float notches = 0;   ///< Wheel: positive away from the player
};

/// A caller that replaces the world between frames and takes the devices for itself (the
/// replay viewer). Every member may be empty.
struct WindowHooks {
  /// The world to draw and to feed from now on, and a number that changes whenever it is
  /// another world (asked before every frame).
  struct Current {
    World* world = nullptr;
    uint64_t generation = 0;
  };
  std::function<Current()> world;
  /// While true, keys (but F3 and F11), the mouse and the wheel go to `onEvent` and nothing of
  /// the window's devices reaches the game; pads are not read; the UI's screen size is left as
  /// the world has it.
  std::function<bool()> captured;
  std::function<void(const WindowEvent&)> onEvent;
  /// Asked every frame for the items to draw over the game, at the drawable's size.
  std::function<void(int w, int h, const TextWidth& width, std::vector<OverlayItem>& items)> overlay;
};

struct WindowOptions {
  int width = 1280;  ///< window size in screen points (headless: image pixels)
  int height = 720;
  bool fullscreen = false;  ///< start full-screen (desktop resolution); F11 toggles
  /// No window: frames run back to back at exactly 1/60 s each, drawn into an offscreen
  /// EGL context only when a screenshot or the benchmark needs a picture.
  bool headless = false;
  std::string title = "Beachworks";
  /// Write one PNG of the frame whose game time first reaches screenshotAt (seconds).
  /// Empty path or a negative time: no screenshot.
  std::string screenshotPath;
  double screenshotAt = -1;
  /// End the run after the screenshot is written.
  bool quitAfterScreenshot = false;
  /// Render this many frames, then print the mean and 99th-percentile frame time and end.
  /// 0: no benchmark.
  int benchmarkFrames = 0;
  /// Game time (s) from which the benchmark's warm-up and measured frames run; headless, the
  /// frames before it are stepped without drawing.
  double benchmarkFrom = 0;
  bool vsync = true;
  bool audio = true;           ///< open the audio device (window mode only)
  bool showFrameTime = false;  ///< the F3 overlay, shown from the start
  bool showHelp = false;       ///< the F1 key help, shown from the start
  /// Pad mappings in SDL's gamecontrollerdb.txt format, added to SDL's own (if the file exists).
  std::string padMappingFile;
  WindowHooks hooks;
};

/// Steps the world once per call with the measured real frame time (headless: 1/60 s).
/// Return false to end the run.
using FrameFunction = std::function<bool(double realDeltaSec)>;

/// Opens the window (or the headless context) and runs frames until `frame` returns false,
/// the window is closed, or the screenshot / benchmark ends it. Returns the process exit
/// code: 0, or 1 when no window or GL context could be made (with a log line saying why).
/// Keys: F11 full-screen and F3 frame-time overlay are the window's; every other key and the pads
/// go to the game (bw::input); the help action (F1, the pad's Back) shows the key help.
int RunWindow(World& world, const WindowOptions& options, FrameFunction frame);
/// Same, for a frame function that measures time itself.
int RunWindow(World& world, const WindowOptions& options, std::function<bool()> frame);

/// A message box on the desktop (over the window when one is open) until the player closes it;
/// nothing without a display.
void ShowError(const std::string& title, const std::string& text);

/// Draws the world's current state (3D and UI) at w × h pixels and writes it as a PNG, right
/// side up. Uses the window's GL context when a window is open, else an EGL surfaceless
/// context on Mesa (no display needed). False with a log line on failure.
bool RenderOffscreenPng(World& world, int w, int h, const std::string& path);

/// Fills `world` with a small test scene: a camera, a sun, sand, a sea, coloured boxes and a
/// few other primitives. For checking the renderer ("beachworks" can call it for a demo).
void BuildDemoScene(World& world);
/// BuildDemoScene in a fresh World, two frames stepped, drawn with RenderOffscreenPng.
bool RenderDemoPng(const std::string& path, int w = 1280, int h = 720);

}  // namespace bw::render_gl
