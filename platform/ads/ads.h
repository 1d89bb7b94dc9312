#pragma once
// The advertising SDK as the game sees it: banner and native express views, interstitials, the
// one shared rewarded-video object and custom native template ads (an AdLoader delivers a
// CustomNativeTemplateAd whose assets the game draws itself). The objects
// work against the World's AdsService, whose provider decides how each load ends. The only
// provider is the offline one: it serves test ads drawn by the game itself and can be told, per
// ad unit, to fill, not fill, fail or be slow, so every failover path can be played.
//
//   auto banner = std::make_unique<bw::ads::BannerView>(unit, bw::ads::AdSize::Banner,
//   bw::ads::AdPosition::Bottom); banner->OnAdLoaded.Add([](const bw::ads::Sender&, const
//   bw::ads::EventArgs&) { ... }); banner->LoadAd(bw::ads::AdRequest::Builder().Build());
//
// Loads and shows complete later, in the frame's input phase, on the main thread; events are
// delivered there, never inside the call that caused them. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/ref.h"
#include "platform/net/net.h"

namespace bw {
class World;
class Object;
}  // namespace bw

namespace bw::ads {

// ---- requests, sizes, positions, events ------------------------------------------------------

/// The SDK's seven placements.
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

/// An ad size in the SDK's units (density-independent points). `fullWidth`: the smart banner,
/// as wide as the screen with the SDK's height.
struct AdSize {
  int width = 0, height = 0;
  bool fullWidth = false;
  static const AdSize Banner;           ///< 320 × 50
  static const AdSize MediumRectangle;  ///< 300 × 250
  static const AdSize IABBanner;        ///< 468 × 60
  static const AdSize Leaderboard;      ///< 728 × 90
  static const AdSize SmartBanner;      ///< screen width × 50
  bool operator==(const AdSize&) const = default;
};

/// A default request: no keywords, targeting, test devices or extras.
class AdRequest {
 public:
  class Builder {
   public:
    Builder& AddTestDevice(std::string id) {
      testDevices_.push_back(std::move(id));
      return *this;
    }
    AdRequest Build() const { return AdRequest(testDevices_); }

   private:
    std::vector<std::string> testDevices_;
  };
  const std::vector<std::string>& testDevices() const { return testDevices_; }

 private:
  explicit AdRequest(std::vector<std::string> devices) : testDevices_(std::move(devices)) {}
  std::vector<std::string> testDevices_;
};

/// The object an event comes from (the SDK passes it as the sender).
struct Sender {
  const void* object = nullptr;
};
struct EventArgs {};
struct AdFailedToLoadEventArgs {
  std::string Message;
};
struct Reward {
  std::string Type;
  double Amount = 0;
};
class CustomNativeTemplateAd;
struct CustomNativeEventArgs {
  std::shared_ptr<CustomNativeTemplateAd> nativeAd;
};

/// An event: handlers run in the order they were added.
template <class Args>
class Event {
 public:
  using Handler = std::function<void(const Sender&, const Args&)>;
  void Add(Handler h) { handlers_.push_back(std::move(h)); }
  size_t HandlerCount() const { return handlers_.size(); }
  void Raise(const Sender& sender, const Args& args) const {
    const auto copy = handlers_;  // a handler may add another
    for (const auto& h : copy) h(sender, args);
  }

 private:
  std::vector<Handler> handlers_;
};

// ---- the provider's behaviour ----------------------------------------------------------------

/// How the offline provider ends the loads of an ad unit.
enum class Fill {
  Fill,    ///< loads after `delaySec`
  NoFill,  ///< fails after `delaySec` with "No fill"
  Fail,    ///< fails after `delaySec` with "Internal error"
  Slow,    ///< loads after `slowSec`
};
struct UnitBehaviour {
  Fill fill = Fill::Fill;
  double delaySec = 0.5;  ///< real seconds from the request to the load's end
  double slowSec = 30.0;
};

/// One asset of a custom template ad: a text, or a picture drawn by the provider (empty
/// `value`) or fetched from an address through the capped picture download.
struct TemplateAsset {
  std::string name;
  bool picture = false;
  std::string value;
};
/// What the offline provider serves for a template: its assets in the SDK's order and where a
/// click takes the player.
struct TemplateAdContent {
  std::vector<TemplateAsset> assets;
  std::string clickUrl;
};
/// A click or an impression reported by a custom template ad, in the order they came.
struct TemplateReport {
  std::string templateId;
  std::string event;  ///< "impression" or "click <asset>"
  bool operator==(const TemplateReport&) const = default;
};

/// Parses "fill", "nofill", "fail" or "slow".
std::optional<Fill> ParseFill(std::string_view text);

/// Kinds of ad object, for counting live objects.
enum class Format { Banner, Native, Interstitial, RewardedVideo, CustomTemplateLoader };

class AdObject;
class RewardBasedVideoAd;

/// The SDK of one World (a World service): the offline provider, the live ad objects, and the
/// test ads it draws. Loads run on real (unscaled) time.
class AdsService {
 public:
  explicit AdsService(World& world);
  ~AdsService();
  AdsService(const AdsService&) = delete;
  AdsService& operator=(const AdsService&) = delete;
  static AdsService& Of(World& world);

