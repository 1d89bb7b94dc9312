#pragma once
// A chain of hint panels for level 1, each closed by the control it explains: the first panel
// shows at start, a handler used in its turn hides its panel and, 1 s later, the next one
// shows; a handler out of turn, or outside level 1, does nothing. Details:
// docs/story-and-credits.md. No shipped level places it: its hints name controls this game
// does not have, and the objective panel guides the player instead.
#include <vector>

#include "platform/core/engine.h"

namespace bw::game {

class Tutorial : public Component {
  BW_CLASS(Tutorial)
 public:
  std::vector<Ref<Object>> tutorials;  ///< the hint panels, in step order (nine in the design)
  int count = 0;                       ///< the current step

  static constexpr int kSteps = 9;  ///< the step handlers below, 0 to 8

  void Start() override;
  void CharacterMove();    ///< step 0; also logs "First Click" and the level on every call
  void CharacterRotate();  ///< step 1
  void PickUpCar();        ///< step 2
  void GunAimSet();        ///< step 3
  void ShootFire();        ///< step 4
  void PlayerHealth();     ///< step 5
  void MissionHelp();      ///< step 6
  void MissionKey();       ///< step 7
  void Radar();            ///< step 8

  /// After `t` seconds shows the hint of the current step, while there is one.
  Routine WaitNextMessage(int t);

 private:
  void Step(int k);
  Object* Panel(int k) const;
};

}  // namespace bw::game
