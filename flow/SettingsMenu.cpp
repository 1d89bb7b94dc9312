/*
 * Builds the settings panel in code from two tables of rows and writes each change into the
 * settings store. A row's buttons call Step with the row's key; Step picks the neighbouring value,
 * stores and saves it, and Refresh then rewrites the shown texts through ValueText. The key ties
 * these together: it finds the Row again, names the store entry and labels the text kept in
 * values_. The panel has to exist before it can be shown, so both Awake and Open go through Build.
 */
#include "flow/SettingsMenu.h"

#include <cmath>
#include <cstdio>
#include "flow/screen_building.h"

#include "platform/log/log.h"
#include "platform/settings/keys.h"
#include "platform/settings/settings.h"
#include "platform/ui/layout.h"
#include "platform/ui/widgets.h"

namespace bw::game {
namespace {

namespace keys = settings;

// The window sizes offered; the stored size may be any other (a dragged window, a file).
constexpr int kSizes[][2] = {{800, 600}, {1024, 768}, {1280, 720}, {1600, 900}, {1920, 1080}};
// Step and ValueText test for this key before they look up a definition, because one row stands
// for two stored numbers.
constexpr const char* kWindowRow = "display.size";  // both display.width and display.height

// For a row without steps, Step tells a switch from a choice by the type of the setting's default
// value.
struct Row {
  const char* key;
  const char* label;
  std::vector<double> steps;  // numbers: the values offered, ascending; empty: a switch or a choice
};

// Two columns, top to bottom.
const std::vector<Row>& LeftRows() {
  static const std::vector<Row> rows = {
      {kWindowRow, "Window size", {}},
      {"display.fullscreen", "Full screen", {}},
      {"display.vsync", "Vsync", {}},
      {"graphics.renderScale", "Render scale", {0, 0.5, 0.6, 0.75, 0.9, 1}},
      {"graphics.shadows", "Shadows", {}},
      {"graphics.antiAliasing", "Anti-aliasing", {}},
      {"ui.scale", "UI scale", {0.75, 0.8, 0.85, 0.9, 0.95, 1}},
      {"game.recordPlays", "Record my plays", {}},
  };
  return rows;
}
const std::vector<Row>& RightRows() {
  static const std::vector<Row> rows = {
      {"audio.master", "Master volume", {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}},
      {"audio.music", "Music volume", {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}},
      {"audio.effects", "Effects volume", {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1}},
      {"audio.muteUnfocused", "Mute in background", {}},
      {"controls.sensitivity", "Stick sensitivity", {0.25, 0.5, 0.75, 1, 1.25, 1.5, 1.75, 2}},
      {"controls.invertX", "Invert left-right", {}},
      {"controls.invertY", "Invert up-down", {}},
      {"controls.deadZone", "Stick dead zone", {0, 0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5}},
      {"controls.holdToToggle", "Hold buttons latch", {}},
      {"controls.keysBy", "Keys by", {}},
  };
  return rows;
}

// Searches both columns; the null for an unknown key is what makes Step refuse it.
const Row* FindRow(const std::string& key) {
  for (const auto* rows : {&LeftRows(), &RightRows()})
    for (const Row& r : *rows)
      if (key == r.key) return &r;
  return nullptr;
}

// Rounds because a product can land just below the whole number: 0.29 * 100 is slightly under 29
// in binary, and a plain cast would show 28 %.
std::string Percent(double v) { return std::to_string(static_cast<int>(std::lround(v * 100))) + " %"; }

ui::Text& Label(Object& parent, const std::string& name, const std::string& text, int size, glm::vec2 at,
                glm::vec2 box, ui::TextAlignment align, glm::vec4 colour) {
  auto& t = AddLabel(parent, name, text, size, at, box, align);
  t.color = colour;
  return t;
}

// Measured upwards from the centre of the box: the eight left rows run from 360 down to -144, the
// ten right rows down to -288.
constexpr float kTop = 360, kRowStep = 72;
constexpr glm::vec4 kInk{0.25f, 0.15f, 0.05f, 1.0f};
constexpr glm::vec4 kStepColour{0.35f, 0.45f, 0.6f, 1.0f};

}  // namespace

void SettingsMenu::Describe(reflect::ClassBuilder<SettingsMenu>& c) {
  c.Field("controlsScreen", &SettingsMenu::controlsScreen)
      .Handler("Open", &SettingsMenu::Open)
      .Handler("Close", &SettingsMenu::Close)
      .Handler("OpenControls", &SettingsMenu::OpenControls)
      .Handler("PresetFast", &SettingsMenu::PresetFast)
      .Handler("PresetQuality", &SettingsMenu::PresetQuality);
}
BW_REGISTER(SettingsMenu)

void SettingsMenu::Awake() { Build(); }

void SettingsMenu::Build() {
  // A second pass would add another panel and append every row to values_ again.
  if (panel_) return;
  World& w = GetWorld();
  Object& panel = w.CreateObject("Panel", &GetObject());
  panel_ = &panel;
  auto& full = panel.AddComponent<ui::RectLayout>();
  full.anchorMin = {0, 0};
  full.anchorMax = {1, 1};
  full.sizeDelta = {0, 0};
  panel.AddComponent<ui::Image>().color = {0, 0, 0, 0.6f};  // dims and blocks what is below
  Object& box = w.CreateObject("Box", &panel);
  PlaceCentred(box, {0, 0}, {1820, 1040});
  box.AddComponent<ui::Image>().color = {0.98f, 0.93f, 0.8f, 1.0f};
  Label(box, "Title", "Settings", 64, {0, 460}, {1000, 90}, ui::TextAlignment::MiddleCenter, kInk);

  auto addRows = [&](const std::vector<Row>& rows, float x) {
    float y = kTop;
    for (const Row& row : rows) {
      // Copied into both button callbacks, which run long after this loop has ended.
      const std::string key = row.key;
      // A row is 800 units wide: the name, "<", the value, ">".
      Object& line = w.CreateObject(key, &box);
      // Measured from the line's centre, the name spans -400 to 0, "<" 5 to 85, the value 90 to
      // 310 and ">" 315 to 395, so a wider part would overlap its neighbour.
      PlaceCentred(line, {x, y}, {800, kRowStep - 6});
      Label(line, "Name", row.label, 36, {-200, 0}, {400, 64}, ui::TextAlignment::MiddleLeft, kInk);
      AddTextButton(line, "Less", "<", 40, {45, 0}, {80, 62}, kStepColour, [this, key] { Step(key, -1); });
      values_.emplace_back(
          key, &Label(line, "Value", "", 34, {200, 0}, {220, 64}, ui::TextAlignment::MiddleCenter, kInk));
      AddTextButton(line, "More", ">", 40, {355, 0}, {80, 62}, kStepColour, [this, key] { Step(key, +1); });
      y -= kRowStep;
    }
  };
  addRows(LeftRows(), -450);
  addRows(RightRows(), 450);

  // The presets under the picture rows, then the way out.
  Object& presets = w.CreateObject("Presets", &box);
  // One row step below the last left row, 360 - 72 * 8 = -216, so a row added to that column
  // pushes the presets down.
  PlaceCentred(presets, {-450, kTop - kRowStep * static_cast<float>(LeftRows().size())}, {800, 66});
  Label(presets, "Name", "Picture preset", 36, {-200, 0}, {400, 64}, ui::TextAlignment::MiddleLeft, kInk);
  AddTextButton(presets, "Fast", "Fast", 40, {105, 0}, {190, 62}, kStepColour, [this] { PresetFast(); });
  AddTextButton(presets, "Quality", "Quality", 40, {305, 0}, {190, 62}, kStepColour,
                [this] { PresetQuality(); });
  // Read only while building: setting controlsScreen afterwards adds no button. Without it, Back
  // sits in the middle instead of at 230.
  if (controlsScreen.Get()) {
    AddTextButton(box, "Controls", "Controls", 40, {-230, -435}, {360, 100}, {0.3f, 0.55f, 0.3f, 1.0f},
                  [this] { OpenControls(); });
  }
  ui::Button& back = AddTextButton(box, "Back", "Back", 40, {controlsScreen.Get() ? 230.0f : 0.0f, -435},
                                   {360, 100}, {0.95f, 0.6f, 0.1f, 1.0f}, [this] { Close(); });
  back.isDefault = true;
  back.isCancel = true;
  panel.SetActive(false);
}

bool SettingsMenu::IsOpen() const { return panel_ && panel_->activeSelf(); }

// Refreshes before showing, since the value texts are created empty and only Refresh fills them.
void SettingsMenu::Open() {
  Build();
  Refresh();
  panel_->SetActive(true);
  log::Line("Settings: open");
}

void SettingsMenu::Close() {
  if (panel_) panel_->SetActive(false);
  settings::FlushCurrent();
  log::Line("Settings: closed");
}

void SettingsMenu::OpenControls() {
  if (Object* screen = controlsScreen.Get()) screen->SetActive(true);
}

// Goes to the store without Step, so it has to save and refresh by itself.
void SettingsMenu::PresetFast() {
  settings::ApplyGraphicsPreset(settings::Current(), "fast");
  settings::Current().Save();
  Refresh();
  log::Line("Settings: picture preset fast");
}

void SettingsMenu::PresetQuality() {
  settings::ApplyGraphicsPreset(settings::Current(), "quality");
  settings::Current().Save();
  Refresh();
  log::Line("Settings: picture preset quality");
}

// Tries the cases in order: window size, number with offered steps, switch, choice. For sizes and
// numbers only the sign of direction counts, and a switch flips either way. A key that fits no
// case returns false before anything is stored, saved or logged.
bool SettingsMenu::Step(const std::string& key, int direction) {
  const Row* row = FindRow(key);
  if (!row) return false;
  settings::Store& s = settings::Current();
  if (key == kWindowRow) {
    // The next offered size by area, from wherever the window is now.
    const int w = s.GetInt(keys::kWindowWidth), h = s.GetInt(keys::kWindowHeight);
    const int n = static_cast<int>(std::size(kSizes));
    // Starts at the end of the list in the direction of travel, which is the result if nothing
    // matches. The scan then comes back towards the current size, overwriting pick, so the nearest
    // match wins: from 1300 x 700 (910,000) upwards it ends on 1280 x 720 (921,600). This relies
    // on kSizes ascending by area.
    int pick = direction > 0 ? n - 1 : 0;
    if (direction > 0) {
      for (int i = n - 1; i >= 0; --i)
        if (kSizes[i][0] * kSizes[i][1] > w * h) pick = i;
    } else {
      for (int i = 0; i < n; ++i)
        if (kSizes[i][0] * kSizes[i][1] < w * h) pick = i;
    }
    s.Set(keys::kWindowWidth, kSizes[pick][0]);
    s.Set(keys::kWindowHeight, kSizes[pick][1]);
  } else if (const settings::Definition* d = settings::Find(key); d && !row->steps.empty()) {
    const double now = s.GetNumber(key);
    // The same scan over the ascending steps: a dead zone of 0.33 goes up to 0.4 or down to 0.3,
    // and a value at the end stays there. The 1e-9 margin keeps a value that is off a step only by
    // rounding from being stepped onto that same step.
    double next = direction > 0 ? row->steps.back() : row->steps.front();
    if (direction > 0) {
      for (auto it = row->steps.rbegin(); it != row->steps.rend(); ++it)
        if (*it > now + 1e-9) next = *it;
    } else {
      for (double v : row->steps)
        if (v < now - 1e-9) next = v;
    }
    s.Set(key, next);
  } else if (d && d->defaultValue.is_boolean()) {
    s.Set(key, !s.GetBool(key));
  } else if (d && d->defaultValue.is_string() && !d->choices.empty()) {
    const std::string now = s.GetString(key);
    const int n = static_cast<int>(d->choices.size());
    // A stored text that is not among the choices counts as the first one.
    int at = 0;
    for (int i = 0; i < n; ++i)
      if (d->choices[static_cast<size_t>(i)] == now) at = i;
    // Wraps at both ends. In C++ the remainder of a negative number is not positive, hence the
    // added n: with three choices, down from 0 gives -1, then 2.
    s.Set(key, d->choices[static_cast<size_t>(((at + direction) % n + n) % n)]);
  } else {
    return false;
  }
  s.Save();
  Refresh();
  log::Line("Settings: " + key + " " + ValueText(key));
  return true;
}

std::string SettingsMenu::ValueText(const std::string& key) const {
  const settings::Store& s = settings::Current();
  if (key == kWindowRow)
    return std::to_string(s.GetInt(keys::kWindowWidth)) + " × " +
           std::to_string(s.GetInt(keys::kWindowHeight));
  const settings::Definition* d = settings::Find(key);
  if (!d) return "?";
  if (d->defaultValue.is_boolean()) return s.GetBool(key) ? "on" : "off";
  if (d->defaultValue.is_string()) return s.GetString(key);
  const double v = s.GetNumber(key);
  // Tested before the percentage, or the lowest step would read "0 %".
  if (key == keys::kRenderScale && v == 0) return "automatic";
  if (key == keys::kSensitivity) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", v);
    return text;
  }
  return Percent(v);
}

// Rewrites every row rather than one, because the presets change settings without naming a row.
void SettingsMenu::Refresh() {
  for (auto& [key, text] : values_)
    if (auto* t = text.Get()) t->text = ValueText(key);
}

}  // namespace bw::game
