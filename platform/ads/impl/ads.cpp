// The offline provider: loads end on real time by the ad unit's behaviour, and the ads it
// serves are drawn by the game in an overlay canvas in front of everything.
#include "platform/ads/ads.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace bw::ads {

const AdSize AdSize::Banner{320, 50};
const AdSize AdSize::MediumRectangle{300, 250};
const AdSize AdSize::IABBanner{468, 60};
const AdSize AdSize::Leaderboard{728, 90};
const AdSize AdSize::SmartBanner{0, 50, true};

std::optional<Fill> ParseFill(std::string_view text) {
  if (text == "fill") return Fill::Fill;
  if (text == "nofill") return Fill::NoFill;
  if (text == "fail") return Fill::Fail;
  if (text == "slow") return Fill::Slow;
  return std::nullopt;
}

namespace {
// In front of every canvas a scene is likely to use.
constexpr int kOverlayOrder = 30000;
}  // namespace

// ---- service ---------------------------------------------------------------------------------

AdsService::AdsService(World& world) : world_(world) {
  hook_ = world_.AddHook(Phase::Input, [this] { Poll(world_.realTimeDouble()); });
}

AdsService::~AdsService() {
  world_.RemoveHook(hook_);
  rewarded_.reset();
  for (AdObject* o : live_) o->service_ = nullptr;  // objects kept beyond the World do nothing
  for (CustomNativeTemplateAd* a : templateAds_) a->service_ = nullptr;
}

AdsService& AdsService::Of(World& world) { return world.Service<AdsService>(); }

const UnitBehaviour& AdsService::BehaviourOf(const std::string& adUnit) const {
  auto it = units_.find(adUnit);
  return it == units_.end() ? default_ : it->second;
}

