#pragma once
// The facade of the maker's advertising and cross-promotion SDK, the only part of it the game
// calls. One instance per run: the first registers itself and survives scene loads, later
// copies destroy themselves. It selects the store (ad units and store pages), makes the
// cross-promotion interstitial from its template, requests every ad format its sequences name,
// and shows numbered ad sequences with up to two failovers (docs/promotion.md).
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ads/ads.h"
#include "platform/analytics/analytics.h"
#include "platform/core/engine.h"
#include "promo/AdMob.h"

namespace bw::game {

class CrossPromo;

enum class AdNetwork {
  EMPTY = 0,
  ADMOBINTERSTITIAL = 1,
  ADMOBHOUSEINTERSTITIAL = 2,
  QUILLOINTERSTITIAL = 3,
  ADMOBREWARDEDVIDEO = 4,
};
/// "EMPTY", "ADMOBINTERSTITIAL" ...; a value outside the list gives its number.
std::string AdNetworkName(AdNetwork n);

enum class BannerSize { Banner = 0, MediumRectangle = 1, IABBanner = 2, Leaderboard = 3, SmartBanner = 4 };
enum class AndroidStore { Google = 0, Amazon = 1 };
enum class NativeSize { Small = 0, Medium = 1, Large = 2 };  // declared, read by nothing

/// One call point's sequence: the kind to show at each call, repeating, and its failovers.
struct AdSequence {
  int count = 0;
  std::vector<AdNetwork> adSequence;
  AdNetwork failOver = AdNetwork::EMPTY;
  AdNetwork failOver2 = AdNetwork::EMPTY;
  bool skipFirst = true;
  bool isFirst = true;

  int Count() const { return count; }
  void Count(int value) { count = value; }
  /// The stored value; clears it in the same step.
  bool IsFirst() {
    const bool was = isFirst;
    isFirst = false;
    return was;
  }
};

class QuilloSdk : public Component {
  BW_CLASS(QuilloSdk)
 public:
  std::vector<AdSequence> adSequences;
  bool admobBanner = false;
  bool admobNative = false;
  bool hideNativeOnStart = false;
  BannerSize admobBannerSize = BannerSize::SmartBanner;
  ads::AdPosition admobBannerPosition = ads::AdPosition::Bottom;
  ads::AdPosition admobNativePosition = ads::AdPosition::Bottom;
  bool initialized = false;
  std::string bundleIdentifier;
  AndroidStore androidStore = AndroidStore::Google;
  std::string gpMoreFunURL, gpRateUsURL;
  std::string gpAdmobBannerID, gpAdmobInterstitialID, gpAdmobNativeID, gpAdmobHouseInterstitialID,
      gpAdmobRewardedID;
  std::string amRateUsURL;
  std::string amAdmobBannerID, amAdmobInterstitialID, amAdmobNativeID, amAdmobHouseInterstitialID,
      amAdmobRewardedID;
  // The iOS store's values; this build reads none of them.
  std::string aSMoreFunURL, aSRateUsURL, aSAdmobBannerID, aSAdmobInterstitialID, aSAdmobNativeID,
      aSAdmobHouseInterstitialID, aSAdmobRewardedID;
  std::string moreFunURL, rateUsURL;
  std::string admobBannerID, admobNativeID, admobInterstitialID, admobHouseInterstitialID, admobRewardedID;
  bool initAdmobBanner = false, initAdmobNative = false, initAdmobInterstitial = false,
       initAdmobHouseInterstitial = false, initAdmobRewarded = false;
  std::map<std::string, std::string> revmobIds;  // declared, never used
  std::string store;
  static Ref<QuilloSdk> _instance;
  Ref<Object> QuilloCrossPromo;  ///< template of the cross-promotion interstitial
  Ref<CrossPromo> crossPromo;
  AdMob adMob;

  QuilloSdk();

  /// The registered instance; when none is, the first in the loaded scenes, registered and kept
  /// across scene loads. Initialises it (once).
  static QuilloSdk* Instance();
  void Awake() override;

  void ShowSequence(int sequenceId);
  /// Shows one kind; true when it was shown or needs no showing.
  bool showAdNetwork(AdNetwork currNetwork);
  bool ShowAdmobRewardedVideo();
  void ShowBanner();
  void HideBanner();
  void ShowNative();
  void HideNative();
  void initializeAdmobBanner();
  void initializeAdmobNative();
  const std::string& MoreFunURL() const { return moreFunURL; }
  const std::string& RateUsURL() const { return rateUsURL; }
  void LogScreen(std::string_view title);
  void SetGenderAge(analytics::Gender gender, int age);
  bool ShowTesselAd();
  bool ShowTesselRewardedAd();
  bool isTesselRewardedAvailable() const { return true; }

  /// Back to the start of a run: no instance (tests).
  static void ResetForTests() { _instance.Reset(); }

 private:
  void initialize();
  void initAdNetwork(AdNetwork n);
  void initializeAdmobInterstitial();
  void initializeAdmobHouseInterstitial();
  void initializeAdmobRewardedVideo();
  void ShowFailover(AdNetwork current, AdNetwork failOver, AdNetwork failOver2);
  bool ShowAdmobInterstitial();
  bool ShowAdmobHouseInterstitial();
  bool showQuilloInterstitial();
  void initializeTesselAds() {}
};

}  // namespace bw::game

namespace bw::reflect {
/// A kind of ad by its number, 0 to 4; anything else is a problem of the scene.
template <>
struct FieldTraits<bw::game::AdNetwork> {
  static std::string Name() { return "ad kind (0 to 4)"; }
  static std::optional<std::string> Assign(bw::game::AdNetwork& f, const Value& v, const Resolver& r);
  static void Copy(const bw::game::AdNetwork& a, bw::game::AdNetwork& b, const Remap&) { b = a; }
};
/// {"adSequence": [1, 0], "failOver": 3, "failOver2": 0, "skipFirst": true}
template <>
struct FieldTraits<bw::game::AdSequence> {
  static std::string Name() { return "ad sequence"; }
  static std::optional<std::string> Assign(bw::game::AdSequence& f, const Value& v, const Resolver& r);
  static void Copy(const bw::game::AdSequence& a, bw::game::AdSequence& b, const Remap&) { b = a; }
};
}  // namespace bw::reflect
