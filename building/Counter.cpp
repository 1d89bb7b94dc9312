/*
 * Keeps the slot and course numbers of a layered building task and decides which course can
 * receive pieces. Counting advances the slot, and ManageLines advances the course and updates the
 * box triggers.
 */
#include "building/Counter.h"

#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"

namespace bw::game {

void Counter::Describe(reflect::ClassBuilder<Counter>& c) {
  c.Field("count", &Counter::count)
      .Field("lineCount", &Counter::lineCount)
      .Field("brickHand", &Counter::brickHand)
      .Field("cementHand", &Counter::cementHand)
      .Field("lines", &Counter::lines)
      .Handler("Counting", &Counter::Counting)
      .Handler("ManageLines", &Counter::ManageLines);
}
BW_REGISTER(Counter)

void Counter::Counting() { count += 1; }

// With three courses and lineCount 0, the first call enables only lines[1]; the third makes
// lineCount 3, which matches no index, so all are disabled.
void Counter::ManageLines() {
  lineCount += 1;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    Object* line = lines[i].Get();
    physics::BoxCollider* box = line ? line->GetComponent<physics::BoxCollider>() : nullptr;
    if (!box) {
      log::Line("Counter: course " + text::Str(i) +
                (line ? " '" + line->Path() + "' has no BoxCollider" : " is not set"));
      continue;
    }
    box->SetEnabled(i == lineCount);
  }
}

}  // namespace bw::game
