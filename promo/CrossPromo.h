#pragma once
// The maker's own interstitial: promotes another of the maker's games with a title and a
// picture, opens that game's page when tapped and closes on request. It prepares itself ahead
// of time (the promotion list, the next game in rotation, its picture), so showing is immediate
// or refused with one line. Sits on the object under the template's canvas, with a canvas group.
#include <string>

#include "platform/core/engine.h"
#include "platform/net/net.h"
#include "platform/time/routine.h"

namespace bw::ui {
class Canvas;
class CanvasGroup;
class RawImage;
class Text;
}  // namespace bw::ui

namespace bw::game {

class CrossPromo : public Component {
  BW_CLASS(CrossPromo)
 public:
  int id = 0;  // declared, unused
  std::string promoText, thumbURL, link;
  std::string crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid;
  net::DownloadPtr www;  ///< the picked game's picture
  Ref<ui::Canvas> thisCanv;
  Ref<ui::Text> txtTitle;         ///< unset: the scene object "_t8t_title"
  Ref<ui::RawImage> imgPromo512;  ///< unset: the scene object "_promo512"
  bool wasPaused = false;         // declared, unused
  bool network = false;           ///< a promotion list has been read
  int countAds = 3;
  static double pickGame;

  CrossPromo();
  void Start() override;

  /// Shows the prepared game, or logs "no ads available" when its picture has not arrived
  /// whole and decoded.
  void showQuilloAds();
  /// Prepares again: a new list download, the next game.
  void requestQuilloAds();
  /// Opens the promoted game's page (http and https only), then closes.
  void goPromoGame();
  /// Hides the interstitial and prepares the next game.
  void closePromoGame();

  /// The interstitial is on screen.
  bool IsShown() const { return shown_; }
  /// The preparation routine has ended (read, failed or given up).
  bool prepared() const { return prepared_; }
  static void ResetForTests() { pickGame = 0; }

 private:
  Routine Prepare();
  bool FindParts();
  void RaiseAboveOthers();
  void SetVisible(bool on);
  RoutineHandle routine_;
  int skipsInRow_ = 0;
  bool shown_ = false;
  bool prepared_ = false;
};

}  // namespace bw::game
