#include "render_gl/impl/help.h"

#include <algorithm>

#include "platform/input/input.h"
#include "render_gl/impl/canvas2d.h"

namespace bw::render_gl {
namespace {

std::string KeyLabel(input::Key key) {
  using input::Key;
  switch (key) {
    case Key::UpArrow:
      return "\u2191";
    case Key::DownArrow:
      return "\u2193";
    case Key::LeftArrow:
      return "\u2190";
    case Key::RightArrow:
      return "\u2192";
    default:
      break;
  }
  std::string name(input::KeyName(key));
  if (name.rfind("Alpha", 0) == 0) name.erase(0, 5);  // the top-row digits
  return name;
}

std::string Keys(const std::array<input::Key, 2>& keys) {
  std::string text;
  for (input::Key k : keys) {
    if (k == input::Key::None) continue;
    if (!text.empty()) text += " / ";
    text += KeyLabel(k);
  }
  return text;
}

}  // namespace

std::vector<HelpLine> HelpLines(std::span<const HoldKey> holdKeys, const HelpFilter* shown) {
  std::vector<HelpLine> lines;
  // An axis without its own help text is listed by its name.
  for (const input::AxisBinding& b : input::KeyboardMapping())
    if (!shown || shown->axis(b.axis))
      lines.push_back({Keys(b.positive) + "  \u00b7  " + Keys(b.negative),
                       std::string(b.help.empty() ? b.axis : b.help)});
  for (const HoldKey& k : holdKeys)
    if (!shown || shown->holdKey(k)) lines.push_back({KeyLabel(k.key), k.help});
  lines.push_back({"Space", "handbrake; on a waiting panel, press the focused button"});
  lines.push_back({"Tab  \u00b7  Shift+Tab", "move the focus to the next / previous button"});
  lines.push_back({"\u2191 \u2193 \u2190 \u2192",
                   "on a waiting panel (briefing, pause, outcome, menus): move the focus"});
  lines.push_back({"Return", "press the focused button (the panel's default: OK, Next, Resume)"});
  lines.push_back({"Esc", "back: pause, resume, the previous menu"});
  lines.push_back({"mouse", "the on-screen buttons (OK, pause, pads)"});
  lines.push_back({"F1", "this help on and off"});
  lines.push_back({"F3", "frame time"});
  lines.push_back({"F11", "full screen"});
  return lines;
}

void DrawHelp(Canvas2D& canvas, int w, int h, const std::vector<HelpLine>& lines) {
  // Sized for the picture: 22 px text on a 720-line screen, never below 12 px.
  const float size = std::max(12.0f, 22.0f * static_cast<float>(h) / 720.0f);
  const float lineH = (canvas.Ascent(size) + canvas.Descent(size)) * 1.15f;
  float keysW = 0, whatW = 0;
  for (const HelpLine& l : lines) {
    keysW = std::max(keysW, canvas.TextWidth(l.keys, size));
    whatW = std::max(whatW, canvas.TextWidth(l.what, size));
  }
  const float pad = size, gap = size * 1.5f;
  const float panelW = pad * 2 + keysW + gap + whatW;
  const float panelH = pad * 2 + lineH * static_cast<float>(lines.size() + 1);
  const float x = (static_cast<float>(w) - panelW) / 2, top = (static_cast<float>(h) + panelH) / 2;
  canvas.Rect({x, top - panelH, panelW, panelH},
              {0.05f, 0.06f, 0.08f, 1.0f});  // opaque: nothing shows through
  float baseline = top - pad - canvas.Ascent(size);
  canvas.Text("Keys", {x + pad, baseline}, size, {1.0f, 0.8f, 0.3f, 1});
  for (const HelpLine& l : lines) {
    baseline -= lineH;
    canvas.Text(l.keys, {x + pad, baseline}, size, {1.0f, 0.8f, 0.3f, 1});
    canvas.Text(l.what, {x + pad + keysW + gap, baseline}, size, {1, 1, 1, 1});
  }
}

}  // namespace bw::render_gl
