#pragma once
// Small UI scenes for the UI tests: canvases, boxes and a pointer-event recorder.
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "support/world_fixture.h"

namespace bw::test {

/// Records the pointer events it takes as "object:Event".
class UiRecorder : public Component, public ui::PointerEvents {
  BW_CLASS(UiRecorder)
 public:
  std::vector<std::string>* trace = nullptr;
  uint32_t mask = 0;
  uint32_t HandledPointerEvents() const override { return mask; }
  void Note(const char* e) {
    if (trace) trace->push_back(GetObject().name() + ":" + e);
  }
  void OnPointerDown(const ui::PointerEventData&) override { Note("Down"); }
  void OnPointerUp(const ui::PointerEventData&) override { Note("Up"); }
  void OnPointerEnter(const ui::PointerEventData&) override { Note("Enter"); }
  void OnPointerExit(const ui::PointerEventData&) override { Note("Exit"); }
  void OnPointerClick(const ui::PointerEventData&) override { Note("Click"); }
  void OnBeginDrag(const ui::PointerEventData&) override { Note("BeginDrag"); }
  void OnDrag(const ui::PointerEventData&) override { Note("Drag"); }
  void OnEndDrag(const ui::PointerEventData&) override { Note("EndDrag"); }
  void OnDrop(const ui::PointerEventData&) override { Note("Drop"); }
};

inline void UiRecorder::Describe(reflect::ClassBuilder<UiRecorder>&) {}

/// A root canvas of constant pixel size (1 unit = 1 px).
inline Object& MakeCanvas(World& w, const std::string& name, int order = 0) {
  Object& o = w.CreateObject(name);
  o.AddComponent<ui::Canvas>().sortingOrder = order;
  return o;
}

/// A box centred at `centre` (canvas units from the parent's pivot, anchors in the middle),
/// with an image unless `image` is false.
inline Object& MakeBox(World& w, const std::string& name, Object& parent, glm::vec2 centre,
                       glm::vec2 size = {100, 100}, bool image = true) {
  Object& o = w.CreateObject(name, &parent);
  auto& l = o.AddComponent<ui::RectLayout>();
  l.anchoredPosition = centre;
  l.sizeDelta = size;
  if (image) o.AddComponent<ui::Image>();
  return o;
}

inline UiRecorder& Record(Object& o, std::vector<std::string>& trace, uint32_t mask) {
  auto& r = o.AddComponent<UiRecorder>();
  r.trace = &trace;
  r.mask = mask;
  return r;
}

constexpr uint32_t kAllEvents = 0x1ff;

/// Resolves scene paths in a world, as the scene loader does; no assets.
struct WorldResolver : reflect::Resolver {
  explicit WorldResolver(World& w) : world(w) {}
  World& world;
  Object* ResolveObject(std::string_view path, std::string& error) const override {
    Object* o = world.Find(path);
    if (!o) error = "no object at \"" + std::string(path) + "\"";
    return o;
  }
  Identity* ResolveAsset(std::string_view kind, std::string_view name, std::string& error) const override {
    error = "no " + std::string(kind) + " named \"" + std::string(name) + "\"";
    return nullptr;
  }
};

/// Builds a scene value from JSON-like pieces: V(1.5), V("text"), V::Map{...}.
inline reflect::Value V(double d) { return reflect::Value{d}; }
inline reflect::Value V(const char* s) { return reflect::Value{std::string(s)}; }
inline reflect::Value V(bool b) { return reflect::Value{b}; }
inline reflect::Value Map(reflect::Value::Map m) { return reflect::Value{std::move(m)}; }
inline reflect::Value Arr(std::vector<reflect::Value> a) {
  return reflect::Value{reflect::Value::Array(std::move(a))};
}

}  // namespace bw::test
