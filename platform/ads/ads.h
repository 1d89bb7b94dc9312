#pragma once
// The advertising SDK as the game sees it: banner and native express views, interstitials and
// the one shared rewarded-video object (custom native template ads are not here yet). The objects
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

/// Parses "fill", "nofill", "fail" or "slow".
std::optional<Fill> ParseFill(std::string_view text);

/// Kinds of ad object, for counting live objects.
enum class Format { Banner, Native, Interstitial, RewardedVideo };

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
  /// Applies a setting "MODE" (every unit) or "UNIT=MODE,UNIT=MODE,..." (one MODE entry may
  /// stand for the rest); modes fill, nofill, fail, slow. The reason when it is not one.
  std::optional<std::string> Configure(std::string_view setting);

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

}  // namespace bw::ads
