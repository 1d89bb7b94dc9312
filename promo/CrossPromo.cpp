/*
 * Prepares a promotion in the background and shows it on demand. Prepare finds the interface
 * parts, downloads the list, lets the shared list reader pick the next entry, sets the title and
 * starts the picture download. showQuilloAds shows nothing until a list has been read and the
 * picture is complete. Closing, or opening the promoted page, starts the preparation again, so
 * each round moves on to another entry.
 */
#include "promo/CrossPromo.h"

#include "platform/log/log.h"
#include "platform/os/os.h"
#include "platform/render/render.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "promo/PromoDocuments.h"
#include "promo/facade_calls.h"

namespace bw::game {

// Static, so all objects of this class advance one rotation, and it carries on when an object is
// destroyed and created anew.
double CrossPromo::pickGame = 0;

void CrossPromo::Describe(reflect::ClassBuilder<CrossPromo>& c) {
  c.Field("crossPromoXMLUrlIOS", &CrossPromo::crossPromoXMLUrlIOS)
      .Field("crossPromoXMLUrlWeb", &CrossPromo::crossPromoXMLUrlWeb)
      .Field("crossPromoXMLUrlAndroid", &CrossPromo::crossPromoXMLUrlAndroid)
      .Field("txtTitle", &CrossPromo::txtTitle)
      .Field("imgPromo512", &CrossPromo::imgPromo512)
      .Handler("showQuilloAds", &CrossPromo::showQuilloAds)
      .Handler("requestQuilloAds", &CrossPromo::requestQuilloAds)
      .Handler("goPromoGame", &CrossPromo::goPromoGame)
      .Handler("closePromoGame", &CrossPromo::closePromoGame);
}
BW_REGISTER(CrossPromo)

namespace {
constexpr const char* kInterstitialError = "Quillo Interstitial ERROR: ";
}

CrossPromo::CrossPromo() {
  crossPromoXMLUrlIOS = crossPromoXMLUrlWeb = crossPromoXMLUrlAndroid =
      promo::ServerAddress(promo::kInterstitialListPath);
}

void CrossPromo::Start() { requestQuilloAds(); }

void CrossPromo::requestQuilloAds() {
  // Called from outside the routine only (buttons, the facade, closing), so stopping it is safe.
  if (routine_) StopCoroutine(routine_);
  // Cleared before the routine starts: Prepare sets it to true itself when parts are missing, and
  // clearing it afterwards could wipe that out.
  prepared_ = false;
  routine_ = StartCoroutine(Prepare());
}

bool CrossPromo::FindParts() {
  Object* parent = GetObject().parent();
  thisCanv = parent ? parent->GetComponent<ui::Canvas>() : nullptr;
  if (!txtTitle)
    if (Object* o = GetWorld().Find("_t8t_title")) txtTitle = o->GetComponent<ui::Text>();
  if (!imgPromo512)
    if (Object* o = GetWorld().Find("_promo512")) imgPromo512 = o->GetComponent<ui::RawImage>();
  // Only the first missing part is named, in the order of these tests.
  const char* missing = !thisCanv                          ? "a canvas on the parent object"
                        : !GetComponent<ui::CanvasGroup>() ? "a canvas group"
                        : !txtTitle                        ? "the title \"_t8t_title\""
                        : !imgPromo512                     ? "the picture \"_promo512\""
                                                           : nullptr;
  if (missing)
    log::Line(std::string(kInterstitialError) + GetObject().Path() + ": no " + missing +
              "; nothing prepared");
  return missing == nullptr;
}

void CrossPromo::RaiseAboveOthers() {
  ui::Canvas* own = thisCanv.Get();
  // One pass is enough because the own order only grows: from 0, canvases at 5 and 3 give 6, and
  // the 3 is then passed over.
  for (ui::Canvas* c : GetWorld().FindObjectsOfType<ui::Canvas>())
    if (c->sortingOrder >= own->sortingOrder) own->sortingOrder = c->sortingOrder + 1;
}

void CrossPromo::SetVisible(bool on) {
  shown_ = on;
  // The canvas may still be unset here, since closePromoGame can run before FindParts has found
  // it.
  if (ui::Canvas* c = thisCanv.Get()) c->SetEnabled(on);
  if (auto* group = GetComponent<ui::CanvasGroup>()) group->alpha = on ? 1.0f : 0.0f;
}

Routine CrossPromo::Prepare() {
  if (!FindParts()) {
    // Giving up also counts as ended, so code waiting on prepared() is not held for ever.
    prepared_ = true;
    co_return;
  }
  RaiseAboveOthers();
  SetVisible(false);
  // A copy, because the address is used again after the wait, when the fields may have changed.
  const std::string url =
      promo::AddressForPlatform(crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid);
  for (;;) {
    const net::DownloadPtr list = net::DownloadText(url);
    const net::Download* pending = list.get();  // `list` keeps it alive across the wait
    co_await WaitUntil([pending] { return pending->isDone(); });
    // The callback must use the Rotation it is given: ReadListInto copies the picked texts into
    // this object's fields only after the reading has ended.
    const auto end = promo::ReadListInto(
        *this, skipsInRow_, *list, url, kInterstitialError, "name matched intersitial",
        "no other game to promote; the interstitial stays as it was", [&](const promo::Rotation& r) {
          // The picture routine: the title at once, the picture when it
          // arrives.
          www = promo::DownloadThumb(r.thumbURL, url, kInterstitialError);
          if (ui::Text* t = txtTitle.Get()) t->text = r.promoText;
        });
    if (end == promo::RotationEnd::SelfPromotion) continue;  // the next id
    // A failed reading leaves network as it was, so a picture from an earlier round can still be
    // shown.
    if (end != promo::RotationEnd::Failed) network = true;
    break;
  }
  prepared_ = true;
}

void CrossPromo::showQuilloAds() {
  if (!network) return;
  // Only a picture that arrived whole and decoded is shown: an error page is no promotion.
  const net::Picture* picture = www && www->isDone() && www->error().empty() ? www->picture() : nullptr;
  if (!picture || !thisCanv || !imgPromo512) {
    log::Line("no ads available");
    return;
  }
  const std::string texture = "CrossPromo:" + GetObject().Path();
  render::TextureLibrary::Of(GetWorld())
      .DefinePixels(texture, picture->width, picture->height, picture->rgba);
  imgPromo512->texture = texture;
  SetVisible(true);
}

void CrossPromo::closePromoGame() {
  SetVisible(false);
  requestQuilloAds();
}

void CrossPromo::goPromoGame() {
  // The page is opened before closing, because closing starts a new preparation that can overwrite
  // link.
  facade::OpenPage(link, "CrossPromo");
  closePromoGame();
}

}  // namespace bw::game
