// Custom native template ads of the offline provider: the loader, the ads it delivers, their
// locally drawn pictures (or pictures fetched through the capped download) and their reports.
#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/ads/ads.h"
#include "platform/core/world.h"
#include "platform/os/os.h"
#include "platform/render/render.h"

namespace bw::ads {

namespace {

// ---- the drawn test pictures ---------------------------------------------------------------

// A 5 × 7 pixel font for the few letters the test pictures need; other characters are blank.
struct Glyph {
  char c;
  std::array<uint8_t, 7> rows;
};
constexpr Glyph kFont[] = {
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}},
    {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}}, {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},
    {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}}, {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},
    {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
};

constexpr int kPictureWidth = 320, kPictureHeight = 180;

struct Canvas {
  std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t{kPictureWidth} * kPictureHeight * 4);
  void Put(int x, int y, std::array<uint8_t, 3> c) {
    if (x < 0 || y < 0 || x >= kPictureWidth || y >= kPictureHeight) return;
    uint8_t* p = &rgba[(size_t(y) * kPictureWidth + x) * 4];
    p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 255;
  }
  // One line of text, centred (moved right by `shift`), `scale` pixels per font pixel.
  void Write(std::string_view text, int top, int scale, std::array<uint8_t, 3> c, int shift = 0) {
    const int width = static_cast<int>(text.size()) * 6 * scale - scale;
    int left = (kPictureWidth - width) / 2 + shift;
    for (char ch : text) {
      const char up = (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 'a' + 'A') : ch;
      const auto* g =
          std::find_if(std::begin(kFont), std::end(kFont), [up](const Glyph& f) { return f.c == up; });
      if (g != std::end(kFont))
        for (int row = 0; row < 7; ++row)
          for (int col = 0; col < 5; ++col)
            if (g->rows[row] & (0x10 >> col))
              for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) Put(left + col * scale + dx, top + row * scale + dy, c);
      left += 6 * scale;
    }
  }
};

// The test picture of one asset: the template's colour, stripes leaning by asset, a border, and
// "TEST AD", the template and the asset written on it, so a wrong picture is seen at once.
std::vector<uint8_t> DrawTestPicture(const std::string& templateId, const std::string& asset) {
  uint32_t h = 2166136261u;
  for (char c : templateId) h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
  const std::array<uint8_t, 3> base = {static_cast<uint8_t>(60 + h % 150),
                                       static_cast<uint8_t>(80 + (h >> 8) % 140),
                                       static_cast<uint8_t>(90 + (h >> 16) % 140)};
  const std::array<uint8_t, 3> light = {static_cast<uint8_t>(base[0] + 30),
                                        static_cast<uint8_t>(base[1] + 30),
                                        static_cast<uint8_t>(base[2] + 30)};
  const std::array<uint8_t, 3> ink = {20, 20, 30}, white = {250, 250, 245};
  const bool lean = asset.size() % 2 == 0;
  Canvas c;
  for (int y = 0; y < kPictureHeight; ++y)
    for (int x = 0; x < kPictureWidth; ++x) {
      const bool border = x < 6 || y < 6 || x >= kPictureWidth - 6 || y >= kPictureHeight - 6;
      const bool stripe = ((lean ? x + y : x - y + 1000) / 16) % 2 == 0;
      c.Put(x, y, border ? ink : stripe ? light : base);
    }
  // White letters with a dark shadow read on any template colour.
  for (const auto& [dx, colour] : {std::pair{2, ink}, std::pair{0, white}}) {
    c.Write("TEST AD", 30 + dx, 6, colour, dx);
    c.Write(templateId, 88 + dx, 4, colour, dx);
    c.Write(asset, 134 + dx, 3, colour, dx);
  }
  return std::move(c.rgba);
}

}  // namespace

// ---- the service's part ----------------------------------------------------------------------

TemplateAdContent AdsService::TemplateContentOf(const std::string& templateId) const {
  if (auto it = templates_.find(templateId); it != templates_.end()) return it->second;
  TemplateAdContent c;
  c.assets = {{"Headline", false, "Beachworks test ad"},
              {"MainImage", true, ""},
              {"Image2", true, ""},
              {"Calltoaction", false, "Install"}};
  // A reserved documentation host: the offline test ad leads nowhere real.
  c.clickUrl = "https://example.com/test-ad?template=" + templateId;
  return c;
}

// ---- the ad ----------------------------------------------------------------------------------

