/*
 * Creates and places UI objects, handing back the component added so that the caller can adjust it
 * further. The button helper uses the label helper for its text, and both position their object
 * with PlaceCentred.
 */
#include "flow/screen_building.h"

#include "platform/core/world.h"

namespace bw::game {

ui::RectLayout& PlaceCentred(Object& o, glm::vec2 at, glm::vec2 size) {
  auto& r = o.AddComponent<ui::RectLayout>();
  // With both anchors on one point nothing stretches with the parent, so sizeDelta is the whole
  // size.
  r.anchorMin = r.anchorMax = glm::vec2(0.5f);
  r.anchoredPosition = at;
  r.sizeDelta = size;
  return r;
}

ui::RectLayout& PlaceFilling(Object& o) {
  auto& r = o.AddComponent<ui::RectLayout>();
  r.anchorMin = glm::vec2(0.0f);
  r.anchorMax = glm::vec2(1.0f);
  // With the anchors on opposite corners, zero here means no offset and no margin.
  r.anchoredPosition = r.sizeDelta = glm::vec2(0.0f);
  return r;
}

ui::Text& AddLabel(Object& parent, const std::string& name, std::string text, int fontSize, glm::vec2 at,
                   glm::vec2 box, ui::TextAlignment alignment) {
  Object& o = parent.GetWorld().CreateObject(name, &parent);
  PlaceCentred(o, at, box);
  auto& t = o.AddComponent<ui::Text>();
  t.text = std::move(text);
  t.fontSize = fontSize;
  t.alignment = alignment;
  // A button's label covers its whole box and would otherwise catch the clicks meant for the
  // button.
  t.raycastTarget = false;
  return t;
}

ui::Button& AddTextButton(Object& parent, const std::string& name, const std::string& text, int fontSize,
                          glm::vec2 at, glm::vec2 box, glm::vec4 colour, std::function<void()> onClick) {
  Object& o = parent.GetWorld().CreateObject(name, &parent);
  PlaceCentred(o, at, box);
  o.AddComponent<ui::Image>().color = colour;
  auto& b = o.AddComponent<ui::Button>();
  b.AddListener(std::move(onClick));
  AddLabel(o, "Label", text, fontSize, {0, 0}, box, ui::TextAlignment::MiddleCenter);
  return b;
}

}  // namespace bw::game