  /// The behaviour for ad units without one of their own (default: fill after 0.5 s).
  void SetDefaultBehaviour(UnitBehaviour b) { default_ = b; }
  void SetBehaviour(const std::string& adUnit, UnitBehaviour b) { units_[adUnit] = b; }
  const UnitBehaviour& BehaviourOf(const std::string& adUnit) const;
  /// The custom template an ad unit's custom template loads get ("" for every unit without one
  /// of its own: the first template the loader accepts). The ad network decides the template,
  /// so it may be one the loader did not name.
  void SetServedTemplate(const std::string& adUnit, std::string templateId) {
    servedTemplates_[adUnit] = std::move(templateId);
  }
  void SetDefaultServedTemplate(std::string templateId) { defaultTemplate_ = std::move(templateId); }
  const std::string& ServedTemplateOf(const std::string& adUnit) const;
  /// Applies a setting "MODE" (every unit) or "UNIT=MODE,UNIT=MODE,..." (one MODE entry may
  /// stand for the rest); modes fill, nofill, fail, slow, each optionally followed by
  /// ":TEMPLATE", the custom template a custom template load gets. The reason when it is not one.
  std::optional<std::string> Configure(std::string_view setting);

  /// What an ad of `templateId` holds. Default for every template: "Headline", "MainImage",
  /// "Image2" and one more text, with pictures drawn by the provider.
  void SetTemplateContent(const std::string& templateId, TemplateAdContent content) {
    templates_[templateId] = std::move(content);
  }
  TemplateAdContent TemplateContentOf(const std::string& templateId) const;
  /// Clicks and impressions reported so far by custom template ads.
  const std::vector<TemplateReport>& TemplateReports() const { return reports_; }
  /// Custom template ads alive now (held by a script or waiting in a loader).
  int LiveTemplateAds() const { return static_cast<int>(templateAds_.size()); }

  /// MobileAds.Initialize: recorded, nothing else (the offline provider needs no set-up).
  void Initialize(std::string appId) { initializedWith_.push_back(std::move(appId)); }
  const std::vector<std::string>& InitializeCalls() const { return initializedWith_; }

  /// Ad objects of a format alive now.
  int LiveCount(Format format) const;
  /// The live ad object of that serial number, or null.
  AdObject* FindLive(uint64_t serial) const;
  /// The SDK's one shared rewarded-video object.
  RewardBasedVideoAd& RewardBasedVideo();
  /// Loads started so far for an ad unit (every LoadAd of every object).
  int LoadCount(const std::string& adUnit) const;

  /// Runs due loads and their events (the frame hook calls this once per frame).
  void Poll(double now);
  /// Where the test ads are drawn: a kept root object with a canvas in front of every other
  /// (made on first show).
  Object* Overlay();

