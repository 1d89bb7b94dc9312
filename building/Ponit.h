#pragma once
// A marker on a placing point: one flag, cleared when the script starts. No game script reads
// or writes it; it is kept so that scenes carrying it load.
#include "platform/core/object.h"

namespace bw::game {

class Ponit : public Component {
  BW_CLASS(Ponit)
 public:
  bool Assigned = false;  ///< set to false at start

  void Start() override;
};

}  // namespace bw::game
