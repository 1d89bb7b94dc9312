/*
 * Chooses the ad units and store pages for one store, requests the ads that the configured
 * sequences need, and plays those sequences step by step. Awake or Instance registers a single
 * object, and initialize then does its work once. ShowSequence picks the next kind, showAdNetwork
 * tries it, and ShowFailover takes over when that reports false. AdMob ads are requested ahead and
 * requested again after each attempt to show them. The field readers at the end turn scene data
 * into sequences and reject unknown kinds or members.
 */
#include "promo/QuilloSdk.h"

#include <ctime>

#include "platform/core/text.h"
#include "platform/log/log.h"
#include "platform/os/os.h"
#include "promo/CrossPromo.h"

namespace bw::game {

Ref<QuilloSdk> QuilloSdk::_instance;

void QuilloSdk::Describe(reflect::ClassBuilder<QuilloSdk>& c) {
  c.Field("adSequences", &QuilloSdk::adSequences)
      .Field("admobBanner", &QuilloSdk::admobBanner)
      .Field("admobNative", &QuilloSdk::admobNative)
      .Field("hideNativeOnStart", &QuilloSdk::hideNativeOnStart)
      .Field("admobBannerSize", &QuilloSdk::admobBannerSize)
      .Field("admobBannerPosition", &QuilloSdk::admobBannerPosition)
      .Field("admobNativePosition", &QuilloSdk::admobNativePosition)
      .Field("gpMoreFunURL", &QuilloSdk::gpMoreFunURL)
      .Field("gpAdmobBannerID", &QuilloSdk::gpAdmobBannerID)
      .Field("gpAdmobInterstitialID", &QuilloSdk::gpAdmobInterstitialID)
      .Field("gpAdmobNativeID", &QuilloSdk::gpAdmobNativeID)
      .Field("gpAdmobHouseInterstitialID", &QuilloSdk::gpAdmobHouseInterstitialID)
      .Field("gpAdmobRewardedID", &QuilloSdk::gpAdmobRewardedID)
      .Field("amAdmobBannerID", &QuilloSdk::amAdmobBannerID)
      .Field("amAdmobInterstitialID", &QuilloSdk::amAdmobInterstitialID)
      .Field("amAdmobNativeID", &QuilloSdk::amAdmobNativeID)
      .Field("amAdmobHouseInterstitialID", &QuilloSdk::amAdmobHouseInterstitialID)
      .Field("amAdmobRewardedID", &QuilloSdk::amAdmobRewardedID)
      .Field("aSMoreFunURL", &QuilloSdk::aSMoreFunURL)
      .Field("aSRateUsURL", &QuilloSdk::aSRateUsURL)
      .Field("aSAdmobBannerID", &QuilloSdk::aSAdmobBannerID)
      .Field("aSAdmobInterstitialID", &QuilloSdk::aSAdmobInterstitialID)
      .Field("aSAdmobNativeID", &QuilloSdk::aSAdmobNativeID)
      .Field("aSAdmobHouseInterstitialID", &QuilloSdk::aSAdmobHouseInterstitialID)
      .Field("aSAdmobRewardedID", &QuilloSdk::aSAdmobRewardedID)
      .Field("QuilloCrossPromo", &QuilloSdk::QuilloCrossPromo)
      .Handler("ShowBanner", &QuilloSdk::ShowBanner)
      .Handler("HideBanner", &QuilloSdk::HideBanner)
      .Handler("ShowNative", &QuilloSdk::ShowNative)
      .Handler("HideNative", &QuilloSdk::HideNative)
      .Handler("initializeAdmobBanner", &QuilloSdk::initializeAdmobBanner)
      .Handler("initializeAdmobNative", &QuilloSdk::initializeAdmobNative);
}
BW_REGISTER(QuilloSdk)

std::string AdNetworkName(AdNetwork n) {
  switch (n) {
    case AdNetwork::EMPTY:
      return "EMPTY";
    case AdNetwork::ADMOBINTERSTITIAL:
      return "ADMOBINTERSTITIAL";
    case AdNetwork::ADMOBHOUSEINTERSTITIAL:
      return "ADMOBHOUSEINTERSTITIAL";
    case AdNetwork::QUILLOINTERSTITIAL:
      return "QUILLOINTERSTITIAL";
    case AdNetwork::ADMOBREWARDEDVIDEO:
      return "ADMOBREWARDEDVIDEO";
  }
  return text::Str(static_cast<int>(n));
}

QuilloSdk::QuilloSdk() {
  // The store pages' fixed parts: the details page up to the application identifier.
  gpRateUsURL = os::StoreUrl("/store/apps/details?id=");
  amRateUsURL = "https://www.amazon.com/gp/mas/dl/android?p=";
}

// Works before Awake has registered anything, by searching the loaded scenes. Returns null when no
// such component exists, so callers must check the result.
QuilloSdk* QuilloSdk::Instance() {
  if (auto* registered = _instance.Get()) {
    registered->initialize();
    return registered;
  }
  auto* found = World::Current().FindObjectOfType<QuilloSdk>();
  if (found) {
    _instance = found;
    // The root is kept rather than this object alone, so a facade nested under a parent survives
    // together with that parent.
    DontDestroyOnLoad(&found->GetObject().root());
    found->initialize();
  }
  return found;
}

void QuilloSdk::Awake() {
  // Read ahead of initialize(), which appends it to the store address.
  bundleIdentifier = os::ApplicationIdentifier();
  // The registered object may already be this one, when Instance() found it before Awake ran; only
  // a different one makes this copy give way. The early return also keeps the copy from requesting
  // ads.
  if (auto* registered = _instance.Get(); registered && registered != this) {
    Destroy(&GetObject());  // a later scene's copy gives way to the surviving facade
    return;
  }
  _instance = this;
  initialize();
  DontDestroyOnLoad(&GetObject().root());
}

// The order matters: the ad unit identifiers are chosen first because the requests further down
// pass them on. Repeated calls from Instance() and Awake() return at the first line once the work
// is done.
void QuilloSdk::initialize() {
  if (initialized) return;
  // androidStore is not among the described fields, so it stays Google unless code assigns it
  // before this runs.
  const bool amazon = androidStore == AndroidStore::Amazon;
  store = amazon ? "amazon" : "google";
  if (amazon) {
    rateUsURL = amRateUsURL + bundleIdentifier;
    // Built from the finished rating address, so it must follow it: an address ending in "p=a.b"
    // becomes "p=a.b&showAll=1".
    moreFunURL = rateUsURL + "&showAll=1";
  } else {
    moreFunURL = gpMoreFunURL;
    rateUsURL = gpRateUsURL + bundleIdentifier;
  }
  admobBannerID = amazon ? amAdmobBannerID : gpAdmobBannerID;
  admobInterstitialID = amazon ? amAdmobInterstitialID : gpAdmobInterstitialID;
  admobNativeID = amazon ? amAdmobNativeID : gpAdmobNativeID;
  admobHouseInterstitialID = amazon ? amAdmobHouseInterstitialID : gpAdmobHouseInterstitialID;
  admobRewardedID = amazon ? amAdmobRewardedID : gpAdmobRewardedID;

  // Without a template crossPromo stays empty, and showQuilloInterstitial then reports false.
  if (const Object* prefab = QuilloCrossPromo.Get()) {
    Object* copy = Instantiate(*prefab, glm::vec3(0.0f), glm::quat(1, 0, 0, 0), &GetObject());
    copy->SetActive(true);  // the template itself may be kept switched off
    crossPromo = copy->GetComponentInChildren<CrossPromo>(true);
  }
  if (admobBanner) initializeAdmobBanner();
  if (admobNative) initializeAdmobNative();
  adMob.hideNative = hideNativeOnStart;
  // Failovers are requested as well as the main kinds, so that they can be ready when a main kind
  // fails. Kinds named by several sequences are requested once, thanks to the init flags.
  for (const AdSequence& s : adSequences) {
    for (AdNetwork n : s.adSequence) initAdNetwork(n);
    initAdNetwork(s.failOver);
    initAdNetwork(s.failOver2);
  }
  initialized = true;
}

void QuilloSdk::initAdNetwork(AdNetwork n) {
  switch (n) {
    case AdNetwork::ADMOBINTERSTITIAL:
      initializeAdmobInterstitial();
      break;
    case AdNetwork::ADMOBHOUSEINTERSTITIAL:
      initializeAdmobHouseInterstitial();
      break;
    case AdNetwork::ADMOBREWARDEDVIDEO:
      initializeAdmobRewardedVideo();
      break;
    default:
      break;  // nothing to load; the cross-promotion loads itself
  }
}

// The flag limits only this first request; ShowAdmobInterstitial makes the later ones directly,
// without consulting it. The house and rewarded formats follow the same pattern.
void QuilloSdk::initializeAdmobInterstitial() {
  if (!initAdmobInterstitial) adMob.RequestInterstitial(admobInterstitialID);
  initAdmobInterstitial = true;
}
void QuilloSdk::initializeAdmobHouseInterstitial() {
  if (!initAdmobHouseInterstitial) adMob.RequestHouseInterstitial(admobHouseInterstitialID);
  initAdmobHouseInterstitial = true;
}
void QuilloSdk::initializeAdmobRewardedVideo() {
  if (!initAdmobRewarded) adMob.RequestRewardBasedVideo(admobRewardedID);
  initAdmobRewarded = true;
}

void QuilloSdk::initializeAdmobBanner() {
  if (initAdmobBanner) return;
  // Indexed by the numeric value of BannerSize, so the two orders must match: SmartBanner is 4 and
  // picks the fifth entry. A new size needs an entry here and a higher bound in the check below.
  static const ads::AdSize* const kSizes[] = {&ads::AdSize::Banner, &ads::AdSize::MediumRectangle,
                                              &ads::AdSize::IABBanner, &ads::AdSize::Leaderboard,
                                              &ads::AdSize::SmartBanner};
  const int size = static_cast<int>(admobBannerSize);
  if (size >= 0 && size < 5) adMob.RequestBanner(admobBannerID, *kSizes[size], admobBannerPosition);
  // Set even when the size was out of range and nothing was requested, so a later call does not
  // try again.
  initAdmobBanner = true;
}

void QuilloSdk::initializeAdmobNative() {
  if (initAdmobNative) return;
  initAdmobNative = true;
  adMob.RequestNativeExpressAdView(admobNativeID, admobNativePosition);
}

// Unknown sequence numbers and empty sequences are ignored. With kinds {1, 0} and skipFirst set,
// the first call shows nothing, the second tries kind 1, the third is an EMPTY step, and the
// fourth tries kind 1 again.
void QuilloSdk::ShowSequence(int sequenceId) {
  if (sequenceId < 0 || sequenceId >= static_cast<int>(adSequences.size())) return;
  AdSequence& s = adSequences[static_cast<size_t>(sequenceId)];
  if (s.adSequence.empty()) return;
  const AdNetwork k = s.adSequence[static_cast<size_t>(s.Count())];
  // Returns before the position advances, so the skipped call does not use up the first kind.
  // IsFirst() clears its flag when read, and is read only if skipFirst is set.
  if (s.skipFirst && s.IsFirst()) return;
  // The remainder wraps the position to 0 after the last kind and keeps it a valid index. It
  // advances whether or not the ad is then shown.
  s.Count((s.Count() + 1) % static_cast<int>(s.adSequence.size()));
  // This logs the position of the next call, while the name logged after it belongs to the current
  // one.
  log::Line(text::Str(s.Count()));
  log::Line(AdNetworkName(k));
  if (!showAdNetwork(k)) ShowFailover(k, s.failOver, s.failOver2);
}

bool QuilloSdk::showAdNetwork(AdNetwork currNetwork) {
  switch (currNetwork) {
    case AdNetwork::EMPTY:
      // An empty step counts as success, so a planned gap in a sequence does not bring up the
      // failover.
      return true;
    case AdNetwork::ADMOBINTERSTITIAL:
      return ShowAdmobInterstitial();
    case AdNetwork::ADMOBHOUSEINTERSTITIAL:
      return ShowAdmobHouseInterstitial();
    case AdNetwork::QUILLOINTERSTITIAL:
      return showQuilloInterstitial();
    case AdNetwork::ADMOBREWARDEDVIDEO:
      return ShowAdmobRewardedVideo();
  }
  return false;  // not a kind: nothing was shown, so the failover is tried
}

bool QuilloSdk::ShowAdmobInterstitial() {
  const bool shown = adMob.ShowInterstitial();
  // Requested after every attempt, successful or not, to have an ad ready for the next call. The
  // result is taken beforehand, so it describes this attempt only.
  adMob.RequestInterstitial(admobInterstitialID);
  return shown;
}

bool QuilloSdk::ShowAdmobHouseInterstitial() {
  const bool shown = adMob.ShowHouseInterstitial();
  adMob.RequestHouseInterstitial(admobHouseInterstitialID);
  return shown;
}

bool QuilloSdk::ShowAdmobRewardedVideo() {
  bool shown = false;
  // The view may not exist or may still be loading; both cases report false and still lead to a
  // new request below.
  if (adMob.rewardBasedVideo && adMob.rewardBasedVideo->IsLoaded()) {
    adMob.rewardBasedVideo->Show();
    shown = true;
  }
  adMob.RequestRewardBasedVideo(admobRewardedID);
  return shown;
}

bool QuilloSdk::showQuilloInterstitial() {
  CrossPromo* promo = crossPromo.Get();
  if (!promo) {
    log::Line("QuilloSdk: no CrossPromo in the cross-promotion template; QUILLOINTERSTITIAL not shown");
    return false;
  }
  promo->showQuilloAds();
  // Counts only when the interstitial is really on screen, so the failover covers the rest.
  return promo->IsShown();
}

// Tries at most two replacements. With current 1, failOver 3 and failOver2 2, kind 3 is tried, and
// kind 2 only if 3 reports false. An EMPTY failOver reports true, which ends the chain there.
void QuilloSdk::ShowFailover(AdNetwork current, AdNetwork failOver, AdNetwork failOver2) {
  log::Line("Failed: " + AdNetworkName(current));
  // Repeating the kind that has just failed is pointless; this return also leaves failOver2
  // untried.
  if (failOver == current) return;
  const bool r = showAdNetwork(failOver);
  log::Line(std::string("fail over result ") + (r ? "True" : "False"));
  if (failOver2 == failOver) return;
  if (!r) showAdNetwork(failOver2);
}

void QuilloSdk::ShowBanner() {
  if (!adMob.bannerView) return;  // never requests one
  initializeAdmobBanner();
  adMob.ShowAdmobBanner();
}

void QuilloSdk::HideBanner() {
  if (adMob.bannerView) adMob.HideAdmobBanner();
}

// Unlike ShowBanner, this requests the native ad itself if that has not happened yet.
void QuilloSdk::ShowNative() {
  initializeAdmobNative();
  adMob.ShowAdmobNative();
}

void QuilloSdk::HideNative() { adMob.HideAdmobNative(); }

void QuilloSdk::LogScreen(std::string_view title) { analytics::LogEvent(title); }

void QuilloSdk::SetGenderAge(analytics::Gender gender, int age) {
  analytics::SetUserGender(gender);
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900: in 2024 it is 124, so an age of 30 gives 124 + 1900 - 30 = 1994.
  const int birthYear = local.tm_year + 1900 - age;
  analytics::SetUserBirthYear(birthYear);
  log::Line("Gender set : " + std::string(analytics::GenderName(gender)) +
            " Birth year: " + text::Str(birthYear));
}

bool QuilloSdk::ShowTesselAd() {
  log::Line("Please use admob mediation");
  return true;
}
bool QuilloSdk::ShowTesselRewardedAd() {
  log::Line("Please use admob mediation");
  return true;
}

}  // namespace bw::game