std::optional<std::string> AdsService::Configure(std::string_view setting) {
  std::map<std::string, UnitBehaviour, std::less<>> units;
  std::map<std::string, std::string, std::less<>> templates;
  UnitBehaviour fallback = default_;
  std::string fallbackTemplate = defaultTemplate_;
  size_t start = 0;
  while (start <= setting.size()) {
    size_t comma = setting.find(',', start);
    if (comma == std::string_view::npos) comma = setting.size();
    const std::string_view item = setting.substr(start, comma - start);
    const size_t eq = item.rfind('=');
    std::string_view mode = eq == std::string_view::npos ? item : item.substr(eq + 1);
    std::string_view templateId;
    if (const size_t colon = mode.find(':'); colon != std::string_view::npos) {
      templateId = mode.substr(colon + 1);
      mode = mode.substr(0, colon);
      if (templateId.empty() || templateId.size() > 19 ||
          !std::all_of(templateId.begin(), templateId.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "\"" + std::string(templateId) + "\" is not a template id (digits)";
    }
    const auto fill = ParseFill(mode);
    if (!fill) return "\"" + std::string(mode) + "\" is not one of fill, nofill, fail, slow";
    if (eq == std::string_view::npos) {
      fallback.fill = *fill;
      fallbackTemplate = templateId;
    } else {
      if (eq == 0) return "an ad unit is missing before \"=\"";
      UnitBehaviour b = default_;
      b.fill = *fill;
      units[std::string(item.substr(0, eq))] = b;
      templates[std::string(item.substr(0, eq))] = templateId;
    }
    start = comma + 1;
  }
  default_ = fallback;
  defaultTemplate_ = fallbackTemplate;
  for (auto& [unit, b] : units) units_[unit] = b;
  for (auto& [unit, t] : templates) servedTemplates_[unit] = t;
  return std::nullopt;
}

const std::string& AdsService::ServedTemplateOf(const std::string& adUnit) const {
  auto it = servedTemplates_.find(adUnit);
  return it == servedTemplates_.end() || it->second.empty() ? defaultTemplate_ : it->second;
}

int AdsService::LiveCount(Format format) const {
  return static_cast<int>(
      std::count_if(live_.begin(), live_.end(), [&](AdObject* o) { return o->format() == format; }));
}

int AdsService::LoadCount(const std::string& adUnit) const {
  auto it = loads_.find(adUnit);
  return it == loads_.end() ? 0 : it->second;
}

AdObject* AdsService::FindLive(uint64_t serial) const {
  for (AdObject* o : live_)
    if (o->serial_ == serial) return o;
  return nullptr;
}

void AdsService::Register(AdObject* o) {
  o->serial_ = nextSerial_++;
  live_.push_back(o);
}

void AdsService::Unregister(AdObject* o) {
  std::erase(live_, o);
  std::erase_if(pending_, [o](const Pending& p) { return p.serial == o->serial_; });
  std::erase(assembling_, o->serial_);
}

void AdsService::Schedule(AdObject* o, const std::string& adUnit) {
  ++loads_[adUnit];
  const UnitBehaviour& b = BehaviourOf(adUnit);
  Pending p;
  p.serial = o->serial_;
  p.generation = ++o->generation_;
  p.due = now_ + (b.fill == Fill::Slow ? b.slowSec : b.delaySec);
  p.ok = b.fill == Fill::Fill || b.fill == Fill::Slow;
  p.message = b.fill == Fill::NoFill ? "No fill" : "Internal error";
  pending_.push_back(std::move(p));
}

void AdsService::Poll(double now) {
  now_ = now;
  std::vector<Pending> due;
  std::erase_if(pending_, [&](Pending& p) {
    if (p.due > now_) return false;
    due.push_back(std::move(p));
    return true;
  });
  for (const Pending& p : due) {
    // An event handler may destroy another ad object or start a new load of this one.
    AdObject* o = FindLive(p.serial);
    if (!o || o->generation_ != p.generation) continue;
    o->LoadEnded(p.ok, p.message);
  }
  // Custom template ads waiting for their fetched pictures.
  const std::vector<uint64_t> waiting = assembling_;
  for (uint64_t serial : waiting)
    if (auto* loader = dynamic_cast<AdLoader*>(FindLive(serial))) loader->Assemble();
}

RewardBasedVideoAd& AdsService::RewardBasedVideo() {
  if (!rewarded_) rewarded_ = std::make_unique<RewardBasedVideoAd>(*this);
  return *rewarded_;
}

Object* AdsService::Overlay() {
  if (auto* o = overlay_.Get()) return o;
  Object& o = world_.CreateObject("Test ads");
  world_.DontDestroyOnLoad(&o);
  o.AddComponent<ui::Canvas>().sortingOrder = kOverlayOrder;
  overlay_ = &o;
  return &o;
}

// ---- ad objects ------------------------------------------------------------------------------

AdObject::AdObject(Format format, std::string adUnit)
    : AdObject(AdsService::Of(World::Current()), format, std::move(adUnit)) {}

AdObject::AdObject(AdsService& service, Format format, std::string adUnit)
    : service_(&service), format_(format), adUnit_(std::move(adUnit)) {
  service_->Register(this);
}

AdObject::~AdObject() {
  if (!service_) return;
  service_->Unregister(this);
  Object* e = element_.Get();
  // A full-screen ad on screen stays there until the player closes it, as the SDK's own
  // screen does; its close button then only removes the drawing.
  if (e && !(visible_ && (format_ == Format::Interstitial || format_ == Format::RewardedVideo)))
    service_->world_.Destroy(e);
}

void AdObject::StartLoad(const std::string& adUnit) {
  if (!service_) return;
  adUnit_ = adUnit;
  loading_ = true;
  service_->Schedule(this, adUnit);
}

Object* AdObject::Element() {
  if (!service_) return nullptr;
  if (auto* e = element_.Get()) return e;
  Object* overlay = service_->Overlay();
  World& w = service_->world_;
  Object& e = w.CreateObject("Test ad " + adUnit_, overlay);
  e.AddComponent<ui::RectLayout>();
  auto& image = e.AddComponent<ui::Image>();
  image.color = {0.95f, 0.85f, 0.3f, 1.0f};
  Object& label = w.CreateObject("Label", &e);
  auto& text = label.AddComponent<ui::Text>();
  text.text = "Test ad\n" + adUnit_;
  text.fontSize = 14;
  text.alignment = ui::TextAlignment::MiddleCenter;
  text.color = {0.1f, 0.1f, 0.1f, 1.0f};
  text.raycastTarget = false;
  // A tap on the drawing is the player's tap on the ad.
  auto& button = e.AddComponent<ui::Button>();
  AdsService* service = service_;
  Ref<Object> self = &e;
  button.AddListener([service, serial = serial_, self] {
    if (AdObject* ad = service->FindLive(serial))
      ad->Tapped();
    else if (auto* drawn = self.Get())
      service->world_.Destroy(drawn);  // a full-screen ad whose object was replaced
  });
  Layout(e);
  element_ = &e;
  return &e;
}

void AdObject::SetVisible(bool on) {
  visible_ = on;
  if (on) {
    if (Object* e = Element()) e->SetActive(true);
  } else if (Object* e = element_.Get()) {
    e->SetActive(false);
  }
}

namespace {
// Anchors and pivot of the SDK's seven placements.
glm::vec2 Anchor(AdPosition p) {
  switch (p) {
    case AdPosition::Top:
      return {0.5f, 1.0f};
    case AdPosition::Bottom:
      return {0.5f, 0.0f};
    case AdPosition::TopLeft:
      return {0.0f, 1.0f};
    case AdPosition::TopRight:
      return {1.0f, 1.0f};
    case AdPosition::BottomLeft:
      return {0.0f, 0.0f};
    case AdPosition::BottomRight:
      return {1.0f, 0.0f};
    case AdPosition::Center:
      break;
  }
  return {0.5f, 0.5f};
}
}  // namespace

// ---- views -----------------------------------------------------------------------------------

AdView::AdView(Format format, std::string adUnit, AdSize size, AdPosition position)
    : AdObject(format, std::move(adUnit)), size_(size), position_(position) {}

void AdView::LoadAd(const AdRequest&) { StartLoad(adUnitId()); }

void AdView::LoadEnded(bool ok, const std::string& message) {
  loading_ = false;
  if (!ok) {
    OnAdFailedToLoad.Raise(Self(), {message});
    return;
  }
  loaded_ = true;
  if (!hidden_) SetVisible(true);  // a loaded view shows itself unless it was hidden
  OnAdLoaded.Raise(Self(), {});
}

void AdView::Show() {
  hidden_ = false;
  if (loaded_) SetVisible(true);
}

void AdView::Hide() {
  hidden_ = true;
  SetVisible(false);
}

void AdView::Tapped() {
  if (!visible_) return;
  OnAdOpening.Raise(Self(), {});
  OnAdLeavingApplication.Raise(Self(), {});
  OnAdClosed.Raise(Self(), {});
}

void AdView::Layout(Object& e) {
  auto* r = e.GetComponent<ui::RectLayout>();
  const glm::vec2 a = Anchor(position_);
  r->anchorMin = r->anchorMax = r->pivot = a;
  r->sizeDelta = {static_cast<float>(size_.width), static_cast<float>(size_.height)};
  if (size_.fullWidth) {
    r->anchorMin.x = 0;
    r->anchorMax.x = 1;
    r->sizeDelta.x = 0;
  }
}

// ---- full-screen ads ------------------------------------------------------------------------

void FullScreenAd::LoadEnded(bool ok, const std::string& message) {
  loading_ = false;
  loaded_ = ok;
  if (ok)
    OnAdLoaded.Raise(Self(), {});
  else
    OnAdFailedToLoad.Raise(Self(), {message});
}

bool FullScreenAd::StartShow() {
  if (!loaded_ || visible_) return false;
  loaded_ = false;
  SetVisible(true);
  OnAdOpening.Raise(Self(), {});
  return true;
}

void FullScreenAd::Close() {
  if (!visible_) return;
  SetVisible(false);
  BeforeClosed();
  OnAdClosed.Raise(Self(), {});
}

void FullScreenAd::Layout(Object& e) {
  auto* r = e.GetComponent<ui::RectLayout>();
  r->anchorMin = {0, 0};
  r->anchorMax = {1, 1};
  r->sizeDelta = {0, 0};
}

void InterstitialAd::LoadAd(const AdRequest&) {
  loaded_ = false;
  StartLoad(adUnitId());
}

RewardBasedVideoAd& RewardBasedVideoAd::Instance() {
  return AdsService::Of(World::Current()).RewardBasedVideo();
}

void RewardBasedVideoAd::LoadAd(const AdRequest&, const std::string& adUnitId) {
  loaded_ = false;
  StartLoad(adUnitId);
}

void RewardBasedVideoAd::Show() {
  if (StartShow()) OnAdStarted.Raise(Self(), {});
}

}  // namespace bw::ads
