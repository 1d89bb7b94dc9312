#pragma once
// A custom native template ad drawn in the game's own interface: the script initialises the
// advertising SDK, loads one ad of template 10085730 from the ad network's test ad unit when it
// starts, and shows the ad's picture in its raw image. Templates 10063170 and 10085730 are
// displayed; any other is only logged. Sits on a front-end interface object; with a canvas group
// there it stays hidden (and takes no taps) until an ad is displayed.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/ads/ads.h"
#include "platform/core/engine.h"

namespace bw::ui {
class RawImage;
}

namespace bw::game {

class AdMobNativeAdvance : public Component {
  BW_CLASS(AdMobNativeAdvance)
 public:
  bool adLoaded = false;
  std::shared_ptr<ads::CustomNativeTemplateAd> customNativeTemplateAd;
  static constexpr int32_t NATIVE_AD_TEMPLATE_1 = 10063170;
  static constexpr int32_t NATIVE_AD_TEMPLATE_2 = 10085730;
  std::string mainImageTexture;  ///< the texture of the picture asset "Image2"
  std::string headline;          ///< stored, not displayed
  static constexpr const char* AdUnitId = "ca-app-pub-3940256099942544/2247696110";
  static constexpr const char* TemplateId = "10085730";
  static constexpr const char* kSampleAppId = "ca-app-pub-3940256099942544~3347511713";
  Ref<ui::RawImage> imgMain;

  void Start() override;
  void Update() override;
  void OnDestroy() override;

  /// A tap on the displayed picture: the click on "MainImage" is reported. Nothing before an
  /// ad is displayed.
  void AdClicked();
  void HandleCustomNativeAdLoaded(const ads::Sender& sender, const ads::CustomNativeEventArgs& args);
  void HandleNativeAdFailedToLoad(const ads::Sender& sender, const ads::AdFailedToLoadEventArgs& args);
  /// Given to no loader: nothing calls it.
  void HandleCustomNativeAdClicked(ads::CustomNativeTemplateAd& ad, const std::string& assetName);

  /// An ad's picture is on screen.
  bool IsDisplayed() const { return displayed_; }
  const ads::AdLoader* loader() const { return adLoader_.get(); }

 private:
  void RequestNativeAd();
  void SetVisible(bool on);
  std::unique_ptr<ads::AdLoader> adLoader_;
  bool displayed_ = false;
};

}  // namespace bw::game
