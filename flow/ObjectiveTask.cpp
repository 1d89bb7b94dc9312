#include "flow/ObjectiveTask.h"

#include <cmath>

#include "flow/MissionAI.h"
#include "platform/core/text.h"

namespace bw::game {

void ObjectiveTask::Describe(reflect::ClassBuilder<ObjectiveTask>& c) {
  c.Field("sentence", &ObjectiveTask::sentence)
      .Field("counter", &ObjectiveTask::counter)
      .Field("countNoun", &ObjectiveTask::countNoun)
      .Field("target", &ObjectiveTask::target)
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
  if (count->CountTotal() > 0) s += " of " + text::Str(count->CountTotal());
  if (!countNoun.empty()) s += " " + countNoun;
  return s;
}

namespace {
// The level a task belongs to: the nearest ancestor holding the level's MissionAI.
const Object* LevelRootOf(const Object& o) {
  for (const Object* p = &o; p; p = p->parent())
    if (p->GetComponent<MissionAI>()) return p;
  return nullptr;
}
}  // namespace

void ObjectiveTask::CheckLoaded(const World& world, std::vector<Problem>& problems) const {
  if (sentence.empty())
    problems.push_back({"sentence", "is empty: a task is found by its briefing sentence"});
  if (const Object* o = counter.Get(); o && !o->GetComponent<TaskCount>())
    problems.push_back({"counter", "'" + o->Path() +
                                       "' counts nothing: it has no progress bar, course counter or other "
                                       "counting component"});
  if (!countNoun.empty() && !counter)
    problems.push_back({"countNoun", "\"" + countNoun + "\" is given but no counter is set"});
  if (!std::isfinite(arrowFarM) || arrowFarM < 0.0f)
    problems.push_back({"arrowFarM", text::Str(arrowFarM) + " is not a distance of 0 m or more"});
  if (target && target.Get() == &GetObject())
    problems.push_back({"target", "is the task itself; it must be the destination zone"});
  // Two tasks of one level with one sentence: the second could never become current.
  const Object* level = LevelRootOf(GetObject());
  if (sentence.empty() || !level) return;
  bool before = true;
  world.VisitAll([&](Object& o) {
    for (const ObjectiveTask* other : o.GetComponents<ObjectiveTask>()) {
      if (other == this) {
        before = false;
        continue;
      }
      if (before && other->sentence == sentence && LevelRootOf(o) == level) {
        problems.push_back({"sentence", "\"" + sentence + "\" is also the sentence of '" + o.Path() +
                                            "' in the same level"});
        return false;
      }
    }
    return true;
  });
}

}  // namespace bw::game
