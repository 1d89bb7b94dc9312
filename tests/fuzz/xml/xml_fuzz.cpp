// The XML readers: the document parser with path selection, and the two promotion documents
// read from it (the ad settings and a promotion list), as the game reads what it downloads.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/log/log.h"
#include "platform/net/xml.h"
#include "promo/PromoDocuments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace promo = bw::game::promo;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  bw::log::ScopedCapture quiet;
  std::string error;
  if (auto doc = bw::net::XmlDocument::Parse(text, error)) {
    for (const char* path : {"games/game", "games/count"})
      for (const auto& node : doc->Select(path)) {
        (void)node.Attribute("id");
        (void)node.InnerText();
        (void)node.ChildText("Link");
      }
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  promo::AdSettings settings;
  (void)promo::ReadAdSettings(text, "com.beachworks.game", settings);
  promo::Rotation rotation;
  const auto result =
      promo::ReadPromotionList(text, "com.beachworks.game", rotation, "self", "gave up", [] {});
  if (result.end == promo::RotationEnd::Failed && result.error.empty()) std::abort();
  return 0;
}