 private:
  friend class AdObject;
  friend class AdLoader;
  friend class CustomNativeTemplateAd;
  void Register(AdObject* o);
  void Unregister(AdObject* o);
  void Schedule(AdObject* o, const std::string& adUnit);
  World& world_;
  UnitBehaviour default_;
  std::map<std::string, UnitBehaviour, std::less<>> units_;
  std::vector<std::string> initializedWith_;
  std::vector<AdObject*> live_;
  std::map<std::string, int, std::less<>> loads_;
  struct Pending {
    uint64_t serial;
    uint64_t generation;
    double due;
    bool ok;
    std::string message;
  };
  std::vector<Pending> pending_;
  double now_ = 0;
  uint64_t hook_ = 0;
  uint64_t nextSerial_ = 1;
  Ref<Object> overlay_;
  std::unique_ptr<RewardBasedVideoAd> rewarded_;
  std::map<std::string, TemplateAdContent, std::less<>> templates_;
  std::map<std::string, std::string, std::less<>> servedTemplates_;
  std::string defaultTemplate_;
  std::vector<TemplateReport> reports_;
  std::vector<CustomNativeTemplateAd*> templateAds_;
  std::vector<uint64_t> assembling_;  // loaders waiting for their ad's pictures
};

// ---- ad objects ------------------------------------------------------------------------------

/// What every ad object shares: its ad unit, its load state, its events, its test-ad drawing.
class AdObject {
 public:
  Event<EventArgs> OnAdLoaded;
  Event<AdFailedToLoadEventArgs> OnAdFailedToLoad;
  Event<EventArgs> OnAdOpening;
  Event<EventArgs> OnAdClosed;
  Event<EventArgs> OnAdLeavingApplication;

  AdObject(const AdObject&) = delete;
  AdObject& operator=(const AdObject&) = delete;
  virtual ~AdObject();

  const std::string& adUnitId() const { return adUnit_; }
  Format format() const { return format_; }
  /// A load has succeeded and the ad has not been used up by a show.
  bool IsLoaded() const { return loaded_; }
  /// A load is under way.
  bool IsLoading() const { return loading_; }
  /// The drawn test ad is on screen.
  bool IsVisible() const { return visible_; }
  /// The player taps the drawn test ad.
  virtual void Tapped() = 0;
  uint64_t serial() const { return serial_; }

 protected:
  AdObject(Format format, std::string adUnit);
  AdObject(AdsService& service, Format format, std::string adUnit);
  void StartLoad(const std::string& adUnit);
  virtual void LoadEnded(bool ok, const std::string& message) = 0;
  void SetVisible(bool on);
  /// The overlay element of this ad, made on first use.
  Object* Element();
  virtual void Layout(Object& element) = 0;
  AdsService& service() const { return *service_; }
  /// False once the World's SDK has gone (the object then does nothing).
  bool HasService() const { return service_ != nullptr; }
  Sender Self() const { return {this}; }
  bool loaded_ = false, loading_ = false, visible_ = false;

 private:
  friend class AdsService;
  AdsService* service_;
  Format format_;
  std::string adUnit_;
  uint64_t generation_ = 0;  // a new load makes an older pending one stale
  uint64_t serial_ = 0;
  Ref<Object> element_;
};

/// A banner or native express view: shown on load, then shown and hidden on request.
class AdView : public AdObject {
 public:
  void LoadAd(const AdRequest& request);
  void Show();
  void Hide();
  AdSize size() const { return size_; }
  AdPosition position() const { return position_; }
  /// The player taps the test ad: opening, leaving the application (the store page), closed.
  void Tapped() override;

 protected:
  AdView(Format format, std::string adUnit, AdSize size, AdPosition position);
  void LoadEnded(bool ok, const std::string& message) override;
  void Layout(Object& element) override;

 private:
  AdSize size_;
  AdPosition position_;
  bool hidden_ = false;  // Hide() called since the last Show()
};

class BannerView final : public AdView {
 public:
  BannerView(std::string adUnitId, AdSize size, AdPosition position)
      : AdView(Format::Banner, std::move(adUnitId), size, position) {}
};

class NativeExpressAdView final : public AdView {
 public:
  NativeExpressAdView(std::string adUnitId, AdSize size, AdPosition position)
      : AdView(Format::Native, std::move(adUnitId), size, position) {}
};

/// A full-screen ad, shown once per load; a tap on the drawn test ad closes it.
class FullScreenAd : public AdObject {
 public:
  bool IsShowing() const { return visible_; }
  /// The player closes the shown test ad.
  void Close();
  void Tapped() override { Close(); }