CustomNativeTemplateAd::CustomNativeTemplateAd(AdsService& service, std::string templateId,
                                               TemplateAdContent content)
    : service_(&service), templateId_(std::move(templateId)), content_(std::move(content)) {
  service_->templateAds_.push_back(this);
}

CustomNativeTemplateAd::~CustomNativeTemplateAd() {
  if (service_) std::erase(service_->templateAds_, this);
}

std::vector<std::string> CustomNativeTemplateAd::GetAvailableAssetNames() const {
  std::vector<std::string> names;
  for (const auto& a : content_.assets) names.push_back(a.name);
  return names;
}

const TemplateAsset* CustomNativeTemplateAd::Find(std::string_view name, bool picture) const {
  for (const auto& a : content_.assets)
    if (a.name == name && a.picture == picture) return &a;
  return nullptr;
}

std::string CustomNativeTemplateAd::GetTexture2D(std::string_view assetName) const {
  auto it = textures_.find(assetName);
  return it == textures_.end() ? std::string() : it->second;
}

std::string CustomNativeTemplateAd::GetText(std::string_view assetName) const {
  const TemplateAsset* a = Find(assetName, false);
  return a ? a->value : std::string();
}

void CustomNativeTemplateAd::PerformClick(std::string_view assetName) {
  if (!service_ || (!Find(assetName, false) && !Find(assetName, true))) return;
  service_->reports_.push_back({templateId_, "click " + std::string(assetName)});
  // What the ad says is not trusted: only a web address is opened, by the URL opener.
  os::OpenURL(content_.clickUrl);
}

void CustomNativeTemplateAd::RecordImpression() {
  if (service_) service_->reports_.push_back({templateId_, "impression"});
}

// ---- the loader ------------------------------------------------------------------------------

std::unique_ptr<AdLoader> AdLoader::Builder::Build() const {
  return std::unique_ptr<AdLoader>(new AdLoader(adUnit_, templates_));
}

AdLoader::AdLoader(std::string adUnitId, std::vector<std::string> templates)
    : AdObject(Format::CustomTemplateLoader, std::move(adUnitId)), templates_(std::move(templates)) {}

void AdLoader::LoadAd(const AdRequest&) {
  // A new load gives up one still fetching its pictures.
  if (assembling_ && HasService()) std::erase(service().assembling_, serial());
  assembling_.reset();
  downloads_.clear();
  loaded_ = false;
  StartLoad(adUnitId());
}

void AdLoader::LoadEnded(bool ok, const std::string& message) {
  std::string templateId = service().ServedTemplateOf(adUnitId());
  if (templateId.empty() && !templates_.empty()) templateId = templates_.front();
  if (!ok || templateId.empty()) {
    loading_ = false;
    OnAdFailedToLoad.Raise(Self(), {ok ? "No fill" : message});
    return;
  }
  assembling_ = std::make_shared<CustomNativeTemplateAd>(service(), templateId,
                                                         service().TemplateContentOf(templateId));
  auto& textures = render::TextureLibrary::Of(service().world_);
  for (const TemplateAsset& a : assembling_->content_.assets) {
    if (!a.picture) continue;
    if (a.value.empty()) {
      const std::string name = "Test ad " + templateId + " " + a.name;
      textures.DefinePixels(name, kPictureWidth, kPictureHeight, DrawTestPicture(templateId, a.name));
      assembling_->textures_[a.name] = name;
    } else {
      // A picture named by the ad comes only through the capped picture download.
      downloads_.emplace_back(a.name, net::DownloadPicture(a.value));
    }
  }
  if (!Assemble()) service().assembling_.push_back(serial());
}

bool AdLoader::Assemble() {
  for (const auto& [name, d] : downloads_)
    if (!d->isDone()) return false;
  std::erase(service().assembling_, serial());
  auto ad = std::move(assembling_);
  auto downloads = std::move(downloads_);
  downloads_.clear();
  loading_ = false;
  for (const auto& [name, d] : downloads) {
    const net::Picture* p = d->error().empty() && d->progress() == 1.0 ? d->picture() : nullptr;
    const std::string texture = "Ad picture " + std::to_string(serial()) + " " + name;
    if (!p ||
        !render::TextureLibrary::Of(service().world_).DefinePixels(texture, p->width, p->height, p->rgba)) {
      OnAdFailedToLoad.Raise(
          Self(), {"picture " + name + ": " + (d->error().empty() ? "not a picture" : d->error())});
      return true;
    }
    ad->textures_[name] = texture;
  }
  loaded_ = true;
  OnCustomNativeTemplateAdLoaded.Raise(Self(), {std::move(ad)});
  return true;
}

}  // namespace bw::ads