namespace bw::reflect {

// Returns a message on failure and nullopt on success. The number is checked before the cast, so
// `f` keeps its old value when the input is rejected. The range and the message must grow along
// with the enum.
std::optional<std::string> FieldTraits<bw::game::AdNetwork>::Assign(bw::game::AdNetwork& f, const Value& v,
                                                                    const Resolver& r) {
  int i = 0;
  if (auto e = FieldTraits<int>::Assign(i, v, r)) return e;
  if (i < 0 || i > 4)
    return "ad kind " + std::to_string(i) +
           " is none of 0 EMPTY, 1 ADMOBINTERSTITIAL, 2 ADMOBHOUSEINTERSTITIAL, 3 QUILLOINTERSTITIAL, "
           "4 ADMOBREWARDEDVIDEO";
  f = static_cast<bw::game::AdNetwork>(i);
  return std::nullopt;
}

std::optional<std::string> FieldTraits<bw::game::AdSequence>::Assign(bw::game::AdSequence& f, const Value& v,
                                                                     const Resolver& r) {
  if (!v.IsMap()) return "expected an ad sequence (a map), found " + v.Describe();
  // Filled separately and moved into `f` only at the end, so a bad member leaves the target
  // untouched. Members missing from the map keep the struct's defaults: EMPTY failovers and
  // skipFirst true. The position and first-call flag cannot be set from data and start fresh.
  bw::game::AdSequence out;
  for (const auto& m : v.AsMap()) {
    std::optional<std::string> e;
    if (m.first == "adSequence")
      e = FieldTraits<std::vector<bw::game::AdNetwork>>::Assign(out.adSequence, m.second, r);
    else if (m.first == "failOver")
      e = FieldTraits<bw::game::AdNetwork>::Assign(out.failOver, m.second, r);
    else if (m.first == "failOver2")
      e = FieldTraits<bw::game::AdNetwork>::Assign(out.failOver2, m.second, r);
    else if (m.first == "skipFirst")
      e = FieldTraits<bool>::Assign(out.skipFirst, m.second, r);
    else
      e = "unknown member (adSequence, failOver, failOver2 and skipFirst are known)";
    // The first problem ends the reading, prefixed with its member, as in "failOver: ad kind 7 is
    // none of ...".
    if (e) return m.first + ": " + *e;
  }
  f = std::move(out);
  return std::nullopt;
}

}  // namespace bw::reflect