 protected:
  using AdObject::AdObject;
  /// Shows a loaded ad (opening) and uses it up; false when none is loaded.
  bool StartShow();
  /// Raised between hiding and the closed event (the video's reward).
  virtual void BeforeClosed() {}
  void LoadEnded(bool ok, const std::string& message) override;
  void Layout(Object& element) override;
};

class InterstitialAd final : public FullScreenAd {
 public:
  explicit InterstitialAd(std::string adUnitId) : FullScreenAd(Format::Interstitial, std::move(adUnitId)) {}
  void LoadAd(const AdRequest& request);
  /// Shows a loaded ad; does nothing otherwise.
  void Show() { StartShow(); }
};

/// The SDK's single shared rewarded-video object (one per World). Closing a watched video
/// raises rewarded (10 "coins"), then closed.
class RewardBasedVideoAd final : public FullScreenAd {
 public:
  static RewardBasedVideoAd& Instance();
  explicit RewardBasedVideoAd(AdsService& service) : FullScreenAd(service, Format::RewardedVideo, "") {}
  Event<EventArgs> OnAdStarted;
  Event<Reward> OnAdRewarded;

  /// Loads a new video for `adUnitId`; a video still loading is given up.
  void LoadAd(const AdRequest& request, const std::string& adUnitId);
  /// Shows a loaded video (opening, started); does nothing otherwise.
  void Show();

 private:
  void BeforeClosed() override { OnAdRewarded.Raise(Self(), {"coins", 10}); }
};

// ---- custom native template ads -------------------------------------------------------------

/// A loaded custom template ad: named text and picture assets that the game draws in its own
/// interface, a click on an asset, an impression. Kept alive by whoever holds it; reports go to
/// the SDK of the World it was loaded in.
class CustomNativeTemplateAd {
 public:
  CustomNativeTemplateAd(AdsService& service, std::string templateId, TemplateAdContent content);
  ~CustomNativeTemplateAd();
  CustomNativeTemplateAd(const CustomNativeTemplateAd&) = delete;
  CustomNativeTemplateAd& operator=(const CustomNativeTemplateAd&) = delete;

  const std::string& GetCustomTemplateId() const { return templateId_; }
  /// The names of its assets, in the SDK's order.
  std::vector<std::string> GetAvailableAssetNames() const;
  /// The texture (a name in the World's texture library) of a picture asset; empty when the ad
  /// has no picture of that name.
  std::string GetTexture2D(std::string_view assetName) const;
  /// A text asset; empty when the ad has no text of that name.
  std::string GetText(std::string_view assetName) const;
  /// The player clicked an asset: reported, and the ad's page opened through the URL opener
  /// (web addresses only). A name the ad does not offer does nothing.
  void PerformClick(std::string_view assetName);
  /// The ad was displayed: reported.
  void RecordImpression();

 private:
  friend class AdLoader;
  friend class AdsService;
  const TemplateAsset* Find(std::string_view name, bool picture) const;
  AdsService* service_;
  std::string templateId_;
  TemplateAdContent content_;
  std::map<std::string, std::string, std::less<>> textures_;  // picture asset → texture name
};

/// Loads custom template ads for an ad unit:
///
///   auto loader = bw::ads::AdLoader::Builder(unit).ForCustomNativeAd("10085730").Build();
///   loader->OnCustomNativeTemplateAdLoaded.Add(...);
///   loader->LoadAd(bw::ads::AdRequest::Builder().Build());
///
/// A load succeeds once every picture asset is there; a picture that cannot be fetched fails
/// the load with its download error. Destroying the loader drops its pending load.
class AdLoader final : public AdObject {
 public:
  class Builder {
   public:
    explicit Builder(std::string adUnitId) : adUnit_(std::move(adUnitId)) {}
    Builder& ForCustomNativeAd(std::string templateId) {
      templates_.push_back(std::move(templateId));
      return *this;
    }
    std::unique_ptr<AdLoader> Build() const;

   private:
    std::string adUnit_;
    std::vector<std::string> templates_;
  };
  Event<CustomNativeEventArgs> OnCustomNativeTemplateAdLoaded;

  const std::vector<std::string>& TemplateIds() const { return templates_; }
  void LoadAd(const AdRequest& request);
  void Tapped() override {}

 private:
  AdLoader(std::string adUnitId, std::vector<std::string> templates);
  void LoadEnded(bool ok, const std::string& message) override;
  void Layout(Object&) override {}
  /// Ends the load once the ad's fetched pictures are in; true when it has ended.
  bool Assemble();
  friend class AdsService;
  std::vector<std::string> templates_;
  std::shared_ptr<CustomNativeTemplateAd> assembling_;
  std::vector<std::pair<std::string, net::DownloadPtr>> downloads_;  // picture asset → its fetch
};

}  // namespace bw::ads
