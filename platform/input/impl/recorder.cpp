/*
 * Turns the input reaching a running world into journal entries stamped with a timeline position.
 * Taps on the input state and the UI deliver calls as they happen, while two sources at orders -1
 * and 1 bracket the others and find axis changes by comparison. The shared when_ decides what
 * becomes of a tapped call: between frames it waits in pending_ for the next stamp, during the
 * sources it is journaled at once, and later in the frame it is dropped.
 */
#include "platform/input/recorder.h"

#include <charconv>

#include <nlohmann/json.hpp>

#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace bw::input {
namespace {

// Shortest text that reads back as the same double: an event at T must fire in the very
// frame whose timeline reaches T, and a position must be the same pixel.
std::string Num(double v) {
  // The shortest form of a double needs at most 24 characters, so 32 suffice; to_chars writes no
  // terminating zero, hence the length from end.
  char text[32];
  auto [end, ec] = std::to_chars(text, text + sizeof text, v);
  return std::string(text, ec == std::errc() ? end : text);
}
// Widening a float to double is exact, so a coordinate of 0.1f is written as 0.10000000149011612
// and still narrows back to the same float.
std::string Px(glm::vec2 p) { return "[" + Num(p.x) + ", " + Num(p.y) + "]"; }
std::string Quote(std::string_view s) { return nlohmann::json(std::string(s)).dump(); }
std::string Bool(bool b) { return b ? "true" : "false"; }

}  // namespace

Recorder::Recorder(World& world) : world_(world) {
  auto& service = world_.Service<InputService>();
  // Before every other source: stamps what came between frames, notes the axes.
  first_ = service.AddSource(
      [this](double now) {
        if (!started_) {
          started_ = true;
          last_ = now;
        }
        // The timeline of an input file player that never holds (docs/input-files.md).
        timeline_ += world_.timeScale() > 0 ? now - last_ : world_.unscaledDeltaTime();
        last_ = now;
        ++frames_;
        when_ = When::Sources;
        // Events from between frames take this frame's stamp, so they are added after timeline_
        // advances and before the other sources journal theirs.
        for (const std::string& e : pending_) Add(e);
        pending_.clear();
        axes_.clear();
        ForEachAxis([this](std::string_view name, float v) { axes_.emplace_back(std::string(name), v); });
      },
      -1);
  // After every other source: the axes they wrote.
  last_source_ = service.AddSource(
      [this](double) {
        size_t i = 0;
        // Both visits run in name order, so one forward walk pairs them: Vertical at 0.5 in the
        // snapshot and 0.5 now adds nothing, while 1 now adds an entry.
        ForEachAxis([&](std::string_view name, float v) {
          while (i < axes_.size() && axes_[i].first < name) ++i;
          const bool same = i < axes_.size() && axes_[i].first == name && axes_[i].second == v;
          // An axis nobody wrote reads 0: a first write of 0 changes nothing either.
          const bool unseen = (i >= axes_.size() || axes_[i].first != name) && v == 0.0f;
          if (!same && !unseen) Add(", \"axis\": " + Quote(name) + ", \"value\": " + Num(v) + "}");
        });
        when_ = When::Frame;
      },
      1);
  endHook_ = world_.AddHook(Phase::EndOfFrame, [this] { when_ = When::Outside; });
  SetInputTap([this](const TapEvent& e) { Tap(e); });
  world_.Service<ui::UiSystem>().SetInputTap([this](ui::UiSystem::Queued q, int pointer, glm::vec2 px) {
    if (when_ == When::Frame) return;  // the UI's own clicks (keyboard focus, scripts)
    using Q = ui::UiSystem::Queued;
    std::string e;
    if (q == Q::Screen)
      e = ", \"screen\": [" + Num(px.x) + ", " + Num(px.y) + "]}";
    else if (q == Q::Release)
      e = ", \"ui\": \"release\", \"id\": " + std::to_string(pointer) + "}";
    else
      e = std::string(", \"ui\": \"") +
          (q == Q::Down   ? "down"
           : q == Q::Move ? "move"
                          : "up") +
          "\", \"id\": " + std::to_string(pointer) + ", \"px\": " + Px(px) + "}";
    if (when_ == When::Outside)
      pending_.push_back(std::move(e));
    else
      Add(e);
  });
}

// The taps, sources and hook all capture this, so they must be gone before the members they use; a
// service that is not found is skipped.
Recorder::~Recorder() {
  SetInputTap({});
  if (auto* ui = world_.FindService<ui::UiSystem>()) ui->SetInputTap({});
  world_.RemoveHook(endHook_);
  if (auto* service = world_.FindService<InputService>()) {
    service->RemoveSource(first_);
    service->RemoveSource(last_source_);
  }
}

void Recorder::Tap(const TapEvent& e) {
  if (when_ == When::Frame) return;  // scripts writing input during the frame: derived
  using K = TapEvent::Kind;
  std::string s;
  switch (e.kind) {
    case K::Key:
      s = ", \"key\": \"" + std::string(KeyName(e.key)) + "\", \"down\": " + Bool(e.down) + "}";
      break;
    case K::Mouse:
      s = ", \"mouse\": " + Px(e.px) + "}";
      break;
    case K::MouseButton:
      s = ", \"mouseButtonCall\": " + std::to_string(e.id) + ", \"down\": " + Bool(e.down) + "}";
      break;
    case K::Wheel:
      s = ", \"wheel\": " + Num(e.px.x) + "}";
      break;
    case K::PadConnect:
    case K::PadDisconnect:
      s = std::string(", \"padCall\": \"") + (e.kind == K::PadConnect ? "connect" : "disconnect") +
          "\", \"id\": " + std::to_string(e.id) + "}";
      break;
    case K::PadButton:
      s = ", \"padCall\": \"button\", \"id\": " + std::to_string(e.id) + ", \"padButton\": \"" +
          std::string(PadButtonName(e.padButton)) + "\", \"down\": " + Bool(e.down) + "}";
      break;
    case K::PadAxis:
      s = ", \"padCall\": \"axis\", \"id\": " + std::to_string(e.id) + ", \"padAxis\": \"" +
          std::string(PadAxisName(e.padAxis)) + "\", \"value\": " + Num(e.px.x) + "}";
      break;
    case K::PointerCancel:
      s = ", \"touch\": \"cancel\", \"id\": " + std::to_string(e.id) + "}";
      break;
    // Takes the three remaining pointer kinds; a new kind without its own case would also land
    // here and be written as an up.
    default: {
      const char* phase = e.kind == K::PointerDown ? "down" : e.kind == K::PointerMove ? "move" : "up";
      s = std::string(", \"touch\": \"") + phase + "\", \"id\": " + std::to_string(e.id) +
          ", \"px\": " + Px(e.px) + "}";
    }
  }
  if (when_ == When::Outside)
    pending_.push_back(std::move(s));
  else
    Add(s);
}

// The argument starts with a comma and carries the closing brace, so at 1.5 a key press becomes
// {"at": 1.5, "key": "Space", "down": true}. The journal holds entries only, without enclosing
// brackets.
void Recorder::Add(const std::string& rest) {
  if (!journal_.empty()) journal_ += ",\n";
  journal_ += "  {\"at\": " + Num(timeline_) + rest;
  ++events_;
}

}  // namespace bw::input
