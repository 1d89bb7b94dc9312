#pragma once
// The filling pump: a stationary machine with a turning base and a folded boom of five
// segments. Its start button unfolds the boom segment by segment (5 s each) and starts the
// pour; from then on two hold buttons turn the base to aim the pour. The fill itself belongs to
// the stream's SandParticles and to the detection volume (CollisionDetector), armed 2 s after
// the pour starts. In level 9 the pump introduces itself 10 s after the level starts.
//
//   level 9: start ─10 s─> blink ─1.5 s─> panel, camera on the boom's tip, briefing
//   StartFilling ─25 s─> "Start Now": turning buttons, pour ─2 s─> detection volume armed
//
// Details and choices: docs/machines-mixer-and-pump.md.
#include <array>

#include <glm/vec3.hpp>

#include "platform/core/engine.h"

namespace bw::game {

class PumpFiller : public Component {
  BW_CLASS(PumpFiller)
 public:
  // ---- configured -----------------------------------------------------------------------
  Ref<Object> controls;        ///< the left/right turning buttons, shown once the boom is out
  Ref<Object> controlsParent;  ///< the pump's panel, shown by the level 9 introduction
  Ref<Object> basePart;        ///< the turning base
  Ref<Object> part6, part5, part4, part3, part2;  ///< boom segments, unfolded in this order
  Ref<Object> fillingParticles;                   ///< the pour
  float rotateSpeed = 10.0f;                      ///< degrees per second of the base
  bool moveLeft = false;                          ///< the left button is held
  bool moveRigh = false;                          ///< the right button is held
  Ref<Object> collectionDetector;                 ///< carries the detection volume's box collider
  int count = 0;                                  ///< MissionDone reports received

  // ---- fixed values ---------------------------------------------------------------------
  static constexpr float kIntroSec = 10.0f;   ///< level 9: from the start to the blink
  static constexpr float kBlinkSec = 1.5f;    ///< from the blink to the panel
  static constexpr float kSegmentSec = 5.0f;  ///< each boom segment's unfold
  static constexpr float kArmSec = 2.0f;      ///< from the pour to the detection volume
  static constexpr int kReportsToComplete = 3;
  /// Unfolded local Euler angles of part6, part5, part4, part3, part2.
  inline static const std::array<glm::vec3, 5> kUnfolded{glm::vec3{0, 0, -54}, glm::vec3{0, 0, -160},
                                                         glm::vec3{0, 0, -160}, glm::vec3{0, 0, 126},
                                                         glm::vec3{0, 0, -70}};

  /// Where the boom stands. StartFilling acts once.
  enum class Boom { Folded, Unfolding, Pouring };
  Boom boomState() const { return boom_; }

  void Start() override;
  void Update() override;

  /// The start button's click, passing the button itself: hides it (a missing button is
  /// skipped), unfolds the boom and starts the pour. Acts once; a later call logs one line.
  void StartFilling(Object* button);
  void DownPointerLeft();
  void UpPointerLeft();
  void DownPointerRight();
  void UpPointerRight();
  /// Counts one report; the third completes the level (and every later one reports again).
  void MissionDone();

  // Steps started by delayed calls.
  void Blinking();
  void ForLevel9();
  void CommingUp();

 private:
  void Unfold(size_t segment);
  void BoomOut();

  Boom boom_ = Boom::Folded;
};

}  // namespace bw::game
