/*
 * Plays a list of timed events into the input service and, through optional callbacks, into the
 * UI. The input service calls Tick, which moves the timeline on, steps the actions still running
 * and then fires the events that are due. An event that holds stops the timeline until Release is
 * called with its index, so whatever ends such an action must release it or nothing after it will
 * fire. Timed axes, drags, the drive and helper tasks live in lists between ticks and refer to
 * their events by index, so the event list must stay unchanged during play.
 */
#include "platform/input/playthrough.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/world.h"
#include "platform/input/actions.h"
#include "platform/log/log.h"

namespace bw::input {
namespace {

// Summed frame times fall slightly short: ten steps of 0.1 add up to just under 1. Without the
// tolerance an event at 1 would come a frame late.
constexpr double kTimeTolerance = 1e-9;  // "time reached" as everywhere in the engine

std::string Seconds(double s) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", s);
  return text;
}

// Joins several lambdas into one visitor for std::visit. Fire has one lambda for each event type,
// and a new type without one does not compile.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

InputPlayer::InputPlayer(World& world, InputFile file, UiBridge ui)
    : world_(world), file_(std::move(file)), ui_(std::move(ui)) {
  // The callback holds `this`, so the player must stay at its address for as long as the source is
  // registered. The destructor removes it with the saved handle.
  source_ = world_.Service<InputService>().AddSource([this](double now) { Tick(now); });
}

InputPlayer::~InputPlayer() {
  // Helpers still running are told to stop while the world and the UI callbacks can still be
  // reached. There is no current tick here, so they get the time of the last one.
  for (ActiveHelper& h : helpers_) {
    const InputEvent* e = &file_.events[h.event];
    h.task->Stop(FrameFor(*e, last_, h.start));
  }
  // Looked up again and tested for null instead of relying on the service to be there still.
  if (auto* service = world_.FindService<InputService>()) service->RemoveSource(source_);
}

// An index past the end is answered with false, so callers can pass next_ after the last event has
// fired.
bool InputPlayer::IsWait(size_t index) const {
  return index < file_.events.size() && std::holds_alternative<WaitUntilEvent>(file_.events[index].what);
}

void InputPlayer::OnLogLine(std::string_view line) {
  // The armed wait: the one holding the timeline, else the next to fire (a drive may hold
  // meanwhile: lines written during the drive count for the wait after it).
  const size_t index = holding_ && IsWait(*holding_) ? *holding_ : next_;
  if (!IsWait(index)) return;
  const auto& w = std::get<WaitUntilEvent>(file_.events[index].what);
  // Sets a flag and leaves the rest to CheckWait in the next tick. The test for an empty text
  // matters for waits on an object: an empty text is found in every line.
  if (!w.log.empty() && line.find(w.log) != std::string_view::npos) logSeen_ = true;
}

// Having fired the last event is not enough: a timed axis still has to return to rest, and a drag
// or drive started without "hold" may still be running.
bool InputPlayer::Finished() const {
  return next_ >= file_.events.size() && !holding_ && axes_.empty() && drags_.empty() && !drive_ &&
         helpers_.empty();
}

void InputPlayer::Say(const InputEvent& e, const std::string& text) const {
  log::Line("input: " + file_.file + " " + e.where + ": " + text);
}

// The callbacks keep a reference to e, so it must be an element of file_.events and not a copy.
// Axis writes go through WriteAxis, so a helper works the same with a pad and without one.
HelperFrame InputPlayer::FrameFor(const InputEvent& e, double now, double started) {
  return {world_,
          ui_,
          now,
          started,
          [this, &e](const std::string& text) { Say(e, text); },
          [this, &e](std::string_view axis, float value) { WriteAxis(e, axis, value); }};
}

void InputPlayer::WriteAxis(const InputEvent& e, std::string_view axis, float value) {
  if (!e.pad) return SetAxis(axis, value);
  // The stick or trigger that the axis's row for this direction is bound to now; the other
  // direction's, when it is another one, goes back to rest.
  auto& goal = padGoals_[*e.pad];
  // `goal` keeps the wanted values of this pad between calls. Throttle and steering arrive
  // separately and may share a stick, so writing one must not wipe the other.
  std::optional<Binding> chosen;
  bool found = false;
  for (const Action* a : Actions()) {
    if (a->axis != axis) continue;
    for (Binding b : BindingsOf(a->id)) {
      if (b.kind != Binding::Kind::PadAxisPlus && b.kind != Binding::Kind::PadAxisMinus) continue;
      found = true;
      // Both directions of the axis are set to rest first and the matching one is filled in below.
      // With value 0 nothing is chosen and they stay at rest.
      goal[b.code] = 0;
      if (!chosen && value != 0 && (value > 0) == (a->sign > 0)) chosen = b;
      break;  // the row's first stick or trigger carries it
    }
  }
  if (!found) return SetAxis(axis, value);
  // The binding says which way the stick must go, so the sign comes from its kind and only the
  // size from the value: -0.5 on a row bound to the minus side gives -0.5, on one bound to the
  // plus side 0.5.
  if (chosen)
    goal[chosen->code] = (chosen->kind == Binding::Kind::PadAxisPlus ? 1.0f : -1.0f) * std::fabs(value);
  // The raw positions whose values after the dead zone are the goals (a stick measured radially).
  const float dz = DeadZone();
  // Reverses the dead zone. With a dead zone of 0.2, a goal of 0.5 needs the raw position 0.2 +
  // 0.5 * 0.8 = 0.6. Zero stays zero, or a stick at rest would sit on the edge of the zone.
  auto raw = [dz](float after) {
    return after == 0 ? 0.0f : std::copysign(dz + std::fabs(after) * (1 - dz), after);
  };
  for (auto [x, y] :
       {std::pair{PadAxis::LeftX, PadAxis::LeftY}, std::pair{PadAxis::RightX, PadAxis::RightY}}) {
    const glm::vec2 after(goal[static_cast<size_t>(x)], goal[static_cast<size_t>(y)]);
    // The length of both directions together is corrected, then spread along the same direction.
    // With a dead zone of 0.2, goals (0.3, 0.4) have length 0.5, which becomes 0.6 and gives
    // (0.36, 0.48). Goals (1, 1) are cut to length 1. A length of 0 is kept apart to avoid
    // dividing by it.
    const float m = glm::length(after);
    const glm::vec2 at = m > 0 ? after / m * raw(std::min(m, 1.0f)) : glm::vec2(0.0f);
    SetPadAxis(*e.pad, x, at.x);
    SetPadAxis(*e.pad, y, at.y);
  }
  for (PadAxis t : {PadAxis::LeftTrigger, PadAxis::RightTrigger})
    SetPadAxis(*e.pad, t, raw(std::max(0.0f, goal[static_cast<size_t>(t)])));
}

void InputPlayer::FirePad(const PadInputEvent& p, double now) {
  using K = PadInputEvent::Kind;
  const std::string side = p.right ? "right" : "left";
  switch (p.kind) {
    case K::Connect:
      return ConnectPad(p.pad);
    case K::Disconnect:
      // Forgets the goals, so a pad connected again under this number does not start with the old
      // throttle or steering.
      padGoals_.erase(p.pad);
      return DisconnectPad(p.pad);
    case K::Button:
      if (!p.down || *p.down) SetPadButton(p.pad, p.button, true);
      if (!p.down || !*p.down) SetPadButton(p.pad, p.button, false);  // a tap: up in the next frame
      return;
    case K::Stick:
    case K::Trigger: {
      const bool stick = p.kind == K::Stick;
      // The name is the key in axes_, the list shared with plain axis events, so the same stick of
      // another pad keeps its own timer.
      const std::string name = "pad " + std::to_string(p.pad) + " " + side + (stick ? " stick" : " trigger");
      const PadAxis x = stick ? (p.right ? PadAxis::RightX : PadAxis::LeftX)
                              : (p.right ? PadAxis::RightTrigger : PadAxis::LeftTrigger);
      const PadAxis y = p.right ? PadAxis::RightY : PadAxis::LeftY;
      const int pad = p.pad;
      // Captures by value, because the function is kept in axes_ and runs after this call has
      // returned.
      auto set = [pad, x, y, stick](glm::vec2 v) {
        SetPadAxis(pad, x, v.x);
        if (stick) SetPadAxis(pad, y, v.y);
      };
      set(p.value);
      // Drops the timer of an earlier event. Otherwise a stick pushed at 0 s for 2 s and again at
      // 1 s would be centred at 2 s by the first event.
      std::erase_if(axes_, [&](const ActiveAxis& a) { return a.axis == name; });
      if (p.forSec) axes_.push_back({name, now + *p.forSec, [set] { set(glm::vec2(0.0f)); }});
      return;
    }
  }
}

void InputPlayer::Tick(double now) {
  // The first tick sets last_, so the time before the player started does not count as elapsed.
  if (!started_) {
    started_ = true;
    last_ = now;
  }
  // The timeline is game time with the held stretches cut out. A frozen game (time scale 0:
  // the pause panel) still lets the player act: the timeline then runs on real frame time.
  if (!holding_) timeline_ += world_.timeScale() > 0 ? now - last_ : world_.unscaledDeltaTime();
  last_ = now;
  // Runs before the firing loop, so an action that ends now frees the timeline and the next due
  // event can fire in this same tick.
  UpdateHelpers(now);
  while (!holding_ && next_ < file_.events.size() && file_.events[next_].at <= timeline_ + kTimeTolerance) {
    // Moved on before Fire, so a log line written while the event acts is already matched against
    // the event after it.
    const size_t index = next_++;
    if (!IsWait(index)) logSeen_ = false;  // the next wait counts lines from here on
    Fire(index, now);
  }
}

void InputPlayer::Release(size_t index) {
  // An action started without "hold" ends here too, and it must not free the timeline for another
  // event that holds it.
  if (!holding_ || *holding_ != index) return;
  holding_.reset();
  if (IsWait(index)) logSeen_ = false;
}

std::optional<glm::vec2> InputPlayer::Resolve(const ScreenTarget& target, const InputEvent& e,
                                              const char* what) {
  // Gives the pixels, or tries the object's rectangle in the UI and then its place in the world.
  // Failure is logged with `what` in front, and the caller has to cope with an empty result.
  if (target.path.empty()) return target.px;
  Object* o = world_.Find(target.path);
  if (!o) {
    Say(e, std::string(what) + ": no active object at \"" + target.path + "\"");
    return std::nullopt;
  }
  if (ui_.screenRect)
    if (auto rect = ui_.screenRect(*o))
      return glm::vec2((*rect).x + (*rect).z * 0.5f, (*rect).y + (*rect).w * 0.5f);
  if (ui_.worldToScreen)
    if (auto px = ui_.worldToScreen(o->position())) return *px;
  Say(e,
      std::string(what) + ": no screen position for \"" + target.path + "\" (not available in this build)");
  return std::nullopt;
}

void InputPlayer::Fire(size_t index, double now) {
  const InputEvent& e = file_.events[index];
  // Done before the event acts, because the handlers below call Release(index) when they fail, and
  // that works only once the hold is set.
  if (e.hold) {
    holding_ = index;
    holdStart_ = now;
    timeline_ = e.at;  // later events keep their spacing from this one
  }
  auto pointerAt = [this](int pointer) {
    if (pointers_.size() <= static_cast<size_t>(pointer)) pointers_.resize(static_cast<size_t>(pointer) + 1);
    return &pointers_[static_cast<size_t>(pointer)];
  };
  // Keeps the position as well as sending it, so that a later release without a target knows where
  // the pointer is. Scripts reading input and the UI are told separately.
  auto down = [&](int pointer, glm::vec2 px) {
    *pointerAt(pointer) = px;
    PointerDown(pointer, px);
    if (ui_.pointerDown) ui_.pointerDown(pointer, px);
  };
  auto up = [&](int pointer, glm::vec2 px) {
    *pointerAt(pointer) = px;
    PointerUp(pointer, px);
    if (ui_.pointerUp) ui_.pointerUp(pointer, px);
  };

  std::visit(Overloaded{
                 [&](const AxisEvent& a) {
                   SetAxis(a.axis, a.value);
                   std::erase_if(axes_, [&](const ActiveAxis& x) { return x.axis == a.axis; });
                   if (a.forSec)
                     axes_.push_back({a.axis, now + *a.forSec, [name = a.axis] { SetAxis(name, 0.0f); }});
                 },
                 [&](const PadInputEvent& p) { FirePad(p, now); },
                 [&](const KeyEvent& k) {
                   if (!k.down || *k.down) PressKey(k.key);
                   if (!k.down || !*k.down) ReleaseKey(k.key);  // a tap: up in the next frame
                 },
                 [&](const ClickEvent& c) {
                   Object* o = world_.Find(c.path);
                   if (!o) return Say(e, "click: no active object at \"" + c.path + "\"");
                   if (!ui_.click) return Say(e, "click: not available in this build (no UI)");
                   ui_.click(*o);
                 },
                 [&](const PressEvent& p) {
                   // A UI element is pressed through the UI (it checks what a press there
                   // reaches); scripts reading touches see the press as well.
                   Object* o = p.at.path.empty() ? nullptr : world_.Find(p.at.path);
                   std::optional<glm::vec4> rect;
                   if (o && ui_.screenRect) rect = ui_.screenRect(*o);
                   if (rect && ui_.press) {
                     const glm::vec2 px((*rect).x + (*rect).z * 0.5f, (*rect).y + (*rect).w * 0.5f);
                     *pointerAt(p.pointer) = px;
                     // Calls PointerDown itself instead of down(), since ui_.press takes the place
                     // of ui_.pointerDown; with down() the UI would get two presses.
                     PointerDown(p.pointer, px);
                     ui_.press(*o, p.pointer);
                     return;
                   }
                   if (auto px = Resolve(p.at, e, "press")) down(p.pointer, *px);
                 },
                 [&](const ReleaseEvent& r) {
                   std::optional<glm::vec2> px = *pointerAt(r.pointer);
                   if (r.at) px = Resolve(*r.at, e, "release");
                   if (px) up(r.pointer, *px);
                 },
                 [&](const DragEvent& d) {
                   auto from = Resolve(d.from, e, "drag");
                   auto to = Resolve(d.to, e, "drag");
                   // Both ends are found before anything is pressed, so a missing end point does
                   // not leave a button down. The release is needed because the hold is already
                   // set.
                   if (!from || !to) return Release(index);
                   // A second drag on the same button or pointer takes over. An older one can
                   // still run here only if it did not hold the timeline, so it has no hold to
                   // give back.
                   std::erase_if(drags_, [&](const ActiveDrag& x) {
                     const DragEvent& other = std::get<DragEvent>(file_.events[x.event].what);
                     return other.button == d.button && (d.button || other.pointer == d.pointer);
                   });
                   if (d.button) {
                     // The mouse is moved before the button goes down, so that the press lands on
                     // the start point.
                     SetMousePosition(*from);
                     SetMouseButton(*d.button, true);
                   } else {
                     down(d.pointer, *from);
                   }
                   drags_.push_back({index, *from, *to, now});
                 },
                 [&](const WheelEvent& w) { ScrollMouse(w.notches); },
                 [&](const DriveToEvent& d) {
                   Object* vehicle = world_.Find(d.vehicle);
                   Object* target = world_.Find(d.target);
                   if (!vehicle || !target) {
                     Say(e, "driveTo: no active object at \"" + (vehicle ? d.target : d.vehicle) + "\"");
                     return Release(index);
                   }
                   if (drive_) Release(drive_->event);  // a new drive replaces the running one
                   drive_ = ActiveDrive{index, vehicle, target, Autopilot(d.settings), now};
                 },
                 [&](const WaitUntilEvent&) {},
                 [&](const HelperEvent& h) {
                   if (!h.make) return Release(index);
                   helpers_.push_back({index, h.make(), now});
                 },
                 [&](const RawEvent& r) { ApplyRaw(r); },
             },
             e.what);
  // Helpers act in the frame they start in.
  if (drive_ && drive_->event == index) UpdateDrive(now);
  if (!helpers_.empty() && helpers_.back().event == index && StepHelper(helpers_.back(), now))
    helpers_.pop_back();
  // A wait is tested in the frame it starts in, so a line that was logged before it fired lets it
  // pass at once.
  if (holding_ && *holding_ == index) CheckWait(now);
}

// Passes one recorded call on without resolving a target. Touch phases reach the input service
// only and UI phases the UI only, and pointers_ is not updated, so a later "release": true does
// not know these positions.
void InputPlayer::ApplyRaw(const RawEvent& r) {
  using K = RawEvent::Kind;
  auto ui = [](const auto& f, auto... args) {
    if (f) f(args...);
  };
  switch (r.kind) {
    case K::Mouse:
      return SetMousePosition(r.px);
    case K::MouseButton:
      return SetMouseButton(r.id, r.down);
    case K::TouchDown:
      return PointerDown(r.id, r.px);
    case K::TouchMove:
      return PointerMove(r.id, r.px);
    case K::TouchUp:
      return PointerUp(r.id, r.px);
    case K::TouchCancel:
      return PointerCancel(r.id);
    case K::UiDown:
      return ui(ui_.pointerDown, r.id, r.px);
    case K::UiMove:
      return ui(ui_.pointerMove, r.id, r.px);
    case K::UiUp:
      return ui(ui_.pointerUp, r.id, r.px);
    case K::UiRelease:
      return ui(ui_.release, r.id);
    case K::Screen:
      return ui(ui_.screenSize, glm::ivec2(r.px));
    case K::PadConnect:
      return ConnectPad(r.id);
    case K::PadDisconnect:
      return DisconnectPad(r.id);
    case K::PadButton:
      return SetPadButton(r.id, r.padButton, r.down);
    case K::PadAxis:
      return SetPadAxis(r.id, r.padAxis, r.px.x);
  }
}

void InputPlayer::UpdateHelpers(double now) {
  UpdateAxesAndDrags(now);
  UpdateDrive(now);
  UpdateHelperTasks(now);
  CheckWait(now);
}

void InputPlayer::UpdateHelperTasks(double now) {
  std::erase_if(helpers_, [&](ActiveHelper& h) { return StepHelper(h, now); });
}

bool InputPlayer::StepHelper(ActiveHelper& h, double now) {
  const InputEvent* e = &file_.events[h.event];
  const HelperFrame frame = FrameFor(*e, now, h.start);
  bool end = false;
  // Checked before Update, so the task gets no further step once its time is up. Stop is for this
  // case and for the destructor; a task that ends by itself is just removed.
  if (e->timeoutSec && now - h.start >= *e->timeoutSec - kTimeTolerance) {
    h.task->Stop(frame);
    Say(*e, std::get<HelperEvent>(e->what).kind + ": gave up after " + Seconds(*e->timeoutSec) + " s");
    end = true;
  } else {
    end = h.task->Update(frame);
  }
  if (end) Release(h.event);
  return end;
}

void InputPlayer::UpdateAxesAndDrags(double now) {
  // Timed axes go back to rest.
  std::erase_if(axes_, [&](const ActiveAxis& a) {
    if (now + kTimeTolerance < a.releaseAt) return false;
    a.reset();
    return true;
  });

  // Drags: one move a frame along the line, the last move onto the end point, up a frame later.
  std::erase_if(drags_, [&](ActiveDrag& d) {
    const InputEvent& e = file_.events[d.event];
    const DragEvent& drag = std::get<DragEvent>(e.what);
    // The move onto the end point and the release fall in different ticks, so input code sees the
    // pointer there while it is still down.
    if (d.arrived) {
      if (drag.button) {
        SetMouseButton(*drag.button, false);
      } else {
        pointers_[static_cast<size_t>(drag.pointer)] = d.to;
        PointerUp(drag.pointer, d.to);
        if (ui_.pointerUp) ui_.pointerUp(drag.pointer, d.to);
      }
      Release(d.event);
      return true;
    }
    // Drags run on game time, so this also keeps the pointer still while that time does not
    // advance.
    if (now <= d.start + kTimeTolerance) return false;  // the press frame
    // A drag of 0.5 s started at 2 s is at 0.4 of the line at 2.2 s: from x 100 to 200 that is
    // 140. The limit of 1 makes a long frame end on the end point, not beyond it.
    const double u = std::min(1.0, (now - d.start) / drag.seconds);
    const glm::vec2 px = d.from + (d.to - d.from) * static_cast<float>(u);
    if (drag.button) {
      SetMousePosition(px);
    } else {
      pointers_[static_cast<size_t>(drag.pointer)] = px;
      PointerMove(drag.pointer, px);
      if (ui_.pointerMove) ui_.pointerMove(drag.pointer, px);
    }
    d.arrived = u >= 1.0 - kTimeTolerance;
    return false;
  });
}

void InputPlayer::UpdateDrive(double now) {
  if (drive_) {
    const InputEvent& e = file_.events[drive_->event];
    const DriveToEvent& drag = std::get<DriveToEvent>(e.what);
    // Looked up anew each tick, since either object may be destroyed during the drive. A lost
    // vehicle ends it at once; a lost target makes it brake.
    Object* vehicle = drive_->vehicle.Get();
    Object* target = drive_->target.Get();
    bool end = false;
    if (!vehicle) {
      Say(e, "driveTo: the vehicle \"" + drag.vehicle + "\" is gone");
      end = true;
    } else if (e.timeoutSec && now - drive_->start >= *e.timeoutSec - kTimeTolerance) {
      Say(e, "driveTo: gave up after " + Seconds(*e.timeoutSec) + " s, " + drag.vehicle + " is not in " +
                 drag.target);
      end = true;
    } else {
      // A destroyed target (a "Destination" trigger is removed on arrival) means: stop here.
      const glm::vec3 goal = target ? target->position() : vehicle->position();
      DriverInput in =
          drive_->pilot.Update(vehicle->position(), vehicle->forward(), goal, now, target == nullptr);
      WriteAxis(e, "Vertical", in.throttle);
      WriteAxis(e, "Horizontal", in.steer);
      if (drive_->pilot.Done()) {
        Say(e, "driveTo: " + drag.vehicle + " stopped at " + drag.target + " at " + Seconds(now) + " s");
        end = true;
      }
    }
    // Every way of ending comes through here. Without the two zeros the last throttle and steering
    // would stay on after the drive.
    if (end) {
      WriteAxis(e, "Vertical", 0.0f);
      WriteAxis(e, "Horizontal", 0.0f);
      Release(drive_->event);
      drive_.reset();
    }
  }
}

void InputPlayer::CheckWait(double now) {
  if (holding_) {
    const InputEvent& e = file_.events[*holding_];
    if (auto* w = std::get_if<WaitUntilEvent>(&e.what)) {
      // A wait for an object looks it up in each tick, while a wait for a line reads the flag set
      // by OnLogLine. Being met is tested before the timeout, so success in the last tick still
      // counts.
      const bool met = w->log.empty() ? world_.Find(w->active) != nullptr : logSeen_;
      if (met) {
        Release(*holding_);
      } else if (e.timeoutSec && now - holdStart_ >= *e.timeoutSec - kTimeTolerance) {
        const std::string what =
            w->log.empty() ? "\"" + w->active + "\" to be active" : "the log line \"" + w->log + "\"";
        Say(e, "waitUntil: gave up after " + Seconds(*e.timeoutSec) + " s waiting for " + what);
        // Keeps the first failure only. The wait is released all the same, so the events after it
        // still play.
        if (w->required && failed_.empty()) failed_ = e.where + ": " + what;
        Release(*holding_);
      }
    }
  }
}

}  // namespace bw::input
