/*
 * Downloads a settings document once at start and copies what it says about this application into
 * the component's fields. Awake or Instance registers one object that outlives scene changes, and
 * Start launches the download. Until Fetch has finished, readers see the initial field values, and
 * a failed download leaves those in place.
 */
#include "promo/QuilloServerAds.h"

#include "platform/log/log.h"
#include "platform/net/net.h"
#include "platform/os/os.h"
#include "platform/time/time.h"
#include "promo/PromoDocuments.h"

namespace bw::game {

Ref<QuilloServerAds> QuilloServerAds::_instance;
double QuilloServerAds::pickGame = 0;

void QuilloServerAds::Describe(reflect::ClassBuilder<QuilloServerAds>& c) {
  c.Field("adsEnabling", &QuilloServerAds::adsEnabling);
}
BW_REGISTER(QuilloServerAds)

namespace {
constexpr const char* kAdsSettingsError = "Quillo icon ERROR: ";
}

QuilloServerAds::QuilloServerAds() {
  // The settings document has one address on every platform.
  crossPromoXMLUrlIOS = crossPromoXMLUrlWeb = crossPromoXMLUrlAndroid =
      promo::ServerAddress(promo::kAdSettingsPath);
}

// Returns null when no loaded scene holds the component. An object found here is registered early;
// its own Awake later recognises itself and carries on.
QuilloServerAds* QuilloServerAds::Instance() {
  if (auto* registered = _instance.Get()) return registered;
  auto* found = World::Current().FindObjectOfType<QuilloServerAds>();
  if (found) {
    _instance = found;
    DontDestroyOnLoad(&found->GetObject().root());
  }
  return found;
}

void QuilloServerAds::Awake() {
  if (auto* registered = _instance.Get(); registered && registered != this) {
    Destroy(&GetObject());  // the download runs once per run
    return;
  }
  _instance = this;
  DontDestroyOnLoad(&GetObject().root());
}

void QuilloServerAds::Start() { StartCoroutine(Fetch()); }

Routine QuilloServerAds::Fetch() {
  const std::string url =
      promo::AddressForPlatform(crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid);
  const net::DownloadPtr download = net::DownloadText(url);
  // A raw pointer: GCC 12 destroys a co_await operand's non-trivial lambda captures twice.
  // `download` keeps the object alive across the wait.
  const net::Download* pending = download.get();
  co_await WaitUntil([pending] { return pending->isDone(); });
  // Means that the wait is over, not that it succeeded: it is also set when the download failed.
  finished_ = true;
  if (!download->error().empty()) {
    log::Line(kAdsSettingsError + download->error());
    co_return;
  }
  // Starts from the present values, so a setting the reader does not touch is copied back
  // unchanged. The initialisers are positional and must follow the member order of AdSettings.
  promo::AdSettings s{countAds, pickGame, promoText, adsValue, adsEnabling};
  const promo::ReadError error = promo::ReadAdSettings(download->text(), os::ApplicationIdentifier(), s);
  // Copied back before the error is looked at, so whatever the reader had stored in `s` is kept
  // even when it reports a problem.
  countAds = s.countAds;
  pickGame = s.pickGame;
  promoText = s.promoText;
  adsValue = s.adsValue;
  adsEnabling = s.adsEnabling;
  if (error) log::Line(kAdsSettingsError + os::Printable(url, 200) + ": " + *error);
}

void QuilloServerAds::ResetForTests() {
  _instance.Reset();
  pickGame = 0;
}

}  // namespace bw::game
