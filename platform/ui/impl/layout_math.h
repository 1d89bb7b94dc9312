#pragma once
// Rectangle arithmetic shared by the layout pass and the per-element queries.
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

#include "platform/ui/layout.h"

namespace bw::ui::detail {

/// A parent's rectangle as its children see it: size in canvas units and pivot.
struct Frame {
  glm::vec2 size{0.0f};
  glm::vec2 pivot{0.5f};
};

/// Where a child sits in its parent's frame.
struct Placement {
  glm::vec2 size{0.0f};       // own size in canvas units
  glm::vec2 pivot{0.5f};      // own pivot
  glm::vec2 reference{0.0f};  // anchor reference point, relative to the parent's pivot
};

/// A child with no RectLayout fills its parent, pivot in the middle.
Placement Place(const Frame& parent, const RectLayout* layout);

/// The root canvas above `object` (itself included): the topmost ancestor holding a Canvas.
Object* RootCanvasObject(const Object& object);

/// The frame of `object` for a screen of `screen` pixels; nullopt under no canvas.
std::optional<Frame> FrameOf(const Object& object, glm::vec2 screen);

}  // namespace bw::ui::detail
