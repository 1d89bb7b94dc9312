// The SDL window: events to input and UI, the frame loop, screenshots, the benchmark and the
// frame-time overlay. The headless variant runs the same loop without a window.
#include "render_gl/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/core/world.h"
#include "platform/input/actions.h"
#include "platform/input/drag_assist.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/settings/keys.h"
#include "platform/settings/settings.h"
#include "platform/ui/ui.h"
#include "render_gl/impl/audio_device.h"
#include "render_gl/impl/frame.h"
#include "render_gl/impl/gamepad.h"
#include "render_gl/impl/help.h"

namespace bw::render_gl {
namespace {

using Clock = std::chrono::steady_clock;

std::optional<input::Key> MapKey(SDL_Keycode k) {
  using input::Key;
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Alpha0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_UP:
      return Key::UpArrow;
    case SDLK_DOWN:
      return Key::DownArrow;
    case SDLK_LEFT:
      return Key::LeftArrow;
    case SDLK_RIGHT:
      return Key::RightArrow;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Return;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_LSHIFT:
      return Key::LeftShift;
    case SDLK_RSHIFT:
      return Key::RightShift;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      return Key::Minus;
    case SDLK_EQUALS:
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
      return Key::Equals;
    default:
      return std::nullopt;
  }
}

// Frames not counted by the benchmark: the first ones compile programs, make textures and,
// headless, the GL context.
constexpr int kBenchmarkWarmup = 3;

// Frame times for the overlay and the benchmark.
struct FrameStats {
  std::vector<double> samples;  // seconds, every frame of the benchmark
  double smoothed = 0;
  double cpuStart = -1, cpuEnd = 0;  // process CPU time over the kept frames, all threads

  static double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
  }
  void Add(double dt, bool keep) {
    smoothed = smoothed == 0 ? dt : smoothed * 0.95 + dt * 0.05;
    if (!keep) return;
    const double cpu = ProcessCpuSeconds();
    if (cpuStart < 0) cpuStart = cpu;  // the first kept frame opens the window
    cpuEnd = cpu;
    samples.push_back(dt);
  }
  std::string Overlay(int drawCalls, size_t items) const {
    char text[160];
    const double ms = smoothed * 1000;
    std::snprintf(text, sizeof text, "%.2f ms  %.0f fps  %d draws  %zu items", ms, ms > 0 ? 1000 / ms : 0.0,
                  drawCalls, items);
    return text;
  }
  void PrintBenchmark(const Renderer* renderer) const {
    if (samples.empty()) return;
    std::vector<double> s = samples;
    std::sort(s.begin(), s.end());
    double sum = 0;
    for (double d : s) sum += d;
    // Nearest-rank 99th percentile: the smallest sample with at least 99 % at or below it.
    const size_t rank = static_cast<size_t>(std::ceil(0.99 * static_cast<double>(s.size())));
    const double p99 = s[std::min(s.size() - 1, rank == 0 ? 0 : rank - 1)];
    char text[160];
    std::snprintf(text, sizeof text, "benchmark: %zu frames, mean %.3f ms, 99th percentile %.3f ms", s.size(),
                  sum / static_cast<double>(s.size()) * 1000, p99 * 1000);
    log::Line(text);
    // CPU of every thread (the game's and the rasteriser's) between the first and the last
    // kept frame, a figure that a busy machine disturbs less than the wall clock.
    const double cpuMs = s.size() > 1 ? (cpuEnd - cpuStart) * 1000 / static_cast<double>(s.size() - 1) : 0;
    if (renderer)
      std::snprintf(text, sizeof text,
                    "benchmark: CPU %.3f ms a frame, render scale %.2f, %d shadow-map redraws, light box "
                    "moved in %d frames",
                    cpuMs, renderer->renderScale(), renderer->shadowRedraws(), renderer->shadowBoxMoves());
    else
      std::snprintf(text, sizeof text, "benchmark: CPU %.3f ms a frame", cpuMs);
    log::Line(text);
    if (renderer && renderer->timingPasses()) log::Line("benchmark: passes " + renderer->PassReport());
  }
};

