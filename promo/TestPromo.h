#pragma once
// Two test buttons of a development scene for the cross-promotion interstitial.
#include "platform/core/engine.h"

namespace bw::game {

class TestPromo : public Component {
  BW_CLASS(TestPromo)
 public:
  /// The first CrossPromo of the loaded scenes shows its interstitial; none: nothing happens.
  void btnQuilloShowAds();
  /// The first CrossPromo of the loaded scenes requests its list; none: nothing happens.
  void btnQuilloRequestAds();
};

}  // namespace bw::game
