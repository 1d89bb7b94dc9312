#include "platform/input/drag_assist.h"

#include <algorithm>
#include <cmath>

#include "platform/input/actions.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

namespace bw::input {

namespace {

enum class Key4 { Pick, Back, Up, Down, Left, Right };
constexpr std::pair<std::string_view, Key4> kRows[] = {
    {"drag.pick", Key4::Pick}, {"drag.back", Key4::Back}, {"drag.up", Key4::Up},
    {"drag.down", Key4::Down}, {"drag.left", Key4::Left}, {"drag.right", Key4::Right}};

glm::vec2 Direction(Key4 k) {
  switch (k) {
    case Key4::Up:
      return {0, 1};
    case Key4::Down:
      return {0, -1};
    case Key4::Left:
      return {-1, 0};
    default:
      return {1, 0};
  }
}

float Distance2(glm::vec2 a, glm::vec2 b) { return glm::dot(a - b, a - b); }

}  // namespace

DragAssist::DragAssist(World& world) : world_(world) {
  // Before the UI's own keyboard listener (added later by the bridge): a drag key the assist
  // acts on is taken, so it moves no focus and drives no machine.
  listener_ = world.Service<InputService>().AddLatchListener([this] { Frame(); });
}

DragAssist::~DragAssist() {
  if (auto* input = world_.FindService<InputService>()) input->RemoveLatchListener(listener_);
}

int DragAssist::Add(DragTask task) {
  tasks_.push_back({nextId_, std::move(task)});
  return nextId_++;
}

void DragAssist::Remove(int id) {
  if (hold_ && hold_->task == id) EndHold();
  std::erase_if(tasks_, [id](const Entry& e) { return e.id == id; });
}

DragAssist::Entry* DragAssist::TaskOf(int id) {
  for (Entry& e : tasks_)
    if (e.id == id) return &e;
  return nullptr;
}

Object* DragAssist::Focused() const { return hold_ || !shown_ ? nullptr : focused_.Get(); }
Object* DragAssist::Held() const { return hold_ ? hold_->item.Get() : nullptr; }
Object* DragAssist::Target() const { return hold_ ? hold_->target.Get() : nullptr; }

std::vector<DragAssist::Source> DragAssist::Sources() {
  std::erase_if(tasks_, [this](const Entry& e) { return !e.task.owner && !(hold_ && hold_->task == e.id); });
  std::vector<Source> all;
  for (size_t t = 0; t < tasks_.size(); ++t) {
    const DragTask& task = tasks_[t].task;
    if (!task.owner || !task.sources) continue;
    for (DragSpot& s : task.sources())
      if (s.object) all.push_back({std::move(s), t});
  }
  return all;
}

bool DragAssist::TaskOn() { return !Sources().empty(); }

void DragAssist::Send(Phase phase, glm::vec2 px) {
  const Entry* e = TaskOf(hold_->task);
  hold_->px = px;
  if (e && e->task.pointer == DragTask::Pointer::Ui) {
    ui::UiSystem* ui = world_.FindService<ui::UiSystem>();
    if (!ui) return;
    if (phase == Phase::Down) ui->PointerDown(kUiPointer, px);
    if (phase == Phase::Move) ui->PointerMove(kUiPointer, px);
    if (phase == Phase::Up) ui->PointerUp(kUiPointer, px);
    return;
  }
  if (phase == Phase::Down) PointerDown(0, px);
  if (phase == Phase::Move) PointerMove(0, px);
  if (phase == Phase::Up) PointerUp(0, px);
  quiet_ = 2;  // pointer 0 moves the mouse: not the player's own move
}

void DragAssist::Press(glm::vec2 px) { Send(Phase::Down, px); }
void DragAssist::Move(glm::vec2 px) { Send(Phase::Move, px); }
void DragAssist::Release(glm::vec2 px) { Send(Phase::Up, px); }

void DragAssist::EndHold() {
  if (!hold_) return;
  Release(hold_->px);
  hold_.reset();
}

void DragAssist::Show(const std::vector<Source>& sources, std::optional<glm::vec2> near) {
  shown_ = !sources.empty();
  if (!shown_) {
    focused_ = nullptr;
    return;
  }
  for (const Source& s : sources)
    if (s.spot.object.Get() == focused_.Get() && !near) return;  // stays where it was
  // The item nearest the given point (where the last one was picked), else the first offered.
  size_t best = 0;
  if (near)
    for (size_t i = 1; i < sources.size(); ++i)
      if (Distance2(sources[i].spot.px, *near) < Distance2(sources[best].spot.px, *near)) best = i;
  focused_ = sources[best].spot.object;
}

void DragAssist::Frame() {
  if (tasks_.empty() && !hold_) return;  // no drag script in the scene: nothing to do, ever
  if (quiet_ > 0) {
    --quiet_;
    mouse_ = MousePosition();
  }

  if (hold_) {
    Entry* e = TaskOf(hold_->task);
    Object* item = hold_->item.Get();
    const bool carried = e && item && (!e->task.carried || e->task.carried(*item));
    hold_->grabbed = hold_->grabbed || carried;
    hold_->age += 1;
    // A press reaches the script a frame or two later: until the script has the item, only a
    // press that found nothing ends the drag.
    if (!carried && (hold_->grabbed || hold_->age > kGraceFrames || !e || !item)) {
      // The script took it (snapped into its place, or laid): the drag ends there, and the
      // frame goes on to the next item near where this one came from.
      lastHome_ = hold_->home.px;
      EndHold();
      Show(Sources(), lastHome_);
    } else if (hold_->frame < kGlideFrames) {
      hold_->frame += 1;
      const float u = static_cast<float>(hold_->frame) / kGlideFrames;
      Move(hold_->from + (hold_->to - hold_->from) * u);
    }
  }

  std::optional<Binding> went[std::size(kRows)];
  bool any = false;
  for (size_t i = 0; i < std::size(kRows); ++i) any = (went[i] = ActionWentDown(kRows[i].first)) || any;

  if (!any) {
    // The mouse moved on its own: it takes over, as it does from the UI's focus.
    if (shown_ && !hold_ && quiet_ == 0 && MousePosition() != mouse_) shown_ = false;
    mouse_ = MousePosition();
    UpdateMarkers();
    return;
  }
  mouse_ = MousePosition();
  if (Capture() == CaptureState::Waiting) return;
  ui::UiSystem* ui = world_.FindService<ui::UiSystem>();
  // A panel that waits for the player, or a button the player focused, has the keys.
  if (ui && !hold_ && (ui->HasModalFocus() || (ui->FocusVisible() && ui->Focused()))) return;

  for (size_t i = 0; i < std::size(kRows); ++i) {
    if (!went[i]) continue;
    const Key4 k = kRows[i].second;
    bool took = false;
    if (hold_) {
      Entry* e = TaskOf(hold_->task);
      Object* item = hold_->item.Get();
      if (!e || !item) continue;
      if (k == Key4::Pick) {
        // Let go where it is: on its place the script takes it, elsewhere it goes home. The
        // frame stays on it; once it is placed, it goes on to the item nearest its home.
        shown_ = true;
        focused_ = item;
        lastHome_ = hold_->home.px;
        EndHold();
      } else if (k == Key4::Back) {
        // Back at its own point before the release, so it is let go over nothing but home.
        focused_ = item;
        Move(hold_->home.px);
        EndHold();
      } else {
        std::vector<DragSpot> targets = e->task.targets ? e->task.targets(*item) : std::vector<DragSpot>{};
        std::vector<glm::vec2> points;
        for (const DragSpot& t : targets) points.push_back(t.px);
        std::optional<size_t> next = ui::NearestThatWay(hold_->px, Direction(k), points);
        if (!next && !hold_->target && !points.empty()) {
          // From home, any direction reaches the nearest place: a task with one place to go
          // needs no guess at which way it lies.
          next = 0;
          for (size_t j = 1; j < points.size(); ++j)
            if (Distance2(points[j], hold_->px) < Distance2(points[*next], hold_->px)) next = j;
        }
        if (next) {
          hold_->target = targets[*next].object;
          hold_->from = hold_->px;
          hold_->to = targets[*next].px;
          hold_->frame = 0;
        }
      }
      took = true;
    } else {
      const std::vector<Source> sources = Sources();
      if (sources.empty()) {
        shown_ = false;
        return;  // no drag task on screen: the keys are the UI's and the machines'
      }
      if (k == Key4::Back) {
        if (!shown_) continue;
        shown_ = false;  // the frame goes; the next Back is the UI's (the pause)
        took = true;
      } else if (!shown_) {
        // A direction a machine on screen is driven with stays the machine's until the frame
        // is shown by a key of the drag's own.
        if (k != Key4::Pick && MachineUsesNow(*went[i])) continue;
        Show(sources, std::nullopt);
        took = true;
      } else if (k == Key4::Pick) {
        const Source* focused = nullptr;
        for (const Source& s : sources)
          if (s.spot.object.Get() == focused_.Get()) focused = &s;
        if (!focused) {
          // The framed item is on its way home: it is picked once it is back.
          if (!focused_ || !focused_->activeInHierarchy()) Show(sources, std::nullopt);
        } else {
          hold_ = Hold{tasks_[focused->task].id, focused->spot.object, nullptr, focused->spot};
          hold_->from = hold_->to = focused->spot.px;
          hold_->frame = kGlideFrames;
          Press(focused->spot.px);
        }
        took = true;
      } else {
        Show(sources, std::nullopt);
        glm::vec2 from = sources.front().spot.px;
        std::vector<glm::vec2> points;
        for (const Source& s : sources) {
          if (s.spot.object.Get() == focused_.Get()) from = s.spot.px;
          points.push_back(s.spot.px);
        }
        if (std::optional<size_t> next = ui::NearestThatWay(from, Direction(k), points))
          focused_ = sources[*next].spot.object;
        took = true;
      }
    }
    if (took) ConsumeBinding(*went[i]);
  }
  UpdateMarkers();
}

std::optional<DragSpot> DragAssist::SpotOf(Object& item) {
  for (const Entry& e : tasks_) {
    if (!e.task.owner) continue;
    if (e.task.spot) {
      if (std::optional<DragSpot> s = e.task.spot(item)) return s;
    } else if (e.task.sources) {
      for (DragSpot& s : e.task.sources())
        if (s.object.Get() == &item) return s;
    }
  }
  return std::nullopt;
}

void DragAssist::UpdateMarkers() {
  ui::UiSystem* ui = world_.FindService<ui::UiSystem>();
  if (!ui) return;
  std::vector<glm::vec4> rects;
  if (hold_) {
    // The item where the pointer has it, and the place it is going to.
    const glm::vec2 d = hold_->px - hold_->home.px;
    const glm::vec4 r = hold_->home.rect;
    rects.push_back({r.x + d.x, r.y + d.y, r.z, r.w});
    if (Object* target = hold_->target.Get()) {
      Entry* e = TaskOf(hold_->task);
      Object* item = hold_->item.Get();
      if (e && item && e->task.targets)
        for (const DragSpot& t : e->task.targets(*item))
          if (t.object.Get() == target) rects.push_back(t.rect);
    }
  } else if (shown_) {
    std::optional<DragSpot> spot = focused_ ? SpotOf(*focused_) : std::nullopt;
    const bool found = spot.has_value();
    if (spot) rects.push_back(spot->rect);
    if (!found && !(focused_ && focused_->activeInHierarchy())) {
      // The framed item is gone (placed by a mouse, say): the frame moves to another. One on
      // its way home keeps the frame, drawn again once it is back.
      Show(Sources(), lastHome_);
      if (std::optional<DragSpot> next = focused_ ? SpotOf(*focused_) : std::nullopt)
        rects.push_back(next->rect);
    }
  }
  ui->SetMarkers(std::move(rects));
}

}  // namespace bw::input
