#pragma once
// Graphics of the user interface: images, raw images and text labels. They are models: the UI
// system lists them for the renderer (UiSystem::BuildDrawList) and hits them with the pointer.
#include <string>

#include <glm/vec4.hpp>

#include "platform/core/object.h"

namespace bw::ui {

/// What every graphic has: a colour and whether the pointer can hit it.
class Graphic : public Component {
  BW_CLASS(Graphic)
 public:
  /// Linear RGBA, multiplied by the alpha of the canvas groups above.
  glm::vec4 color{1.0f, 1.0f, 1.0f, 1.0f};
  /// The pointer hits this graphic (its colour alpha does not matter: an invisible image with
  /// this flag still takes taps; hide with a canvas group to stop that).
  bool raycastTarget = true;

 protected:
  Graphic() = default;
};

enum class ImageType { Simple = 0, Filled = 1 };
/// Fill methods; origins: Horizontal 0 left, 1 right; Vertical 0 bottom, 1 top; Radial90 0..3
/// bottom-left, top-left, top-right, bottom-right; Radial180 0..3 bottom, left, top, right;
/// Radial360 0..3 bottom, right, top, left.
enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };

/// A sprite drawn in the element's rectangle, whole or filled.
class Image : public Graphic {
  BW_CLASS(Image)
 public:
  /// Sprite asset name; empty draws a plain rectangle of `color`.
  std::string sprite;
  ImageType type = ImageType::Simple;
  FillMethod fillMethod = FillMethod::Radial360;
  int fillOrigin = 0;
  bool fillClockwise = true;

  /// Fraction shown when the type is Filled, in [0, 1] (default 1).
  float fillAmount() const;
  /// Clamped to [0, 1].
  void SetFillAmount(float amount);

 private:
  float fillAmount_ = 1.0f;  // scene files may write any number; reads clamp
};

/// A texture drawn in the element's rectangle through a uv rectangle.
class RawImage : public Graphic {
  BW_CLASS(RawImage)
 public:
  /// Texture asset name.
  std::string texture;
  /// x, y, w, h in texture units (default the whole texture).
  glm::vec4 uvRect{0.0f, 0.0f, 1.0f, 1.0f};
};

/// Where text sits in its rectangle.
enum class TextAlignment {
  UpperLeft = 0,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};

/// A text label. A raycast target by default like every graphic: a label on a button passes
/// its hits up to the button.
class Text : public Graphic {
  BW_CLASS(Text)
 public:
  std::string text;
  /// Font asset name; empty is the game's default font.
  std::string font;
  /// In canvas units (pixels times the canvas scale factor on screen).
  int fontSize = 14;
  TextAlignment alignment = TextAlignment::UpperLeft;
};

}  // namespace bw::ui
