#pragma once
// Screens the game builds in code (the settings, the controls, the scene error screen): anchored
// rectangles, labels and text buttons, on the canvas design's units.
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "platform/core/object.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"

namespace bw::game {

/// A rectangle of `size` whose centre sits `at` from its parent's centre.
ui::RectLayout& PlaceCentred(Object& o, glm::vec2 at, glm::vec2 size);
/// A rectangle covering its parent.
ui::RectLayout& PlaceFilling(Object& o);

/// A child text that takes no clicks (white unless the caller colours it).
ui::Text& AddLabel(Object& parent, const std::string& name, std::string text, int fontSize, glm::vec2 at,
                   glm::vec2 box, ui::TextAlignment alignment = ui::TextAlignment::MiddleLeft);

/// A child button: a coloured box with its text centred on it, calling `onClick`.
ui::Button& AddTextButton(Object& parent, const std::string& name, const std::string& text, int fontSize,
                          glm::vec2 at, glm::vec2 box, glm::vec4 colour, std::function<void()> onClick);

}  // namespace bw::game