bool ScreenshotDue(const WindowOptions& o, World& world, bool taken) {
  return !taken && !o.screenshotPath.empty() && o.screenshotAt >= 0 &&
         world.timeDouble() >= o.screenshotAt - 1e-9;
}

// ---- headless ------------------------------------------------------------------------------

int RunHeadless(World& world, const WindowOptions& o, const FrameFunction& frame) {
  FrameStats stats;
  bool shot = false;
  int frames = 0;
  const double dt = 1.0 / 60.0;
  if (auto* in = world.FindService<input::InputService>()) in->SetFrameDelta(dt);
  while (true) {
    const auto start = Clock::now();
    if (!frame(dt)) break;
    if (ScreenshotDue(o, world, shot)) {
      shot = true;
      if (RenderOffscreenPng(world, o.width, o.height, o.screenshotPath))
        log::Line("screenshot written: " + o.screenshotPath);
      if (o.quitAfterScreenshot) break;
    }
    if (o.benchmarkFrames > 0 && world.timeDouble() >= o.benchmarkFrom - 1e-9) {
      // A picture per frame, as a window would draw, finished before the clock stops, so the
      // numbers include rendering.
      std::string error;
      if (!DrawOffscreenFrame(world, o.width, o.height, error)) {
        log::Line("benchmark: " + error);
        return 1;
      }
      const double frameSeconds = std::chrono::duration<double>(Clock::now() - start).count();
      stats.Add(frameSeconds, frames >= kBenchmarkWarmup);
      Renderer* renderer = OffscreenRenderer(error);
      if (renderer && frames + 1 == kBenchmarkWarmup) renderer->ResetPassTimes();
      if (renderer) renderer->NoteFrameTime(frameSeconds);
      if (++frames >= o.benchmarkFrames + kBenchmarkWarmup) {
        stats.PrintBenchmark(renderer);
        break;
      }
    }
  }
  return 0;
}

// ---- window --------------------------------------------------------------------------------

class Window {
 public:
  Window(World& world, const WindowOptions& o)
      : world_(&world), o_(o), overlay_(o.showFrameTime), help_(o.showHelp), helpLines_(HelpLines()) {}
  ~Window() {
    audio_.reset();
    pads_.reset();
    if (renderer_) {
      SDL_GL_MakeCurrent(window_, context_);
      SetWindowRenderer(nullptr);
      renderer_.reset();
    }
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (sdl_) SDL_Quit();
  }

