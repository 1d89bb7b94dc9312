/*
 * Loads one custom native ad at start and shows its picture once the ad has arrived and passed the
 * checks. The loader's event handler only stores the ad and raises adLoaded; Update picks the flag
 * up, reads the assets and does the interface work. The object is hidden in Start and becomes
 * visible only when Update accepts the ad, and from then on displayed_ lets taps through to it.
 */
#include "promo/AdMobNativeAdvance.h"

#include "platform/log/log.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"

namespace bw::game {

void AdMobNativeAdvance::Describe(reflect::ClassBuilder<AdMobNativeAdvance>& c) {
  c.Field("imgMain", &AdMobNativeAdvance::imgMain).Handler("AdClicked", &AdMobNativeAdvance::AdClicked);
}
BW_REGISTER(AdMobNativeAdvance)

void AdMobNativeAdvance::Start() {
  ads::AdsService::Of(GetWorld()).Initialize(kSampleAppId);
  SetVisible(false);
  adLoaded = false;
  RequestNativeAd();
}

void AdMobNativeAdvance::OnDestroy() {
  // The loader's handlers point at this script: the loader goes with it, its load dropped.
  adLoader_.reset();
  // Released after the loader, so no load event can store a new ad once this one is dropped.
  customNativeTemplateAd.reset();
}

void AdMobNativeAdvance::SetVisible(bool on) {
  if (auto* group = GetComponent<ui::CanvasGroup>()) {
    // Alpha alone would leave an invisible picture that still catches taps, so all three change
    // together.
    group->alpha = on ? 1.0f : 0.0f;
    group->interactable = on;
    group->blocksRaycasts = on;
  }
}

void AdMobNativeAdvance::RequestNativeAd() {
  adLoader_ = ads::AdLoader::Builder(AdUnitId).ForCustomNativeAd(TemplateId).Build();
  // Both handlers are attached before LoadAd, so even a result that comes back at once finds them.
  adLoader_->OnCustomNativeTemplateAdLoaded.Add(
      [this](const ads::Sender& s, const ads::CustomNativeEventArgs& a) {
        HandleCustomNativeAdLoaded(s, a);
      });
  adLoader_->OnAdFailedToLoad.Add([this](const ads::Sender& s, const ads::AdFailedToLoadEventArgs& a) {
    HandleNativeAdFailedToLoad(s, a);
  });
  adLoader_->LoadAd(ads::AdRequest::Builder().Build());
  log::Line("Ad ID : " + adLoader_->adUnitId());
}

void AdMobNativeAdvance::HandleCustomNativeAdLoaded(const ads::Sender&,
                                                    const ads::CustomNativeEventArgs& args) {
  // Sharing ownership keeps the ad alive after the event ends, for Update and for later taps.
  customNativeTemplateAd = args.nativeAd;
  adLoaded = true;
}

void AdMobNativeAdvance::HandleNativeAdFailedToLoad(const ads::Sender&,
                                                    const ads::AdFailedToLoadEventArgs& args) {
  log::Line("Ad Loader fail event received with message: " + args.Message);
}

void AdMobNativeAdvance::HandleCustomNativeAdClicked(ads::CustomNativeTemplateAd&,
                                                     const std::string& assetName) {
  log::Line("Native ad asset with name " + assetName + " was clicked.");
}

void AdMobNativeAdvance::Update() {
  if (!adLoaded) return;
  // Cleared before the checks, so a rejected ad is examined and logged once, not on every frame.
  adLoaded = false;
  ads::CustomNativeTemplateAd* ad = customNativeTemplateAd.get();
  if (!ad) return;
  mainImageTexture = ad->GetTexture2D("Image2");
  headline = ad->GetText("Headline");
  const std::string id = ad->GetCustomTemplateId();
  log::Line("temlate id : " + id);
  for (const std::string& name : ad->GetAvailableAssetNames()) log::Line("available assets name : " + name);
  // The id is text and is compared with the decimal form of the constants: "10063170" is the first
  // template, and "10085730", the one RequestNativeAd asks for, is the second.
  const bool first = id == std::to_string(NATIVE_AD_TEMPLATE_1);
  if (!first && id != std::to_string(NATIVE_AD_TEMPLATE_2)) return;  // an unknown template is not shown
  // An ad without its picture, or no image to put it in, would show an empty frame.
  if (mainImageTexture.empty() || !imgMain) {
    log::Line(mainImageTexture.empty() ? "Native ad not displayed: no picture asset Image2"
                                       : "Native ad not displayed: no imgMain");
    return;
  }
  if (!first) log::Line("template 2 displayed");
  imgMain->texture = mainImageTexture;
  if (first) log::Line("template 1 displayed");
  SetVisible(true);
  // The impression is counted once, when the player can first see the ad.
  if (!displayed_) ad->RecordImpression();
  displayed_ = true;
}

void AdMobNativeAdvance::AdClicked() {
  // displayed_ alone is not enough: OnDestroy drops the ad without clearing it.
  if (!displayed_ || !customNativeTemplateAd) return;
  customNativeTemplateAd->PerformClick("MainImage");
  log::Line("Clicking on native MainImage");
}

}  // namespace bw::game
