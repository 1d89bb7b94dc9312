#pragma once
// The painting task that closes level 7. While the earlier tasks fill the progress bar the
// placing panel is on screen; at 80 % the bar calls Done(): the placing panel slides away, the
// colour panel slides in and the mission changes to painting. Colour buttons call Painting(k)
// (through PaintButton); the Done button calls Final(), which adds the last item to the bar.
//
// The house walls are painted through per-renderer copies of `mat` made when the script starts,
// so the shared material itself never changes and no other level or later run sees the paint.
#include <vector>

#include "platform/render/render.h"
#include "platform/tween/tween.h"

namespace bw::game {

class ColorManagement : public Component {
  BW_CLASS(ColorManagement)
 public:
  Ref<Object> controls;     ///< the painting level's own control panel, shown at start
  Ref<Object> allControls;  ///< the driving and machine controls, hidden at start
  /// The house walls' material: every renderer of this level using it is painted.
  Ref<render::Material> mat;
  /// The paint choices in button order: Painting(k) shows element k.
  std::vector<Ref<render::Texture>> texutes;
  Ref<Object> panleColor;   ///< the colour panel; slides in to local X 849
  Ref<Object> panlePlacin;  ///< the placing panel; slides out to local X -1097
  Ref<Object> btnDone;      ///< the Done button, shown when the painting starts
  bool once = false;        ///< working: the switch to painting has happened

  void Start() override;

  /// The wall shows element `no` of `texutes`. Any number of calls, in any order, at any time;
  /// an index outside the textures is ignored with a log line.
  void Painting(int no);
  /// Switches from placing to painting; acts on its first call only.
  void Done();
  /// The Done button: one more item on the progress bar, then the button hides.
  void Final();

  /// The wall renderers being painted (per-renderer copies of `mat`), for tests and tools.
  std::vector<render::MeshRenderer*> Surfaces() const;

  static constexpr float kColorPanelX = 849.0f;
  static constexpr float kPlacingPanelX = -1097.0f;
  static constexpr float kSlideSec = 2.0f;

 private:
  /// Gives every renderer of the level that draws with `mat` its own copy; once.
  void PrepareSurfaces();

  std::vector<Ref<render::MeshRenderer>> surfaces_;
  bool prepared_ = false;
  tween::Tween colorSlide_, placingSlide_;
};

}  // namespace bw::game
