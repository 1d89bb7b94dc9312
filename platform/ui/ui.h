#pragma once
// The user interface: canvases, layout, graphics, controls, pointer events, and the World service
// that lays them out, hits them with pointers and lists them for the renderer.
//
//   auto& ui = world.Service<bw::ui::UiSystem>();
//   ui.SetScreenSize(1920, 1080);
//   ui.Click(*world.Find("Canvas/Pause/Resume"));     // press and release at its centre
//   for (const bw::ui::DrawItem& item : ui.BuildDrawList()) ...   // the renderer's job
//
// Pointer input is queued and applied in the UI events phase of the frame (before updates).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "platform/core/world.h"
#include "platform/ui/events.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"

namespace bw::ui {

/// Pointer id of the mouse: it hovers while up. Every other id is a touch, which enters at
/// press and exits at release.
inline constexpr int kMousePointer = -1;
/// A pointer must move more than this many pixels from its press before a drag begins.
inline constexpr float kDragThresholdPx = 10.0f;

/// One graphic to draw, in drawing order. Valid for the frame it was built in.
struct DrawItem {
  enum class Kind { Image, RawImage, Text };
  Kind kind = Kind::Image;
  Ref<Object> object;
  glm::vec4 rect{0.0f};   ///< x, y, w, h in screen pixels, origin bottom-left
  glm::vec4 color{1.0f};  ///< the graphic's colour, alpha times the canvas groups' alpha
  int sortingOrder = 0;   ///< of the canvas it is drawn with
  // Image
  std::string sprite;
  ImageType imageType = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;
  float fillAmount = 1.0f;  ///< clamped to [0, 1]
  // RawImage
  std::string texture;
  glm::vec4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};
  // Text
  std::string text;
  std::string font;
  float fontPx = 14.0f;  ///< font size times the canvas scale factor
  TextAlignment alignment = TextAlignment::UpperLeft;
};

/// The part of `rect` a horizontally or vertically filled image shows (the whole rect otherwise).
glm::vec4 LinearFillRect(const DrawItem& item);

/// The look of a held control: its colour brightened towards white.
glm::vec4 PressedColor(glm::vec4 color);

/// Of `points`, the nearest from `from` in direction `dir` (a unit vector, screen pixels): one
/// straight ahead before one off to the side; nothing when none lies that way. The focus moves
/// so, and so does a drag by keys.
std::optional<size_t> NearestThatWay(glm::vec2 from, glm::vec2 dir, const std::vector<glm::vec2>& points);
/// Where a focus move goes: to the nearest button that way, or along the reading order.
enum class FocusMove { Up, Down, Left, Right, Next, Previous };

/// The UI of one World. Create it with world.Service<UiSystem>() (a Canvas does on awake).
class UiSystem {
 public:
  explicit UiSystem(World& world);
  ~UiSystem();
  UiSystem(const UiSystem&) = delete;
  UiSystem& operator=(const UiSystem&) = delete;

  /// Screen size in pixels (default 1280 x 720).
  void SetScreenSize(int width, int height);
  glm::vec2 ScreenSize() const;

  // ---- pointer input, queued and applied in the UI events phase ---------------------------
  /// What reaches the UI from outside its own frame: queued pointer input (Click and Press
  /// queue theirs here too) and screen size changes. A recorder listens to replay it exactly.
  enum class Queued : uint8_t { Down, Move, Up, Release, Screen };
  using InputTap = std::function<void(Queued, int pointer, glm::vec2 px)>;
  /// Empty: nobody listens.
  void SetInputTap(InputTap tap);
  void PointerDown(int pointer, glm::vec2 px);
  void PointerMove(int pointer, glm::vec2 px);
  void PointerUp(int pointer, glm::vec2 px);
  /// Queues a press and release at the centre of `element` when a click there would reach it
  /// (the top hit at the centre lies in its subtree and its click handler is the element or an
  /// ancestor, the press is not taken by another object, a button there is interactable).
  /// Otherwise false and one log line saying why. The click itself happens in this frame's UI
  /// events phase, or the next frame's when called after it.
  bool Click(Object& element);
  /// Queues a press at the centre of `element` on `pointer` under the same conditions as Click,
  /// except that the element need not be a click handler (a hold button takes presses). Release
  /// it with PointerUp, or Release.
  bool Press(Object& element, int pointer = 0);
  /// Queues a release of `pointer` where it is.
  void Release(int pointer = 0);
  /// True while `pointer` is pressed (as applied by the last UI events phase).
  bool IsPressed(int pointer) const;

  // ---- keyboard and pad focus --------------------------------------------------------------
  // The focus moves among the buttons a click would reach now (active, interactable, with a
  // binding or listener, not covered at their centre), so it never lands behind a panel.

  /// Those buttons, in reading order: top to bottom, then left to right within a row.
  std::vector<Button*> FocusableButtons();
  /// Moves the focus (the first move shows it, on the default button or the first one). False
  /// when no button can take it.
  bool MoveFocus(FocusMove move);
  /// Clicks the focused button, or the default one when nothing reachable has the focus, or
  /// else the only reachable button not marked cancel. False when there is none of these.
  bool SubmitFocus();
  /// Clicks the topmost reachable button marked `isCancel`. False when there is none.
  bool Cancel();
  /// A reachable button marked `isDefault` is on screen: a panel is waiting for the player.
  bool HasModalFocus();
  /// The focused button's object while it can still take the focus; null otherwise.
  Object* Focused();
  /// The focus frame is drawn (after a focus move, until the mouse moves).
  bool FocusVisible() const;
  /// Frames drawn as the focus frame is, round these screen rectangles (x, y, w, h), until set
  /// again: the item and the place of a drag worked by keys.
  void SetMarkers(std::vector<glm::vec4> rects);

  // ---- queries ------------------------------------------------------------------------------
  /// x, y, w, h in screen pixels of any object under a canvas, inactive ones included; zero for
  /// objects under no canvas.
  glm::vec4 ScreenRect(const Object& object);
  /// Size in canvas units of an object's rectangle (the screen's for objects under no canvas).
  glm::vec2 RectSize(const Object& object);
  /// Pixels per canvas unit for an object (1 under no canvas).
  float ScaleFactor(const Object& object);
  /// Objects of the graphics hit at `px`, topmost first.
  std::vector<Object*> RaycastAll(glm::vec2 px);
  /// Every graphic to draw, in drawing order (canvas sort order, then hierarchy order).
  std::vector<DrawItem> BuildDrawList();

  /// Lays out every canvas now (also done before pointer input, after a scene switch and by
  /// every query): root canvases placed on the screen, local positions kept in step.
  void Layout();

 private:
  struct State;  // nodes, hits, pointer states and the input queue (impl/ui_system.cpp)
  void AppendFocusFrame(std::vector<DrawItem>& out);
  std::unique_ptr<State> s_;
};

}  // namespace bw::ui
