/*
 * Builds the rows of the key help from the action table and draws them as a three-column panel.
 * HelpLines first decides which groups to list, then walks the actions in table order to make
 * rows, and adds the UI actions and fixed keys at the end. DrawHelp settles the text size before
 * it draws, because the column widths and the panel's place all follow from it.
 */
#include "render_gl/impl/help.h"

#include <algorithm>
#include <set>

#include "platform/input/actions.h"
#include "render_gl/impl/canvas2d.h"

namespace bw::render_gl {
namespace {

using input::Action;
using input::Binding;

// Joins the labels of either the pad bindings or the others, as `pad` asks; an action with none
// gives "-" so that its column is not blank.
std::string Labels(const Action& a, bool pad) {
  std::string text;
  for (Binding b : input::BindingsOf(a.id)) {
    if (b.IsPad() != pad) continue;
    if (!text.empty()) text += " / ";
    text += input::BindingLabel(b);
  }
  return text.empty() ? "-" : text;
}

}  // namespace

std::vector<HelpLine> HelpLines(const HelpFilter* shown) {
  const std::vector<const Action*> actions = input::Actions();
  // A machine group is listed when a control of it is on screen.
  std::set<std::string_view> groups;
  for (const Action* a : actions) {
    if (a->group == input::kUiGroup) continue;
    // One matching action brings in its whole group. With a filter given, its axis and holdButton
    // functions must be set, as they are called untested and an empty std::function throws; only
    // group may be left empty.
    if (!shown || (!a->axis.empty() && shown->axis(a->axis)) ||
        (!a->holdButton.empty() && shown->holdButton(a->holdButton)) ||
        (shown->group && shown->group(a->group)))
      groups.insert(a->group);
  }
  std::vector<HelpLine> lines;
  std::set<const Action*> done;
  for (const Action* a : actions) {
    if (a->group == input::kUiGroup || !groups.count(a->group) || done.count(a)) continue;
    done.insert(a);
    // The other direction of the same axis shares the row.
    const Action* other = nullptr;
    // Takes the first unused partner with the same axis and group. Marking both as done keeps the
    // partner from getting a row of its own later; a third action on that axis would start a new
    // row.
    for (const Action* b : actions)
      if (!other && b != a && !a->axis.empty() && b->axis == a->axis && b->group == a->group &&
          !done.count(b))
        other = b;
    if (other) {
      done.insert(other);
      lines.push_back(
          {Labels(*a, false) + "  \u00b7  " + Labels(*other, false),
           Labels(*a, true) + "  \u00b7  " + Labels(*other, true),
           std::string(a->group) + ": " + std::string(a->label) + " / " + std::string(other->label)});
    } else {
      lines.push_back(
          {Labels(*a, false), Labels(*a, true), std::string(a->group) + ": " + std::string(a->label)});
    }
  }
  for (const Action* a : actions)
    if (a->group == input::kUiGroup)
      lines.push_back({Labels(*a, false), Labels(*a, true), std::string(a->label)});
  lines.push_back({"mouse", "", "the on-screen buttons (OK, pause, pads)"});
  lines.push_back({"F3", "", "frame time"});
  lines.push_back({"F11", "", "full screen"});
  return lines;
}

void DrawHelp(Canvas2D& canvas, int w, int h, const std::vector<HelpLine>& lines) {
  // Sized for the picture: 20 px text on a 720-line screen, never below 11 px; smaller still
  // when the rows would not fit.
  float size = std::max(11.0f, 20.0f * static_cast<float>(h) / 720.0f);
  const float rows = static_cast<float>(lines.size() + 2);
  // The two extra rows make room for the heading and the padding. With h 720 and 30 lines the
  // limit is 648 / (32 × 1.4), about 14.5, which replaces the 20 px start size.
  size = std::min(size, static_cast<float>(h) * 0.9f / (rows * 1.4f));
  float keysW = 0, padW = 0, whatW = 0;
  auto measure = [&] {
    keysW = canvas.TextWidth("Keys", size);
    padW = canvas.TextWidth("Pad", size);
    whatW = 0;
    for (const HelpLine& l : lines) {
      keysW = std::max(keysW, canvas.TextWidth(l.keys, size));
      padW = std::max(padW, canvas.TextWidth(l.pad, size));
      whatW = std::max(whatW, canvas.TextWidth(l.what, size));
    }
    return size * 2 + keysW + size * 1.5f + padW + size * 1.5f + whatW;
  };
  // Smaller again when the three columns would be wider than the picture (a 4:3 window cut
  // off the keys on the left and the descriptions on the right).
  if (const float wide = measure(); wide > static_cast<float>(w) * 0.98f) {
    // Text width grows roughly in step with size, so one scaling is enough: 1600 px wanted on a
    // 1280 px picture scales by 1254.4 / 1600 = 0.784. The columns are then measured again, since
    // the layout below uses their widths.
    size *= static_cast<float>(w) * 0.98f / wide;
    measure();
  }
  const float lineH = (canvas.Ascent(size) + canvas.Descent(size)) * 1.15f;
  const float pad = size, gap = size * 1.5f;
  const float panelW = pad * 2 + keysW + gap + padW + gap + whatW;
  const float panelH = pad * 2 + lineH * static_cast<float>(lines.size() + 1);
  // y grows upwards, so top is the panel's upper edge and each row's baseline is found by
  // subtracting from it.
  const float x = (static_cast<float>(w) - panelW) / 2, top = (static_cast<float>(h) + panelH) / 2;
  canvas.Rect({x, top - panelH, panelW, panelH},
              {0.05f, 0.06f, 0.08f, 1.0f});  // opaque: nothing shows through
  const glm::vec4 heading{1.0f, 0.8f, 0.3f, 1}, padColour{0.55f, 0.85f, 1.0f, 1};
  float baseline = top - pad - canvas.Ascent(size);
  canvas.Text("Keys", {x + pad, baseline}, size, heading);
  canvas.Text("Pad", {x + pad + keysW + gap, baseline}, size, padColour);
  for (const HelpLine& l : lines) {
    baseline -= lineH;
    canvas.Text(l.keys, {x + pad, baseline}, size, heading);
    canvas.Text(l.pad, {x + pad + keysW + gap, baseline}, size, padColour);
    canvas.Text(l.what, {x + pad + keysW + gap + padW + gap, baseline}, size, {1, 1, 1, 1});
  }
}

}  // namespace bw::render_gl
