/*
 * Runs a coroutine that downloads a game list, then the picture chosen from it, and shows the icon
 * only once that picture has been defined as a texture. Start launches the coroutine, and so does
 * each tap accepted while the icon is shown. The flag shown_ guards the tap handler, and settled_
 * tells callers that the latest run has reached its end.
 */
#include "promo/PromoIcon2.h"

#include "platform/log/log.h"
#include "platform/os/os.h"
#include "platform/render/render.h"
#include "platform/ui/graphics.h"
#include "platform/ui/layout.h"
#include "promo/PromoDocuments.h"
#include "promo/facade_calls.h"

namespace bw::game {

double PromoIcon2::pickGame = 0;

void PromoIcon2::Describe(reflect::ClassBuilder<PromoIcon2>& c) {
  c.Field("promoImage", &PromoIcon2::promoImage).Handler("goPromoGame", &PromoIcon2::goPromoGame);
}
BW_REGISTER(PromoIcon2)

namespace {
constexpr const char* kIconError = "Quillo icon ERROR: ";
}

PromoIcon2::PromoIcon2() {
  crossPromoXMLUrlIOS = crossPromoXMLUrlWeb = crossPromoXMLUrlAndroid =
      promo::ServerAddress(promo::kIconListPath);
}

void PromoIcon2::Start() {
  SetVisible(false);
  routine_ = StartCoroutine(Prepare());
}

void PromoIcon2::SetVisible(bool on) {
  // Recorded even when the object has no canvas group, so goPromoGame can rely on this flag alone.
  shown_ = on;
  // Hidden means no hits at all: a tap on an invisible icon must open nothing.
  if (auto* group = GetComponent<ui::CanvasGroup>()) {
    group->alpha = on ? 1.0f : 0.0f;
    group->interactable = on;
    group->blocksRaycasts = on;
  }
}

void PromoIcon2::goPromoGame() {
  if (!shown_) return;
  // The current link is used before Prepare starts, because Prepare hands this whole object to the
  // list reader.
  facade::OpenPage(link, "PromoIcon2");
  if (routine_) StopCoroutine(routine_);
  SetVisible(false);
  routine_ = StartCoroutine(Prepare());
}

Routine PromoIcon2::Prepare() {
  settled_ = false;
  SetVisible(false);
  const std::string url =
      promo::AddressForPlatform(crossPromoXMLUrlIOS, crossPromoXMLUrlWeb, crossPromoXMLUrlAndroid);
  net::DownloadPtr picture;
  for (;;) {
    const net::DownloadPtr list = net::DownloadText(url);
    const net::Download* pending = list.get();  // `list` keeps it alive across the wait
    co_await WaitUntil([pending] { return pending->isDone(); });
    const auto end =
        promo::ReadListInto(*this, skipsInRow_, *list, url, kIconError, "quillo icon name matched",
                            "no other game to promote; the icon stays hidden", [&](const promo::Rotation& r) {
                              log::Line("starting thumb setting : " + r.thumbURL);
                              picture = promo::DownloadThumb(r.thumbURL, url, kIconError);
                            });
    // SelfPromotion downloads and reads the list again; other results leave the loop, with
    // `picture` still null if the callback never ran.
    if (end == promo::RotationEnd::SelfPromotion) continue;  // the next id
    break;
  }
  if (picture) {
    const net::Download* pending = picture.get();
    co_await WaitUntil([pending] { return pending->isDone(); });
    // Only a whole, decoded picture shows the icon: an error page or a 404 leaves it hidden.
    const net::Picture* p =
        picture->error().empty() && picture->progress() == 1.0 ? picture->picture() : nullptr;
    ui::RawImage* image = promoImage.Get();
    if (p && image) {
      // The object's path is part of the name, so icons at different paths keep separate textures.
      const std::string texture = "PromoIcon2:" + GetObject().Path();
      if (render::TextureLibrary::Of(GetWorld()).DefinePixels(texture, p->width, p->height, p->rgba)) {
        image->texture = texture;
        SetVisible(true);
      }
    }
  }
  // Reached on failure too: without a list, picture or image the icon is settled but hidden.
  settled_ = true;
}

}  // namespace bw::game
