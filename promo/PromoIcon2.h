#pragma once
// A small tappable picture advertising another of the maker's games. Hidden while its list and
// picture load, shown once the picture has arrived whole; a tap opens the game's page (http and
// https only) and prepares the next game in rotation. A hidden icon takes no taps. Sits on an
// interface object with a canvas group and a raw image.
#include <string>

#include "platform/core/engine.h"
#include "platform/net/net.h"
#include "platform/time/routine.h"

namespace bw::ui {
class RawImage;
}

namespace bw::game {

class PromoIcon2 : public Component {
  BW_CLASS(PromoIcon2)
 public:
  int id = 0;  // declared, unused
  std::string promoText, thumbURL, link;
  std::string crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid;
  Ref<ui::RawImage> promoImage;
  int countAds = 3;
  static double pickGame;

  PromoIcon2();
  void Start() override;
  /// Opens the promoted game's page and prepares the next game. Nothing while hidden.
  void goPromoGame();

  bool IsShown() const { return shown_; }
  /// The routine has ended: shown, or hidden for good until the next tap.
  bool settled() const { return settled_; }
  static void ResetForTests() { pickGame = 0; }

 private:
  Routine Prepare();
  void SetVisible(bool on);
  RoutineHandle routine_;
  int skipsInRow_ = 0;
  bool shown_ = false;
  bool settled_ = false;
};

}  // namespace bw::game
