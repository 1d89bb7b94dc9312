/*
 * Requests, shows and hides the game's ads: a banner, a native view, two separate interstitials
 * and a rewarded video. A request picks the ad unit, sets up the ad object and starts loading;
 * showing is a separate, later call that does nothing until a request has been made. Banner,
 * native and video events come back to handlers of this class, which write them to the log. The
 * native loaded handler can also hide its view again.
 */
#include "promo/AdMob.h"

#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/os/os.h"

namespace bw::game {

namespace {
// In a development build every request uses the published sample unit of its format.
std::string Unit(const std::string& given, const char* sample) {
  // The given id is ignored in a development build, so test runs never request the live unit.
  return os::IsDevelopmentBuild() ? sample : given;
}
ads::AdRequest DefaultRequest() { return ads::AdRequest::Builder().Build(); }
}  // namespace

AdMob::AdMob()
    : note5("5A1D2E0C7B94F3A86E21D09C4B7F18A2"),
      lgg2("C38E7A1F04B26D95E8A3174F0C6B2D59"),
      s6("9F04B7E2A61C3D58B0E47A92F16C3D80"),
      tab("E6B1093C5A7F24D8C1E0B97A36F45D12"),
      lgg3("71D4C8A0F3E25B96A4D10C7E8B3F2A65"),
      lgg3b("0b8e4f27c91a6d35e20f7b4c8a19d6e3f") {}

// Wires a banner or native view to this object; only the loaded handler differs between the two.
// Handlers belong to the view, so each newly created view needs this call. The lambdas hold a bare
// this, so the AdMob object must outlive the events of its views.
void AdMob::AttachViewHandlers(ads::AdView& view, bool native) {
  if (native)
    view.OnAdLoaded.Add(
        [this](const ads::Sender& s, const ads::EventArgs& a) { HandleOnAdLoadedNative(s, a); });
  else
    view.OnAdLoaded.Add([this](const ads::Sender& s, const ads::EventArgs& a) { HandleOnAdLoaded(s, a); });
  view.OnAdFailedToLoad.Add(
      [this](const ads::Sender& s, const ads::AdFailedToLoadEventArgs& a) { HandleOnAdFailedToLoad(s, a); });
  view.OnAdOpening.Add([this](const ads::Sender& s, const ads::EventArgs& a) { HandleOnAdOpened(s, a); });
  view.OnAdClosed.Add([this](const ads::Sender& s, const ads::EventArgs& a) { HandleOnAdClosed(s, a); });
  view.OnAdLeavingApplication.Add(
      [this](const ads::Sender& s, const ads::EventArgs& a) { HandleOnAdLeavingApplication(s, a); });
}

void AdMob::RequestBanner(const std::string& adID, ads::AdSize adSize, ads::AdPosition adPosition) {
  const std::string unit = Unit(adID, kSampleBanner);
  bannerView.reset();  // the replaced view goes first: one banner at a time
  bannerView = std::make_unique<ads::BannerView>(unit, adSize, adPosition);
  const ads::AdRequest request = DefaultRequest();
  // Attached before LoadAd, so that no load event can arrive without a listener.
  AttachViewHandlers(*bannerView, false);
  bannerView->LoadAd(request);
}

// Without a banner requested earlier this does nothing, and so does hiding.
void AdMob::ShowAdmobBanner() {
  if (bannerView) bannerView->Show();
}

void AdMob::HideAdmobBanner() {
  if (bannerView) bannerView->Hide();
}

void AdMob::RequestNativeExpressAdView(const std::string& adID, ads::AdPosition adPosition) {
  const std::string unit = Unit(adID, kSampleNative);
  // As with the banner, the old view is destroyed before its successor is created, so two never
  // exist side by side.
  nativeExpressAdView.reset();
  nativeExpressAdView = std::make_unique<ads::NativeExpressAdView>(unit, ads::AdSize{280, 250}, adPosition);
  const ads::AdRequest request = DefaultRequest();
  // The native flag selects the loaded handler that respects hideNative.
  AttachViewHandlers(*nativeExpressAdView, true);
  nativeExpressAdView->LoadAd(request);
}

void AdMob::ShowAdmobNative() {
  if (nativeExpressAdView) nativeExpressAdView->Show();
}

void AdMob::HideAdmobNative() {
  if (nativeExpressAdView) nativeExpressAdView->Hide();
}

// Shared by both interstitials, each with its own slot, so one loading does not hold up the other.
// While the slot's ad is loading or waiting to be shown the call returns early, even if another
// unit id is passed. An ad that is neither, such as one that failed to load, is replaced.
void AdMob::RequestFullScreen(std::unique_ptr<ads::InterstitialAd>& slot, const std::string& adUnitId) {
  const std::string unit = Unit(adUnitId, kSampleInterstitial);
  // A call point faster than a load must not throw the pending ad away: it would never show.
  if (slot && (slot->IsLoading() || slot->IsLoaded())) return;
  slot.reset();
  slot = std::make_unique<ads::InterstitialAd>(unit);
  slot->LoadAd(DefaultRequest());
}

void AdMob::RequestInterstitial(const std::string& adUnitId) { RequestFullScreen(interstitial, adUnitId); }

void AdMob::RequestHouseInterstitial(const std::string& adUnitId) {
  RequestFullScreen(houseInterstitial, adUnitId);
}

// Returns false when nothing is ready, so the caller can carry on or try something else. It does
// not request a successor; that takes another RequestInterstitial.
bool AdMob::ShowInterstitial() {
  if (!interstitial || !interstitial->IsLoaded()) return false;
  interstitial->Show();
  return true;
}

// Works on the house slot alone; the state of the other interstitial plays no part.
bool AdMob::ShowHouseInterstitial() {
  if (!houseInterstitial || !houseInterstitial->IsLoaded()) return false;
  houseInterstitial->Show();
  return true;
}

// The rewarded video is one shared instance that this class points to but does not own. Unlike the
// other formats it is not recreated for a request, and its unit is passed when loading.
void AdMob::RequestRewardBasedVideo(const std::string& adUnitId) {
  const std::string unit = Unit(adUnitId, kSampleRewarded);
  rewardBasedVideo = &ads::RewardBasedVideoAd::Instance();
  // The instance lives on between requests, so handlers are added only the first time. Adding them
  // at every request would run each handler several times per event.
  if (!rewardHandlersAttached_) {
    rewardHandlersAttached_ = true;
    auto& v = *rewardBasedVideo;
    v.OnAdLoaded.Add(
        [this](const ads::Sender& s, const ads::EventArgs& a) { HandleRewardBasedVideoLoaded(s, a); });
    v.OnAdFailedToLoad.Add([this](const ads::Sender& s, const ads::AdFailedToLoadEventArgs& a) {
      HandleRewardBasedVideoFailedToLoad(s, a);
    });
    v.OnAdOpening.Add(
        [this](const ads::Sender& s, const ads::EventArgs& a) { HandleRewardBasedVideoOpened(s, a); });
    v.OnAdStarted.Add(
        [this](const ads::Sender& s, const ads::EventArgs& a) { HandleRewardBasedVideoStarted(s, a); });
    v.OnAdRewarded.Add(
        [this](const ads::Sender& s, const ads::Reward& a) { HandleRewardBasedVideoRewarded(s, a); });
    v.OnAdClosed.Add(
        [this](const ads::Sender& s, const ads::EventArgs& a) { HandleRewardBasedVideoClosed(s, a); });
    v.OnAdLeavingApplication.Add([this](const ads::Sender& s, const ads::EventArgs& a) {
      HandleRewardBasedVideoLeftApplication(s, a);
    });
  }
  // Comes after the handlers are in place, so the first load is reported as well.
  rewardBasedVideo->LoadAd(DefaultRequest(), unit);
}

void AdMob::HandleOnAdLoaded(const ads::Sender&, const ads::EventArgs&) {
  log::Line("OnAdLoaded event received.");
}

// hideNative is read when the ad arrives, so a value set while it was still loading takes effect
// here.
void AdMob::HandleOnAdLoadedNative(const ads::Sender&, const ads::EventArgs&) {
  log::Line("OnAdLoaded event received.");
  if (hideNative) HideAdmobNative();
}

// Message carries the reason given by the ads library. The failed view stays in place until the
// next request replaces it.
void AdMob::HandleOnAdFailedToLoad(const ads::Sender&, const ads::AdFailedToLoadEventArgs& args) {
  log::Line("Interstitial Failed to load: " + args.Message);
}

void AdMob::HandleOnAdOpened(const ads::Sender&, const ads::EventArgs&) {
  log::Line("HandleAdOpened event received");
}

void AdMob::HandleOnAdClosed(const ads::Sender&, const ads::EventArgs&) {
  log::Line("HandleAdClosed event received");
}

void AdMob::HandleOnAdLeavingApplication(const ads::Sender&, const ads::EventArgs&) {
  log::Line("HandleAdLeftApplication event received");
}

void AdMob::HandleRewardBasedVideoLoaded(const ads::Sender&, const ads::EventArgs&) {
  log::Line("HandleRewardBasedVideoLoaded event received");
}

// Nothing is retried here; another attempt needs a new RequestRewardBasedVideo.
void AdMob::HandleRewardBasedVideoFailedToLoad(const ads::Sender&, const ads::AdFailedToLoadEventArgs& args) {
  log::Line("HandleRewardBasedVideoFailedToLoad event received with message: " + args.Message);
}

void AdMob::HandleRewardBasedVideoOpened(const ads::Sender&, const ads::EventArgs&) {
  log::Line("HandleRewardBasedVideoOpened event received");
}

void AdMob::HandleRewardBasedVideoStarted(const ads::Sender&, const ads::EventArgs&) {
  log::Line("HandleRewardBasedVideoStarted event received");
}

void AdMob::HandleRewardBasedVideoClosed(const ads::Sender&, const ads::EventArgs&) {
  log::Line("HandleRewardBasedVideoClosed event received");
}

// The reward's amount and type go to the log only; this handler credits nothing to the player.
void AdMob::HandleRewardBasedVideoRewarded(const ads::Sender&, const ads::Reward& args) {
  log::Line("HandleRewardBasedVideoRewarded event received for " + text::Str(args.Amount) + " " + args.Type);
}

void AdMob::HandleRewardBasedVideoLeftApplication(const ads::Sender&, const ads::EventArgs&) {
  log::Line("HandleRewardBasedVideoLeftApplication event received");
}

}  // namespace bw::game
