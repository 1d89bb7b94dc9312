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
#include <functional>
#include <string>
#include <vector>

#include "platform/input/input.h"

namespace bw {
class World;
}

namespace bw::render_gl {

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
