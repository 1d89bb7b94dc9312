/*
 * Walks through a list of hint panels, with count as the shared state that says whose turn it is.
 * Each handler passes its fixed number to Step, which accepts it only when it equals count, then
 * hides that panel, advances count and starts the coroutine that shows the next one.
 */
#include "flow/Tutorial.h"

#include "flow/Preferences.h"
#include "platform/core/text.h"
#include "platform/log/log.h"

namespace bw::game {

void Tutorial::Describe(reflect::ClassBuilder<Tutorial>& c) {
  c.Field("tutorials", &Tutorial::tutorials)
      .Field("count", &Tutorial::count)
      .Handler("CharacterMove", &Tutorial::CharacterMove)
      .Handler("CharacterRotate", &Tutorial::CharacterRotate)
      .Handler("PickUpCar", &Tutorial::PickUpCar)
      .Handler("GunAimSet", &Tutorial::GunAimSet)
      .Handler("ShootFire", &Tutorial::ShootFire)
      .Handler("PlayerHealth", &Tutorial::PlayerHealth)
      .Handler("MissionHelp", &Tutorial::MissionHelp)
      .Handler("MissionKey", &Tutorial::MissionKey)
      .Handler("Radar", &Tutorial::Radar);
}
BW_REGISTER(Tutorial)

namespace {
bool InFirstLevel() { return Preferences::Instance().Level() == 1; }
}  // namespace

// Null for an index outside the list as well as for an entry that refers to no object, so callers
// test the result.
Object* Tutorial::Panel(int k) const {
  // The chain ends at the last configured panel, however few there are.
  if (k < 0 || k >= static_cast<int>(tutorials.size())) return nullptr;
  return tutorials[static_cast<size_t>(k)].Get();
}

void Tutorial::Start() {
  count = 0;
  // Outside level 1 no handler would ever close the first hint, so none is shown there.
  if (!InFirstLevel()) return;
  if (Object* first = Panel(0))
    first->SetActive(true);
  else
    log::Line("Tutorial on '" + GetObject().Path() + "': no first hint panel");
}

void Tutorial::Step(int k) {
  if (!InFirstLevel() || count != k || k >= static_cast<int>(tutorials.size())) return;
  if (Object* panel = Panel(k)) panel->SetActive(false);
  // Advanced before the wait, so the next control already counts during that second.
  // WaitNextMessage reads count after waiting and therefore shows the step current by then, not
  // one already passed.
  count = k + 1;
  StartCoroutine(WaitNextMessage(1));
}

Routine Tutorial::WaitNextMessage(int t) {
  co_await WaitForSeconds(static_cast<float>(t));
  // Step 8 leaves count at 9, which ends the chain.
  if (count >= kSteps) co_return;
  if (Object* next = Panel(count)) next->SetActive(true);
}

void Tutorial::CharacterMove() {
  log::Line("First Click" + text::Str(Preferences::Instance().Level()));
  Step(0);
}
void Tutorial::CharacterRotate() { Step(1); }
void Tutorial::PickUpCar() { Step(2); }
void Tutorial::GunAimSet() { Step(3); }
void Tutorial::ShootFire() { Step(4); }
void Tutorial::PlayerHealth() { Step(5); }
void Tutorial::MissionHelp() { Step(6); }
void Tutorial::MissionKey() { Step(7); }
void Tutorial::Radar() { Step(8); }

}  // namespace bw::game
