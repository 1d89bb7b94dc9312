/*
 * Forwards a button's handler call, with the index stored on the button, to the painting manager;
 * without one it logs the object's path and paints nothing.
 */
#include "building/PaintButton.h"

#include "platform/core/engine.h"
#include "platform/log/log.h"

namespace bw::game {

void PaintButton::Describe(reflect::ClassBuilder<PaintButton>& c) {
  c.Field("no", &PaintButton::no)
      .Field("colorManagement", &PaintButton::colorManagement)
      .Handler("Painting", &PaintButton::Painting);
}
BW_REGISTER(PaintButton)

void PaintButton::Painting() {
  ColorManagement* painting = colorManagement.Get();
  // The result stays in a local variable, so the next click searches again.
  if (!painting) painting = GetWorld().FindObjectOfType<ColorManagement>();
  if (!painting) {
    log::Line("PaintButton: no ColorManagement for '" + GetObject().Path() + "'; nothing painted");
    return;
  }
  painting->Painting(no);
}

}  // namespace bw::game