  bool Open() {
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | (o_.audio ? SDL_INIT_AUDIO : 0)) != 0) {
      // Audio may be missing while video works: try once more without it.
      if (!o_.audio || SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log::Line(std::string("window: cannot start SDL: ") + SDL_GetError() +
                  " (no display? use --headless, or run under xvfb-run)");
        return false;
      }
      log::Line("audio: no audio device, the game runs silent");
      o_.audio = false;
    }
    sdl_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // No depth or stencil in the window: the 3D picture has its own (see Renderer::DrawScene).
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                         (o_.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // No multisampled window: the renderer multisamples in its own framebuffer when the GL
    // is a GPU, and draws straight into the window on a software rasteriser.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    window_ = SDL_CreateWindow(o_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o_.width,
                               o_.height, flags);
    if (window_) context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
      log::Line(std::string("window: cannot create an OpenGL 3.3 core window: ") + SDL_GetError());
      return false;
    }
    SDL_GL_MakeCurrent(window_, context_);
    // Benchmarks measure the frame's own cost, not the display's refresh.
    SDL_GL_SetSwapInterval(o_.vsync && o_.benchmarkFrames == 0 ? 1 : 0);
    renderer_ = std::make_unique<Renderer>();
    std::string error;
    if (!renderer_->Init(error)) {
      log::Line("render: " + error);
      renderer_.reset();
      return false;
    }
    SetWindowRenderer(renderer_.get());
    if (o_.audio) audio_ = std::make_unique<AudioDevice>(*world_);
    pads_ = std::make_unique<Gamepads>();
    if (!pads_->Open(o_.padMappingFile)) pads_.reset();
    UpdateSizes();
    appliedW_ = o_.width;
    appliedH_ = o_.height;
    return true;
  }

  int Run(const FrameFunction& frame) {
    auto last = Clock::now();
    bool first = true, shot = false;
    int benchFrames = 0;
    SyncWorld();
    struct Unlisten {
      Window* window;
      ~Unlisten() { window->ListenForHelp(false); }
    } unlisten{this};
    bool measured = false;  // the frame before this one counts for the benchmark
    while (true) {
      SyncWorld();
      if (!PumpEvents()) break;
      ApplySettings();
      const auto now = Clock::now();
      const double dt = first ? 0.0 : std::chrono::duration<double>(now - last).count();
      last = now;
      // dt is the whole of the previous frame: events, step, drawing and the swap.
      if (!first) {
        stats_.Add(dt, measured);
        renderer_->NoteFrameTime(dt);
      }
      if (o_.benchmarkFrames > 0 && stats_.samples.size() >= static_cast<size_t>(o_.benchmarkFrames)) {
        stats_.PrintBenchmark(renderer_.get());
        break;
      }
      const bool benchmarking = o_.benchmarkFrames > 0 && W().timeDouble() >= o_.benchmarkFrom - 1e-9;
      measured = benchmarking && benchFrames++ >= kBenchmarkWarmup;
      if (benchmarking && benchFrames == kBenchmarkWarmup + 1) renderer_->ResetPassTimes();
      first = false;
      if (auto* in = W().FindService<input::InputService>()) in->SetFrameDelta(dt);
      // A replay lays its UI out as it was recorded, whatever the window's size.
      if (auto* ui = W().FindService<ui::UiSystem>(); ui && !Captured()) ui->SetScreenSize(pixelW_, pixelH_);
      if (!frame(dt)) break;
      SyncWorld();  // the frame may have replaced it
      if (audio_) audio_->Update();
      if (helpPresses_ % 2 == 1) help_ = !help_;
      if (helpPresses_ > 0) helpSeen_ = true;
      helpPresses_ = 0;

      const bool screenshot = ScreenshotDue(o_, W(), shot);
      Overlays overlays;
      if (overlay_) overlays.frameTime = stats_.Overlay(renderer_->lastDrawCalls(), lastItems_);
      if (help_) {
        // Only the controls on screen now: the machine in use, and the UI keys.
        HelpFilter shown{[](std::string_view axis) { return input::AxisOnScreen(axis); },
                         [this](std::string_view name) {
                           Object* button = W().Find(name);
                           return button && button->activeInHierarchy();
                         },
                         [this](std::string_view group) {
                           auto* drags = W().FindService<input::DragAssist>();
                           return group == input::kDragGroup && drags && drags->TaskOn();
                         }};
        helpLines_ = HelpLines(&shown);
        overlays.help = &helpLines_;
      }
      overlays.helpHint = !helpSeen_ && !help_ && !Captured();
      if (o_.hooks.overlay) {
        items_.clear();
        const Canvas2D& canvas = renderer_->canvas();
        o_.hooks.overlay(
            pixelW_, pixelH_,
            [&canvas](std::string_view text, float size) { return canvas.TextWidth(text, size); }, items_);
        overlays.items = &items_;
      }
      lastItems_ = DrawWorldToWindow(*renderer_, W(), pixelW_, pixelH_, overlays);
      if (screenshot) {
        shot = true;
        Image image;
        std::string error;
        // BEACHWORKS_SHOT_AS_FRAME=1: the frame as the player sees it (the frame-time settings),
        // for comparing what the software path draws; else a still at the full settings.
        const char* asFrame = std::getenv("BEACHWORKS_SHOT_AS_FRAME");
        const bool drawn = asFrame && *asFrame && std::string_view(asFrame) != "0"
                               ? ReadWindowFrame(pixelW_, pixelH_, image)
                               : DrawWorldToImage(*renderer_, W(), pixelW_, pixelH_, image, error);
        if (drawn && WritePng(o_.screenshotPath, image, error))
          log::Line("screenshot written: " + o_.screenshotPath);
        else
          log::Line("screenshot " + o_.screenshotPath + ": " + error);
      }
      SDL_GL_SwapWindow(window_);
      renderer_->MarkPass("swap");
      if (screenshot && o_.quitAfterScreenshot) break;
    }
    return 0;
  }

 private:
  // The player's settings, applied when they change: the Settings screen changes them live.
  void ApplySettings() {
    const settings::Store& s = settings::Current();
    if (s.Revision() == appliedRevision_) return;
    appliedRevision_ = s.Revision();
    // Benchmarks measure the frame's own cost, not the display's refresh.
    SDL_GL_SetSwapInterval(s.GetBool(settings::kVsync) && o_.benchmarkFrames == 0 ? 1 : 0);
    const bool full = s.GetBool(settings::kFullscreen);
    if (full != static_cast<bool>(SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP))
      SDL_SetWindowFullscreen(window_, full ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Only a changed size moves the window: a size the player dragged it to stays otherwise.
    const int w = s.GetInt(settings::kWindowWidth), h = s.GetInt(settings::kWindowHeight);
    if (!full && (w != appliedW_ || h != appliedH_)) SDL_SetWindowSize(window_, w, h);
    appliedW_ = w;
    appliedH_ = h;
    UpdateSizes();
    renderer_->FixRenderScale(static_cast<float>(s.GetNumber(settings::kRenderScale)));
    std::string error;
    if (!renderer_->SetQuality(s.GetString(settings::kShadows), s.GetString(settings::kAntiAliasing), error))
      log::Line("render: " + error);
    muteUnfocused_ = s.GetBool(settings::kMuteUnfocused);
    keysByPosition_ = s.GetString(settings::kKeysBy) == "position";
    UpdateMute();
  }
  void UpdateMute() {
    if (audio_) audio_->SetMuted(muteUnfocused_ && !focused_);
  }
  // By position, the letter and digit keys are named by their place on a US keyboard (the
  // scancode), so W A S D stay together on any layout; otherwise by what the key prints.
  SDL_Keycode KeyCode(const SDL_Keysym& k) const {
    if (!keysByPosition_) return k.sym;
    if (k.scancode >= SDL_SCANCODE_A && k.scancode <= SDL_SCANCODE_Z)
      return 'a' + (k.scancode - SDL_SCANCODE_A);
    if (k.scancode >= SDL_SCANCODE_1 && k.scancode <= SDL_SCANCODE_9)
      return '1' + (k.scancode - SDL_SCANCODE_1);
    if (k.scancode == SDL_SCANCODE_0) return '0';
    return k.sym;
  }

  void UpdateSizes() {
    SDL_GetWindowSize(window_, &pointW_, &pointH_);
    SDL_GL_GetDrawableSize(window_, &pixelW_, &pixelH_);
    pixelW_ = std::max(pixelW_, 1);
    pixelH_ = std::max(pixelH_, 1);
  }

  // Window points (origin top-left) to drawable pixels (origin bottom-left).
  glm::vec2 ToPixels(float x, float y) const {
    const float sx = static_cast<float>(pixelW_) / static_cast<float>(std::max(pointW_, 1));
    const float sy = static_cast<float>(pixelH_) / static_cast<float>(std::max(pointH_, 1));
    return {x * sx, static_cast<float>(pixelH_) - y * sy};
  }

  ui::UiSystem* Ui() { return W().FindService<ui::UiSystem>(); }
  World& W() { return *world_; }
  bool Captured() const { return o_.hooks.captured && o_.hooks.captured(); }
  void Send(const WindowEvent& e) {
    if (o_.hooks.onEvent) o_.hooks.onEvent(e);
  }

  // The world the hooks name now: a new one gets the audio device and the help key's listener.
  void SyncWorld() {
    if (!o_.hooks.world) {
      if (helpListener_ < 0) ListenForHelp(true);
      return;
    }
    const WindowHooks::Current now = o_.hooks.world();
    if (now.world && now.generation != generation_) {
      helpListener_ = -1;  // the old world's service went with it
      world_ = now.world;
      generation_ = now.generation;
      if (audio_) audio_->SetWorld(*world_);
    }
    if (helpListener_ < 0) ListenForHelp(true);
    // The game's pads come back when the caller lets go of the devices: reopened, SDL reports
    // every pad attached.
    const bool captured = Captured();
    if (wasCaptured_ && !captured && o_.hooks.captured) {
      pads_ = std::make_unique<Gamepads>();
      if (!pads_->Open(o_.padMappingFile)) pads_.reset();
    }
    wasCaptured_ = captured;
  }
  // The help key is read on every game frame: a picture behind the clock runs several, and
  // a press latched in any of them would be missed by a look after the last one.
  void ListenForHelp(bool on) {
    input::InputService* input = W().FindService<input::InputService>();
    if (!input) return;
    if (!on) {
      if (helpListener_ >= 0) input->RemoveLatchListener(helpListener_);
      helpListener_ = -1;
      return;
    }
    helpListener_ = input->AddLatchListener([this] {
      if (input::ActionWentDown("ui.help")) ++helpPresses_;
    });
  }

  void ReleaseEverything() {
    for (input::Key k : held_) input::ReleaseKey(k);
    held_.clear();
    if (pads_) pads_->ReleaseAll();
    if (mouseDown_) {
      input::PointerUp(0, mouse_);
      if (auto* ui = Ui()) ui->PointerUp(ui::kMousePointer, mouse_);
      mouseDown_ = false;
    }
    for (auto& [finger, pointer] : fingers_) {
      input::PointerCancel(pointer);
      if (auto* ui = Ui()) ui->PointerUp(pointer, {0, 0});
    }
    fingers_.clear();
  }

  int FingerPointer(SDL_FingerID id) {
    auto it = fingers_.find(id);
    if (it != fingers_.end()) return it->second;
    // Touch pointers start at 1: pointer 0 is the mouse's stand-in touch.
    int p = 1;
    for (bool taken = true; taken; ++p) {
      taken = false;
      for (auto& [f, q] : fingers_) taken = taken || q == p;
      if (!taken) break;
    }
    fingers_[id] = p;
    return p;
  }

  bool PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      switch (e.type) {
        case SDL_QUIT:
          return false;
        case SDL_WINDOWEVENT:
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) ReleaseEverything();
          if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
              e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            focused_ = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            UpdateMute();
          }
          if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
            UpdateSizes();
          break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
          const bool down = e.type == SDL_KEYDOWN;
          const SDL_Keycode sym = e.key.keysym.sym;
          if (Captured() && sym != SDLK_F11 && sym != SDLK_F3) {
            if (down) {
              WindowEvent w;
              w.key = SDL_GetKeyName(sym);
              w.shift = (e.key.keysym.mod & KMOD_SHIFT) != 0;
              Send(w);
            }
            break;
          }
          if (down && !e.key.repeat && e.key.keysym.sym == SDLK_F11) {
            // The player's choice, kept like one made on the Settings screen.
            const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
            settings::Current().Set(settings::kFullscreen, !full);
            break;
          }
          if (down && !e.key.repeat && e.key.keysym.sym == SDLK_F3) {
            overlay_ = !overlay_;
            break;
          }
          if (e.key.repeat) break;
          if (auto k = MapKey(KeyCode(e.key.keysym))) {
            if (down) {
              input::PressKey(*k);
              held_.insert(*k);
            } else {
              input::ReleaseKey(*k);
              held_.erase(*k);
            }
          }
          break;
        }
        case SDL_MOUSEWHEEL: {
          if (e.wheel.which == SDL_TOUCH_MOUSEID) break;
          const float notches = static_cast<float>(e.wheel.y);
          if (Captured()) {
            WindowEvent w;
            w.kind = WindowEvent::Kind::Wheel;
            w.notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches;
            Send(w);
            break;
          }
          input::ScrollMouse(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches);
          break;
        }
        case SDL_MOUSEMOTION: {
          if (e.motion.which == SDL_TOUCH_MOUSEID) break;  // the finger events carry touches
          mouse_ = ToPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
          if (Captured()) {
            WindowEvent w;
            w.kind = WindowEvent::Kind::MouseMove;
            w.px = mouse_;
            Send(w);
            break;
          }
          if (mouseDown_)
            input::PointerMove(0, mouse_);
          else
            input::SetMousePosition(mouse_);
          if (auto* ui = Ui()) ui->PointerMove(ui::kMousePointer, mouse_);
          break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
          if (e.button.which == SDL_TOUCH_MOUSEID) break;
          mouse_ = ToPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
          const bool down = e.type == SDL_MOUSEBUTTONDOWN;
          if (Captured()) {
            WindowEvent w;
            w.kind = down ? WindowEvent::Kind::MouseDown : WindowEvent::Kind::MouseUp;
            w.px = mouse_;
            w.button = e.button.button == SDL_BUTTON_LEFT ? 0 : e.button.button == SDL_BUTTON_RIGHT ? 1 : 2;
            Send(w);
            break;
          }
          if (e.button.button == SDL_BUTTON_LEFT) {
            // The left button is also touch 0, so drag-by-touch scripts work with a mouse.
            if (down && !mouseDown_) {
              input::PointerDown(0, mouse_);
              if (auto* ui = Ui()) ui->PointerDown(ui::kMousePointer, mouse_);
            } else if (!down && mouseDown_) {
              input::PointerUp(0, mouse_);
              if (auto* ui = Ui()) ui->PointerUp(ui::kMousePointer, mouse_);
            }
            mouseDown_ = down;
          } else {
            const int b = e.button.button == SDL_BUTTON_RIGHT    ? 1
                          : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                 : -1;
            if (b > 0) input::SetMouseButton(b, down);
          }
          break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
          if (Captured()) break;
          const glm::vec2 px{e.tfinger.x * static_cast<float>(pixelW_),
                             (1 - e.tfinger.y) * static_cast<float>(pixelH_)};
          const int p = FingerPointer(e.tfinger.fingerId);
          auto* ui = Ui();
          if (e.type == SDL_FINGERDOWN) {
            input::PointerDown(p, px);
            if (ui) ui->PointerDown(p, px);
          } else if (e.type == SDL_FINGERMOTION) {
            input::PointerMove(p, px);
            if (ui) ui->PointerMove(p, px);
          } else {
            input::PointerUp(p, px);
            if (ui) ui->PointerUp(p, px);
            fingers_.erase(e.tfinger.fingerId);
          }
          break;
        }
        default:
          if (pads_ && !Captured()) pads_->Handle(e);
          break;
      }
    }
    return true;
  }

  World* world_;
  uint64_t generation_ = 0;
  int helpListener_ = -1, helpPresses_ = 0;
  bool wasCaptured_ = false;
  std::vector<OverlayItem> items_;
  WindowOptions o_;
  bool sdl_ = false;
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<AudioDevice> audio_;
  int pointW_ = 1, pointH_ = 1, pixelW_ = 1, pixelH_ = 1;
  bool overlay_ = false;
  bool help_ = false, helpSeen_ = false;
  uint64_t appliedRevision_ = 0;
  int appliedW_ = 0, appliedH_ = 0;
  bool focused_ = true, muteUnfocused_ = true, keysByPosition_ = false;
  std::vector<HelpLine> helpLines_;
  std::unique_ptr<Gamepads> pads_;
  FrameStats stats_;
  size_t lastItems_ = 0;
  std::set<input::Key> held_;
  bool mouseDown_ = false;
  glm::vec2 mouse_{0.0f};
  std::map<SDL_FingerID, int> fingers_;
};

}  // namespace

int RunWindow(World& world, const WindowOptions& options, FrameFunction frame) {
  if (options.headless) return RunHeadless(world, options, frame);
  Window window(world, options);
  if (!window.Open()) return 1;
  return window.Run(frame);
}

void ShowError(const std::string& title, const std::string& text) {
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), SDL_GL_GetCurrentWindow());
}

int RunWindow(World& world, const WindowOptions& options, std::function<bool()> frame) {
  return RunWindow(world, options, FrameFunction([f = std::move(frame)](double) { return f(); }));
}

}  // namespace bw::render_gl
