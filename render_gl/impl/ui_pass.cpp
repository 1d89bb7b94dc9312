// The UI model's draw list, drawn on top of the 3D scene: images (whole, linear and radial
// fills), raw images and wrapped, aligned text.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/render.h"
#include "platform/ui/ui.h"
#include "render_gl/impl/frame.h"

namespace bw::render_gl {
namespace {

// The texture drawn for a sprite or raw-image name: a render texture of that name (procedural
// or content/textures/<name>.png); unknown names draw as plain colour, reported once.
GLuint UiTexture(Renderer& renderer, World& world, const std::string& name) {
  if (name.empty()) return 0;
  std::string error;
  render::Texture* t = render::TextureLibrary::Of(world).Find(name, &error);
  if (!t) {
    static std::set<std::string> reported;
    if (reported.insert(name).second) log::Line("render: UI image \"" + name + "\": " + error);
    return 0;
  }
  return renderer.TextureFor(t, name);
}

// A radial fill: centre, start angle and sweep (degrees, counter-clockwise positive, y up).
struct Radial {
  glm::vec2 centre;
  float start, sweep;
};

Radial RadialFor(const ui::DrawItem& item) {
  const glm::vec4 r = item.rect;
  const glm::vec2 mid{r.x + r.z / 2, r.y + r.w / 2};
  const int o = ((item.fillOrigin % 4) + 4) % 4;
  // Clockwise sweeps turn the angle down; the start is where a clockwise fill begins.
  Radial rad{};
  switch (item.fillMethod) {
    case ui::FillMethod::Radial90: {
      const glm::vec2 corners[4] = {{r.x, r.y}, {r.x, r.y + r.w}, {r.x + r.z, r.y + r.w}, {r.x + r.z, r.y}};
      const float starts[4] = {90, 0, -90, 180};  // bottom-left, top-left, top-right, bottom-right
      rad = {corners[o], starts[o], -90};
      break;
    }
    case ui::FillMethod::Radial180: {
      const glm::vec2 edges[4] = {{mid.x, r.y}, {r.x, mid.y}, {mid.x, r.y + r.w}, {r.x + r.z, mid.y}};
      const float starts[4] = {180, 90, 0, -90};  // bottom, left, top, right
      rad = {edges[o], starts[o], -180};
      break;
    }
    default: {
      const float starts[4] = {-90, 0, 90, 180};  // bottom, right, top, left
      rad = {mid, starts[o], -360};
      break;
    }
  }
  if (!item.fillClockwise) {
    rad.start += rad.sweep;
    rad.sweep = -rad.sweep;
  }
  return rad;
}

// Where a ray from `c` along `d` leaves the rectangle.
glm::vec2 ToEdge(glm::vec4 r, glm::vec2 c, glm::vec2 d) {
  float t = 1e9f;
  if (d.x > 1e-6f) t = std::min(t, (r.x + r.z - c.x) / d.x);
  if (d.x < -1e-6f) t = std::min(t, (r.x - c.x) / d.x);
  if (d.y > 1e-6f) t = std::min(t, (r.y + r.w - c.y) / d.y);
  if (d.y < -1e-6f) t = std::min(t, (r.y - c.y) / d.y);
  return c + d * std::max(t, 0.0f);
}

void DrawRadial(Canvas2D& canvas, const ui::DrawItem& item, glm::vec4 r, GLuint texture) {
  const float amount = std::clamp(item.fillAmount, 0.0f, 1.0f);
  if (amount <= 0) return;
  const Radial rad = RadialFor(item);
  const float sweep = rad.sweep * amount;
  const int steps = std::max(2, static_cast<int>(std::abs(sweep) / 1.5f));
  auto uv = [&](glm::vec2 p) { return glm::vec2((p.x - r.x) / r.z, (p.y - r.y) / r.w); };
  std::vector<glm::vec2> pos, uvs;
  glm::vec2 prev{};
  for (int i = 0; i <= steps; ++i) {
    const float a = (rad.start + sweep * static_cast<float>(i) / static_cast<float>(steps)) *
                    std::numbers::pi_v<float> / 180;
    const glm::vec2 p = ToEdge(r, rad.centre, {std::cos(a), std::sin(a)});
    if (i > 0)
      for (glm::vec2 q : {rad.centre, prev, p}) {
        pos.push_back(q);
        uvs.push_back(uv(q));
      }
    prev = p;
  }
  canvas.Triangles(pos, uvs, item.color, texture);
}

// Splits text into lines that fit `width` at `size`, breaking at spaces (a word longer than
// the line stays whole) and at '\n'.
std::vector<std::string> WrapLines(const Canvas2D& canvas, const std::string& text, float size, float width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t nl = text.find('\n', start);
    const std::string para = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    std::string line;
    size_t i = 0;
    while (i <= para.size()) {
      size_t sp = para.find(' ', i);
      if (sp == std::string::npos) sp = para.size();
      const std::string word = para.substr(i, sp - i);
      const std::string candidate = line.empty() ? word : line + " " + word;
      if (!line.empty() && canvas.TextWidth(candidate, size) > width + 0.5f) {
        lines.push_back(line);
        line = word;
      } else {
        line = candidate;
      }
      i = sp + 1;
    }
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

void DrawText(Canvas2D& canvas, const ui::DrawItem& item, glm::vec4 r, float scale) {
  if (item.text.empty()) return;
  const float size = item.fontPx * scale;
  if (size <= 0.5f) return;
  const float ascent = canvas.Ascent(size), lineH = canvas.Ascent(size) + canvas.Descent(size);
  const std::vector<std::string> lines = WrapLines(canvas, item.text, size, r.z);
  const float blockH = lineH * static_cast<float>(lines.size());
  const int a = static_cast<int>(item.alignment);
  const int column = a % 3, row = a / 3;  // 0 upper / left, 1 middle / centre, 2 lower / right
  float top = r.y + r.w;
  if (row == 1) top = r.y + (r.w + blockH) / 2;
  if (row == 2) top = r.y + blockH;
  for (size_t i = 0; i < lines.size(); ++i) {
    const float w = canvas.TextWidth(lines[i], size);
    float x = r.x;
    if (column == 1) x = r.x + (r.z - w) / 2;
    if (column == 2) x = r.x + r.z - w;
    const float baseline = top - ascent - lineH * static_cast<float>(i);
    canvas.Text(lines[i], {std::round(x), std::round(baseline)}, size, item.color);
  }
}

}  // namespace

UiPicture BuildUiPicture(World& world, int w, int h) {
  UiPicture picture;
  auto* ui = world.FindService<ui::UiSystem>();
  if (!ui) return picture;
  // The UI lays out for its own screen size; a picture of another size scales it.
  const glm::vec2 screen = ui->ScreenSize();
  picture.scale = {static_cast<float>(w) / std::max(screen.x, 1.0f),
                   static_cast<float>(h) / std::max(screen.y, 1.0f)};
  picture.items = ui->BuildDrawList();
  // The last plain, opaque image over every pixel (a fade at its darkest, the please-wait
  // cover) hides everything drawn before it.
  for (size_t i = picture.items.size(); i-- > 0;) {
    const ui::DrawItem& item = picture.items[i];
    const bool radial = item.imageType == ui::ImageType::Filled &&
                        item.fillMethod != ui::FillMethod::Horizontal &&
                        item.fillMethod != ui::FillMethod::Vertical;
    if (item.kind != ui::DrawItem::Kind::Image || !item.sprite.empty() || item.color.w < 1 || radial)
      continue;
    const glm::vec4 r = ui::LinearFillRect(item);
    const glm::vec2 lo = glm::vec2(r.x, r.y) * picture.scale,
                    hi = glm::vec2(r.x + r.z, r.y + r.w) * picture.scale;
    if (lo.x <= 0 && lo.y <= 0 && hi.x >= static_cast<float>(w) && hi.y >= static_cast<float>(h)) {
      picture.covered = true;
      picture.first = i;
      break;
    }
  }
  return picture;
}

void DrawUi(Renderer& renderer, World& world, const UiPicture& picture) {
  Canvas2D& canvas = renderer.canvas();
  const glm::vec2 s = picture.scale;
  for (size_t i = picture.first; i < picture.items.size(); ++i) {
    const ui::DrawItem& item = picture.items[i];
    auto scaled = [&](glm::vec4 r) { return glm::vec4(r.x * s.x, r.y * s.y, r.z * s.x, r.w * s.y); };
    const glm::vec4 rect = scaled(item.rect);
    switch (item.kind) {
      case ui::DrawItem::Kind::Image: {
        const GLuint tex = UiTexture(renderer, world, item.sprite);
        if (item.imageType == ui::ImageType::Filled &&
            (item.fillMethod == ui::FillMethod::Radial90 || item.fillMethod == ui::FillMethod::Radial180 ||
             item.fillMethod == ui::FillMethod::Radial360)) {
          DrawRadial(canvas, item, rect, tex);
        } else {
          const glm::vec4 fill = ui::LinearFillRect(item);
          const glm::vec4 uv{(fill.x - item.rect.x) / std::max(item.rect.z, 1e-6f),
                             (fill.y - item.rect.y) / std::max(item.rect.w, 1e-6f),
                             fill.z / std::max(item.rect.z, 1e-6f), fill.w / std::max(item.rect.w, 1e-6f)};
          canvas.Rect(scaled(fill), item.color, tex, uv);
        }
        break;
      }
      case ui::DrawItem::Kind::RawImage: {
        const GLuint tex = UiTexture(renderer, world, item.texture);
        canvas.Rect(rect, item.color, tex, item.uvRect);
        break;
      }
      case ui::DrawItem::Kind::Text:
        DrawText(canvas, item, rect, std::min(s.x, s.y));
        break;
    }
  }
}

}  // namespace bw::render_gl
