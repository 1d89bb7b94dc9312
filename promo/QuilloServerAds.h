#pragma once
// The ad-settings reader: once per run it downloads the maker's ad-settings document, finds
// the running game's entry and publishes whether advertising is on for it in `adsEnabling`.
// Nothing in the game consults the flag yet. One instance per run survives scene loads; a
// later copy destroys itself. Document format and log lines: docs/promotion.md.
#include <string>

#include "platform/core/engine.h"
#include "platform/time/routine.h"

namespace bw::game {

class QuilloServerAds : public Component {
  BW_CLASS(QuilloServerAds)
 public:
  /// Advertising is on for this game. Configured start value; the document overwrites it.
  bool adsEnabling = true;
  static Ref<QuilloServerAds> _instance;
  int id = 0;             // declared, unused
  std::string promoText;  // bundleId text of the last entry examined
  std::string adsValue;   // adsEnabled text of the matched entry
  std::string crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid;
  int countAds = 3;
  static double pickGame;

  QuilloServerAds();

  /// The registered instance; when none is, the first one in the loaded scenes, registered and
  /// kept across scene loads. Starts nothing.
  static QuilloServerAds* Instance();
  /// Registers the first instance; a later one destroys itself.
  void Awake() override;
  /// Starts the download of the settings document.
  void Start() override;

  /// The routine has ended (with or without success).
  bool finished() const { return finished_; }
  /// Back to the start of a run: no instance, rotation counter 0 (tests).
  static void ResetForTests();

 private:
  Routine Fetch();
  bool finished_ = false;
};

}  // namespace bw::game
