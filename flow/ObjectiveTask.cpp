/*
 * Supplies a level task's progress text and arrow destination, and reports mistakes in its
 * content. The count is read through the counter object's TaskCount component on each call, so
 * nothing is cached here. The arrow choice likewise looks at the current state of the zones, so
 * one that is switched off drops out at the next call. The content check tests the task's own
 * fields first, then walks its level for an earlier task with the same sentence.
 */
#include "flow/ObjectiveTask.h"

#include <cmath>
#include <functional>

#include <glm/geometric.hpp>

#include "flow/MissionAI.h"
#include "platform/core/text.h"

namespace bw::game {

void ObjectiveTask::Describe(reflect::ClassBuilder<ObjectiveTask>& c) {
  c.Field("sentence", &ObjectiveTask::sentence)
      .Field("counter", &ObjectiveTask::counter)
      .Field("countNoun", &ObjectiveTask::countNoun)
      .Field("target", &ObjectiveTask::target)
      .Field("nearestOf", &ObjectiveTask::nearestOf)
      .Field("arrowFarM", &ObjectiveTask::arrowFarM);
}
BW_REGISTER(ObjectiveTask)

const TaskCount* ObjectiveTask::Count() const {
  const Object* o = counter.Get();
  return o ? o->GetComponent<TaskCount>() : nullptr;
}

std::string ObjectiveTask::CountText() const {
  const TaskCount* count = Count();
  if (!count) return "";
  std::string s = text::Str(count->CountDone());
  // A total of 0 or less leaves out the "of" part: 2 done of 3 with the noun "scoops" gives "2 of
  // 3 scoops", while 5 done with a total of 0 gives "5 scoops".
  if (count->CountTotal() > 0) s += " of " + text::Str(count->CountTotal());
  if (!countNoun.empty()) s += " " + countNoun;
  return s;
}

namespace {
bool Pointable(const Object* o) { return o && o->activeInHierarchy() && !o->IsDestroyRequested(); }
}  // namespace

const Object* ObjectiveTask::ArrowTarget(glm::vec3 from) const {
  // A target that is set decides alone: while it is inactive or about to be destroyed the result
  // is null, and nearestOf is not consulted.
  if (const Object* t = target.Get()) return Pointable(t) ? t : nullptr;
  const Object* group = nearestOf.Get();
  if (!Pointable(group)) return nullptr;
  const Object* nearest = nullptr;
  float best = 0.0f;
  for (const Object* child : group->children()) {
    if (!Pointable(child)) continue;
    const glm::vec3 d = child->position() - from;
    const float d2 = glm::dot(d, d);
    // Squared distances sort the same way as real ones, so no root is needed. The strict
    // comparison keeps the earlier child on a tie.
    if (!nearest || d2 < best) {
      nearest = child;
      best = d2;
    }
  }
  return nearest;
}

namespace {
// The level a task belongs to: the nearest ancestor holding the level's MissionAI.
const Object* LevelRootOf(const Object& o) {
  for (const Object* p = &o; p; p = p->parent())
    if (p->GetComponent<MissionAI>()) return p;
  return nullptr;
}
}  // namespace

void ObjectiveTask::CheckLoaded(const World&, std::vector<Problem>& problems) const {
  if (sentence.empty())
    problems.push_back({"sentence", "is empty: a task is found by its briefing sentence"});
  if (const Object* o = counter.Get(); o && !o->GetComponent<TaskCount>())
    problems.push_back({"counter", "'" + o->Path() +
                                       "' counts nothing: it has no progress bar, course counter or other "
                                       "counting component"});
  if (!countNoun.empty() && !counter)
    problems.push_back({"countNoun", "\"" + countNoun + "\" is given but no counter is set"});
  // The finite test is needed for NaN, because NaN < 0 is false and would pass.
  if (!std::isfinite(arrowFarM) || arrowFarM < 0.0f)
    problems.push_back({"arrowFarM", text::Str(arrowFarM) + " is not a distance of 0 m or more"});
  if (target && target.Get() == &GetObject())
    problems.push_back({"target", "is the task itself; it must be the destination zone"});
  if (nearestOf && target)
    problems.push_back({"nearestOf", "is given beside a target; the arrow points to one or the other"});
  else if (nearestOf && nearestOf.Get() == &GetObject())
    problems.push_back({"nearestOf", "is the task itself; it must be the group of zones"});
  // Two tasks of one level with one sentence: the second could never become current.
  const Object* level = LevelRootOf(GetObject());
  if (sentence.empty() || !level) return;
  // Only the level's own objects can clash, and only those the world visits before this task:
  // its level's subtree in pre-order, up to this task (a walk of the whole world per task made
  // every scene build quadratic).
  std::function<bool(const Object&)> clashes = [&](const Object& o) {
    for (const auto& component : o.components()) {
      const auto* other = dynamic_cast<const ObjectiveTask*>(component.get());
      if (!other) continue;
      // Reaching this task ends the walk, so of two clashing tasks only the later one reports the
      // problem.
      if (other == this) return true;
      // The level comparison skips tasks under a nested MissionAI, which belong to that inner
      // level.
      if (other->sentence == sentence && LevelRootOf(o) == level) {
        problems.push_back({"sentence", "\"" + sentence + "\" is also the sentence of '" + o.Path() +
                                            "' in the same level"});
        return true;
      }
    }
    for (const Object* c : o.children())
      if (clashes(*c)) return true;
    return false;
  };
  clashes(*level);
}

}  // namespace bw::game
