#pragma once
// A colour button of the painting: its click, bound to the handler "Painting", paints the walls
// with texture `no` of the level's ColorManagement. Scene bindings call parameterless handlers,
// so each colour button carries its own index here.
#include "building/ColorManagement.h"

namespace bw::game {

class PaintButton : public Component {
  BW_CLASS(PaintButton)
 public:
  int no = 0;  ///< index into ColorManagement.texutes, in button order
  /// Optional: the painting manager; the scene's single ColorManagement when not set.
  Ref<ColorManagement> colorManagement;

  /// ColorManagement.Painting(no).
  void Painting();
};

}  // namespace bw::game
