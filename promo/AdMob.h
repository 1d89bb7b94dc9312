#pragma once
// The ad network wrapper: the only code that talks to the advertising SDK about banners, the
// native express view, interstitials and rewarded videos. A plain object owned by the SDK
// facade for the whole run; it takes no decision about when to show and never retries.
// Every event it listens to is one line in the development log (docs/promotion.md).
#include <memory>
#include <string>

#include "platform/ads/ads.h"

namespace bw::game {

class AdMob {
 public:
  std::unique_ptr<ads::BannerView> bannerView;
  std::unique_ptr<ads::NativeExpressAdView> nativeExpressAdView;
  std::unique_ptr<ads::InterstitialAd> interstitial;
  std::unique_ptr<ads::InterstitialAd> houseInterstitial;
  ads::RewardBasedVideoAd* rewardBasedVideo = nullptr;  ///< the SDK's shared object, not owned
  bool hideNative = false;
  // Test handsets and tablets, by the SDK's device hash; no request uses them.
  std::string note5, lgg2, s6, tab, lgg3, lgg3b;

  AdMob();

  void RequestBanner(const std::string& adID, ads::AdSize adSize, ads::AdPosition adPosition);
  void ShowAdmobBanner();
  void HideAdmobBanner();
  void RequestNativeExpressAdView(const std::string& adID, ads::AdPosition adPosition);
  void ShowAdmobNative();
  void HideAdmobNative();
  /// Keeps an interstitial that is loading, or loaded and not yet shown; otherwise replaces it
  /// (the old object is destroyed first) and loads a new one.
  void RequestInterstitial(const std::string& adUnitId);
  /// Shows the interstitial when it has finished loading; false otherwise.
  bool ShowInterstitial();
  void RequestHouseInterstitial(const std::string& adUnitId);
  bool ShowHouseInterstitial();
  void RequestRewardBasedVideo(const std::string& adUnitId);

  // The SDK's events.
  void HandleOnAdLoaded(const ads::Sender& sender, const ads::EventArgs& args);
  void HandleOnAdLoadedNative(const ads::Sender& sender, const ads::EventArgs& args);
  void HandleOnAdFailedToLoad(const ads::Sender& sender, const ads::AdFailedToLoadEventArgs& args);
  void HandleOnAdOpened(const ads::Sender& sender, const ads::EventArgs& args);
  void HandleOnAdClosed(const ads::Sender& sender, const ads::EventArgs& args);
  void HandleOnAdLeavingApplication(const ads::Sender& sender, const ads::EventArgs& args);
  void HandleRewardBasedVideoLoaded(const ads::Sender& sender, const ads::EventArgs& args);
  void HandleRewardBasedVideoFailedToLoad(const ads::Sender& sender,
                                          const ads::AdFailedToLoadEventArgs& args);
  void HandleRewardBasedVideoOpened(const ads::Sender& sender, const ads::EventArgs& args);
  void HandleRewardBasedVideoStarted(const ads::Sender& sender, const ads::EventArgs& args);
  void HandleRewardBasedVideoClosed(const ads::Sender& sender, const ads::EventArgs& args);
  void HandleRewardBasedVideoRewarded(const ads::Sender& sender, const ads::Reward& args);
  void HandleRewardBasedVideoLeftApplication(const ads::Sender& sender, const ads::EventArgs& args);

  /// The ad network's published sample units, used in development builds.
  static constexpr const char* kSampleBanner = "ca-app-pub-3940256099942544/6300978111";
  static constexpr const char* kSampleNative = "ca-app-pub-3940256099942544/2177258514";
  static constexpr const char* kSampleInterstitial = "ca-app-pub-3940256099942544/1033173712";
  static constexpr const char* kSampleRewarded = "ca-app-pub-3940256099942544/5224354917";

 private:
  void AttachViewHandlers(ads::AdView& view, bool native);
  void RequestFullScreen(std::unique_ptr<ads::InterstitialAd>& slot, const std::string& adUnitId);
  bool rewardHandlersAttached_ = false;
};

}  // namespace bw::game
