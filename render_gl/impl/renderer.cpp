#include "render_gl/impl/renderer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "platform/log/log.h"
#include "render_gl/impl/gl_util.h"
#include "render_gl/impl/images.h"
#include "render_gl/impl/meshes.h"

namespace bw::render_gl {
namespace {

// After a "#version" line and the defines SHADOW_TAPS (1 or 4), SHORT (0 or 1) and TEXTURED
// (0 or 1). The full path lights every pixel; the short one, for a software rasteriser, lights
// the vertices (exact on the flat faces of boxes and planes) and leaves a pixel one texture
// fetch, one shadow compare and the fog.
const char* kMainVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat3 uNormalMat;
uniform mat4 uViewProj;
uniform mat4 uLightViewProj;
uniform vec4 uUvTransform;  // scale xy, offset zw
uniform vec3 uCamPos;
#if TEXTURED
out vec2 vUv;
#endif
#if SHORT
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
out vec3 vAmbient;
out vec3 vSun;        // the sun's light where it is not shadowed
out vec3 vShadowPos;  // shadow-map coordinates and the biased depth to compare
out vec3 vView;       // from the camera; its length is the fog distance
#else
out vec3 vWorld;
out vec3 vNormal;
out vec4 vLightPos;
#endif
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
#if TEXTURED
  vUv = aUv * uUvTransform.xy + uUvTransform.zw;
#endif
#if SHORT
  vec3 n = normalize(uNormalMat * aNormal);
  float ndl = max(dot(n, -uLightDir), 0.0);
  vAmbient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  vSun = uLightColor * ndl;
  vec4 l = uLightViewProj * w;  // orthographic: w is 1
  vShadowPos = vec3(l.xy * 0.5 + 0.5, l.z * 0.5 + 0.5 - (0.0006 + 0.0025 * (1.0 - ndl)));
  vView = w.xyz - uCamPos;
#else
  vWorld = w.xyz;
  vNormal = uNormalMat * aNormal;
  vLightPos = uLightViewProj * w;
#endif
  gl_Position = uViewProj * w;
}
)";

const char* kMainFragment = R"(
uniform sampler2D uTex;
uniform sampler2DShadow uShadowMap;
uniform vec4 uColor;
uniform vec3 uLightDir;     // the way the light travels
uniform vec3 uLightColor;   // colour times intensity; zero without a light
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform vec3 uCamPos;
uniform vec3 uFogColor;
uniform vec3 uFog;          // start, end, on
uniform int uShadows;
uniform float uShadowTexel;
#if TEXTURED
in vec2 vUv;
#endif
out vec4 outColor;

vec3 Fog(vec3 c, float d) {
  if (uFog.z < 0.5) return c;
  return mix(c, uFogColor, clamp((d - uFog.x) / max(uFog.y - uFog.x, 0.001), 0.0, 1.0));
}

#if SHORT
in vec3 vAmbient;
in vec3 vSun;
in vec3 vShadowPos;
in vec3 vView;

void main() {
#if TEXTURED
  vec4 base = uColor * texture(uTex, vUv);
#else
  vec4 base = uColor;
#endif
  // Outside the map the border (depth 1) leaves the pixel lit.
  float lit = uShadows == 1 ? texture(uShadowMap, vShadowPos) : 1.0;
  outColor = vec4(Fog(base.rgb * (vAmbient + vSun * lit), length(vView)), base.a);
}
#else
in vec3 vWorld;
in vec3 vNormal;
in vec4 vLightPos;

float Shadow(float ndl) {
  vec3 p = vLightPos.xyz / vLightPos.w * 0.5 + 0.5;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  float bias = 0.0006 + 0.0025 * (1.0 - ndl);
#if SHADOW_TAPS == 1
  // One filtered compare: the sampler blends the four nearest texels' results.
  return texture(uShadowMap, vec3(p.xy, p.z - bias));
#else
  float s = 0.0;
  for (int i = 0; i < 4; ++i) {
    vec2 o = vec2(float(i & 1) - 0.5, float(i >> 1) - 0.5) * 1.5 * uShadowTexel;
    s += texture(uShadowMap, vec3(p.xy + o, p.z - bias));
  }
  return s * 0.25;
#endif
}

void main() {
  vec4 base = uColor * texture(uTex, vUv);
  vec3 n = normalize(vNormal);
  float ndl = max(dot(n, -uLightDir), 0.0);
  float lit = (uShadows == 1 && ndl > 0.0) ? Shadow(ndl) : 1.0;
  vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
  vec3 c = base.rgb * (ambient + uLightColor * ndl * lit);
  outColor = vec4(Fog(c, length(vWorld - uCamPos)), base.a);
}
#endif
)";

const char* kShadowVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
uniform mat4 uModel;
uniform mat4 uLightViewProj;
void main() { gl_Position = uLightViewProj * uModel * vec4(aPos, 1.0); }
)";

const char* kShadowFragment = R"(#version 330 core
void main() {}
)";

const char* kSkyVertex = R"(#version 330 core
uniform mat4 uInvViewProj;
out vec3 vDir;
void main() {
  // One triangle that covers the screen.
  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
  // From the near plane to the far plane through this point: on those planes world positions
  // are affine in the screen position, so the direction interpolates exactly.
  vec4 a = uInvViewProj * vec4(p, -1.0, 1.0);
  vec4 b = uInvViewProj * vec4(p, 1.0, 1.0);
  vDir = b.xyz / b.w - a.xyz / a.w;
  // On the far plane: drawn after the opaque items, it shades only the pixels they left.
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(#version 330 core
in vec3 vDir;
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDir;    // towards the sun
uniform vec3 uSunColor;  // zero without a light
out vec4 outColor;
void main() {
  vec3 d = normalize(vDir);
  vec3 c = d.y > 0.0 ? mix(uHorizon, uTop, pow(d.y, 0.6)) : mix(uHorizon, uGround, clamp(-d.y * 6.0, 0.0, 1.0));
  float s = max(dot(d, uSunDir), 0.0);
  c += uSunColor * (pow(s, 900.0) * 1.2 + pow(s, 16.0) * 0.12);
  outColor = vec4(c, 1.0);
}
)";

// The 3D picture drawn over the window. Kept this plain (one fetch, no depth, no blending, a
// rectangle of two triangles) a software rasteriser scales it by its span path, at a fraction
// of the cost of shading every pixel.
const char* kPictureVertex = R"(#version 330 core
layout(location = 0) in vec2 aPos;
out vec2 vUv;
void main() {
  vUv = aPos;
  gl_Position = vec4(aPos * 2.0 - 1.0, 0.0, 1.0);
}
)";

const char* kPictureFragment = R"(#version 330 core
in vec2 vUv;
uniform sampler2D uPicture;
out vec4 outColor;
void main() { outColor = texture(uPicture, vUv); }
)";

// The cofactor matrix: the inverse transpose up to a positive factor, defined even when a
// scale of zero (a tween starting from nothing) makes the model matrix singular.
glm::mat3 NormalMatrix(const glm::mat4& m) {
  const glm::vec3 c0(m[0]), c1(m[1]), c2(m[2]);
  glm::mat3 cof(glm::cross(c1, c2), glm::cross(c2, c0), glm::cross(c0, c1));
  return glm::dot(c0, glm::cross(c1, c2)) < 0 ? -cof : cof;
}

constexpr float kShadowRadius = 45.0f;  // metres around the camera's focus

}  // namespace

glm::mat4 GlViewMatrix(const render::CameraView& camera) {
  // The game's world and eye space are left-handed (+Z forward). GL's eye space looks down
  // −Z, so mirroring Z after the view turns one into the other; the mirror also turns the
  // winding, which is why front faces are clockwise here (see DrawScene).
  return glm::scale(glm::mat4(1.0f), glm::vec3(1, 1, -1)) * camera.view;
}

glm::mat4 GlProjection(const render::CameraView& camera, float aspect) {
  const float fov = std::clamp(camera.fieldOfView, 1.0f, 179.0f);
  const float near = std::max(camera.near, 0.001f);
  const float far = std::max(camera.far, near * 1.001f);
  return glm::perspective(glm::radians(fov), aspect, near, far);
}

Renderer::~Renderer() {
  for (GpuMesh& m : meshes_) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
  }
  for (GpuMesh& m : lowMeshes_) {
    if (m.vao) glDeleteVertexArrays(1, &m.vao);
    if (m.vbo) glDeleteBuffers(1, &m.vbo);
    if (m.ibo) glDeleteBuffers(1, &m.ibo);
  }
  for (auto& [key, t] : textures_)
    if (t.id) glDeleteTextures(1, &t.id);
  if (whiteTexture_) glDeleteTextures(1, &whiteTexture_);
  if (shadowTexture_) glDeleteTextures(1, &shadowTexture_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (skyVao_) glDeleteVertexArrays(1, &skyVao_);
  if (pictureVao_) glDeleteVertexArrays(1, &pictureVao_);
  if (pictureVbo_) glDeleteBuffers(1, &pictureVbo_);
  for (GLuint p : {full_.id, shortTextured_.id, shortPlain_.id, shadowProgram_, skyProgram_, pictureProgram_})
    if (p) glDeleteProgram(p);
}

GLint Renderer::LitProgram::U(const char* name) {
  auto it = uniforms.find(name);
  if (it != uniforms.end()) return it->second;
  const GLint loc = glGetUniformLocation(id, name);
  uniforms.emplace(name, loc);
  return loc;
}

void Renderer::MarkPass(const char* name) {
  if (!timePasses_) return;
  glFinish();
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  const double spent = lastMark_ > 0 ? now - lastMark_ : 0;
  lastMark_ = now;
  auto it = std::find_if(passes_.begin(), passes_.end(), [&](const PassTime& p) { return p.name == name; });
  if (it == passes_.end()) it = passes_.insert(passes_.end(), PassTime{name});
  it->seconds += spent;
  ++it->count;
}

std::string Renderer::PassReport() const {
  std::string out;
  for (const PassTime& p : passes_) {
    char text[96];
    std::snprintf(text, sizeof text, "%s%s %.2f ms", out.empty() ? "" : ", ", p.name.c_str(),
                  p.seconds * 1000 / std::max(p.count, 1));
    out += text;
  }
  return out;
}

bool Renderer::Init(std::string& error) {
  software_ = IsSoftwareRenderer();
  const char* passTimes = std::getenv("BEACHWORKS_PASS_TIMES");
  timePasses_ = passTimes && *passTimes && std::string_view(passTimes) != "0";
  if (software_) {
    // On a CPU anisotropic filtering multiplies the cost of every textured pixel (8× made a
    // frame of level 1 take 200 ms on llvmpipe), 4× multisampling nearly doubles the cost of
    // every pixel, and shading is most of the rest: the 3D picture is drawn at three quarters
    // of the size and scaled up, with one filtered shadow compare a pixel and a shadow map of
    // a quarter of the texels. Screenshots are drawn at the full size, multisampled.
    samples_ = 0;
    anisotropy_ = 1;
    shadowSize_ = 1024;
    shadowTaps_ = 1;
    renderScale_ = 0.75f;
    adaptiveScale_ = true;
    shadowInterval_ = 2;
  }
  if (!BuildLitProgram(full_, false, true, error) || !BuildLitProgram(shortTextured_, true, true, error) ||
      !BuildLitProgram(shortPlain_, true, false, error))
    return false;
  shortPath_ = software_;
  shadowProgram_ = BuildProgram("shadow", kShadowVertex, kShadowFragment, error);
  if (!shadowProgram_) return false;
  skyProgram_ = BuildProgram("sky", kSkyVertex, kSkyFragment, error);
  if (!skyProgram_) return false;
  pictureProgram_ = BuildProgram("picture", kPictureVertex, kPictureFragment, error);
  if (!pictureProgram_) return false;

  for (int i = 0; i < 14; ++i) {
    const MeshData data =
        MakeMesh(static_cast<render::Mesh>(i % 7), i < 7 ? MeshDetail::Full : MeshDetail::Low);
    GpuMesh& m = (i < 7 ? meshes_ : lowMeshes_)[static_cast<size_t>(i % 7)];
    glGenVertexArrays(1, &m.vao);
    glGenBuffers(1, &m.vbo);
    glGenBuffers(1, &m.ibo);
    glBindVertexArray(m.vao);
    glBindBuffer(GL_ARRAY_BUFFER, m.vbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(Vertex)),
                 data.vertices.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint32_t)),
                 data.indices.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, normal)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                          reinterpret_cast<void*>(offsetof(Vertex, uv)));
    m.count = static_cast<GLsizei>(data.indices.size());
  }
  glGenVertexArrays(1, &pictureVao_);
  glGenBuffers(1, &pictureVbo_);
  glBindVertexArray(pictureVao_);
  glBindBuffer(GL_ARRAY_BUFFER, pictureVbo_);
  const float corners[] = {0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1};
  glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  glBindVertexArray(0);
  glGenVertexArrays(1, &skyVao_);

  glGenTextures(1, &shadowTexture_);
  AllocateShadowMap();
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Beyond the map's edge the border's depth of 1 leaves everything lit.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_BORDER);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_BORDER);
  const GLfloat border[4] = {1, 1, 1, 1};
  glTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_BORDER_COLOR, border);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &shadowFbo_);
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture_, 0);
  glDrawBuffer(GL_NONE);
  glReadBuffer(GL_NONE);
  const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    error = "shadow map framebuffer incomplete";
    return false;
  }
  const unsigned char white[4] = {255, 255, 255, 255};
  whiteTexture_ = UploadTexture(1, 1, white, false, true);

  std::string fontError;
  if (!canvas_.Init(fontError)) log::Line("render: " + fontError);
  return true;
}

GLuint Renderer::TextureFor(const render::Texture* texture, const std::string& name) {
  if (name.empty()) return whiteTexture_;
  const bool file = texture && texture->source == render::Texture::Source::File;
  const bool pixels = texture && texture->source == render::Texture::Source::Pixels && texture->pixels;
  const std::string key = file     ? "file:" + texture->file.string()
                          : pixels ? "pixels:" + name
                                   : "proc:" + name;
  const int version = texture ? texture->version : 0;
  GpuTexture& t = textures_[key];
  if (t.id && t.version == version) return t.id;
  Image image;
  std::string error;
  if (pixels) {
    // Pictures come top row first; GL textures start at the bottom row.
    image.width = texture->width;
    image.height = texture->height;
    const size_t row = static_cast<size_t>(image.width) * 4;
    image.rgba.resize(row * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
      std::copy_n(texture->pixels->data() + row * static_cast<size_t>(image.height - 1 - y), row,
                  image.rgba.data() + row * static_cast<size_t>(y));
  } else if (file) {
    if (!LoadPng(texture->file.string(), image, error)) {
      log::Line("render: texture \"" + name + "\": " + error);
      image = MakeProceduralTexture("");  // the stand-out checker
    }
  } else {
    image = MakeProceduralTexture(name);
  }
  if (t.id) glDeleteTextures(1, &t.id);
  t.id = UploadTexture(image.width, image.height, image.rgba.data(), true, true, anisotropy_);
  t.version = version;
  return t.id;
}

glm::mat4 Renderer::ShadowMatrix(const render::RenderScene& scene) const {
  const glm::vec3 dir = glm::normalize(scene.light.direction);
  const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::vec3 focus = scene.camera.position + scene.camera.forward * (kShadowRadius * 0.6f);
  const glm::mat4 rot = glm::lookAt(glm::vec3(0), dir, up);
  glm::vec3 c = rot * glm::vec4(focus, 1.0f);
  // Snap the focus to whole shadow texels so shadows do not shimmer as the camera moves.
  const float texel = 2 * kShadowRadius / static_cast<float>(shadowSize_);
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  const float depth = 300.0f;
  const glm::mat4 proj = glm::ortho(c.x - kShadowRadius, c.x + kShadowRadius, c.y - kShadowRadius,
                                    c.y + kShadowRadius, -c.z - depth, -c.z + depth);
  return proj * rot;
}

void Renderer::UpdateShadowMap(const render::RenderScene& scene, const glm::mat4& lightViewProj) {
  // FNV-1a over the light's matrix and every caster's mesh and pose.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  mix(glm::value_ptr(lightViewProj), sizeof(glm::mat4));
  for (const render::DrawItem& item : scene.items) {
    if (!item.castShadows || item.transparent) continue;
    mix(&item.mesh, sizeof item.mesh);
    mix(glm::value_ptr(item.world), sizeof(glm::mat4));
  }
  if (h == 0) h = 1;
  if (lightViewProj != lastLightViewProj_) ++shadowBoxMoves_;
  lastLightViewProj_ = lightViewProj;
  ++shadowAge_;
  if (h == shadowSignature_) return;                                             // nothing moved
  if (shadowSignature_ != 0 && !still_ && shadowAge_ < shadowInterval_) return;  // drawn a frame ago
  DrawShadowMap(scene, lightViewProj);
  shadowSignature_ = h;
  shadowAge_ = 0;
  ++shadowRedraws_;
}

void Renderer::DrawShadowMap(const render::RenderScene& scene, const glm::mat4& lightViewProj) {
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  glDisable(GL_CULL_FACE);  // open shapes (planes, quads) must still cast
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.0f);
  glUseProgram(shadowProgram_);
  const GLint uModel = glGetUniformLocation(shadowProgram_, "uModel");
  glUniformMatrix4fv(glGetUniformLocation(shadowProgram_, "uLightViewProj"), 1, GL_FALSE,
                     glm::value_ptr(lightViewProj));
  // The short path's map takes the round shapes in low detail: a shadow shows no facets.
  const auto& meshes = shortPath_ ? lowMeshes_ : meshes_;
  for (const render::DrawItem& item : scene.items) {
    if (!item.castShadows || item.transparent) continue;
    // A caster beside the map's box throws its shadow beside it too.
    if (!render::MayBeVisible(lightViewProj, render::MeshBounds(item.mesh, item.world))) continue;
    const GpuMesh& m = meshes[static_cast<size_t>(item.mesh)];
    glUniformMatrix4fv(uModel, 1, GL_FALSE, glm::value_ptr(item.world));
    glBindVertexArray(m.vao);
    glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
    ++drawCalls_;
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

bool Renderer::BuildLitProgram(LitProgram& program, bool shortPath, bool textured, std::string& error) {
  const std::string defines = std::string("#version 330 core\n#define SHADOW_TAPS ") +
                              std::to_string(shadowTaps_) + "\n#define SHORT " + (shortPath ? "1" : "0") +
                              "\n#define TEXTURED " + (textured ? "1" : "0") + "\n";
  const std::string vertex = defines + kMainVertex, fragment = defines + kMainFragment;
  const GLuint id = BuildProgram(shortPath ? "short lit" : "lit", vertex.c_str(), fragment.c_str(), error);
  if (!id) return false;
  if (program.id) glDeleteProgram(program.id);
  program.id = id;
  program.uniforms.clear();
  return true;
}

void Renderer::AllocateShadowMap() {
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, shadowSize_, shadowSize_, 0, GL_DEPTH_COMPONENT,
               GL_FLOAT, nullptr);
  shadowSignature_ = 0;  // redrawn at the next frame
}

bool Renderer::SetQuality(std::string_view shadows, std::string_view antiAliasing, std::string& error) {
  const bool high = shadows == "high" || (shadows != "low" && !software_);
  shadowsOn_ = shadows != "off";
  const int size = high ? 2048 : 1024, taps = high ? 4 : 1;
  // High shadows (the quality preset) take the full path on any GL.
  shortPath_ = software_ && !high;
  if (taps != shadowTaps_) {
    const int old = shadowTaps_;
    shadowTaps_ = taps;
    if (!BuildLitProgram(full_, false, true, error)) {
      shadowTaps_ = old;
      return false;
    }
  }
  if (size != shadowSize_) {
    shadowSize_ = size;
    AllocateShadowMap();
  }
  samples_ = antiAliasing == "4x" ? 4 : antiAliasing == "2x" ? 2 : antiAliasing == "off" || software_ ? 0 : 4;
  return true;
}

void Renderer::NoteFrameTime(double seconds) {
  if (adaptiveScale_) renderScale_ = scaleRule_.Note(seconds);
}

void Renderer::FixRenderScale(float scale) {
  if (scale <= 0) {
    if (software_ && !adaptiveScale_) scaleRule_.Reset(renderScale_);
    adaptiveScale_ = software_;
    if (!software_) renderScale_ = 1;
    return;
  }
  adaptiveScale_ = false;
  renderScale_ = std::clamp(scale, 0.5f, 1.0f);
}

void Renderer::DrawScene(const render::RenderScene& scene, GLuint fbo, int w, int h) {
  drawCalls_ = 0;
  const float scale = still_ ? 1.0f : renderScale_;
  const int sw = std::max(1, static_cast<int>(std::lround(static_cast<float>(w) * scale)));
  const int sh = std::max(1, static_cast<int>(std::lround(static_cast<float>(h) * scale)));
  std::string error;
  // The window has no depth buffer: its pixels then take the rasteriser's cheap path for the
  // copy and the UI on top, and the 3D picture is drawn with depth in the scene target.
  if ((sw != w || sh != h || fbo == 0) && sceneTarget_.Ensure(sw, sh, 0, error)) {
    Draw3D(scene, sceneTarget_.drawFbo(), sw, sh);
    // Scaled up with linear filtering; the UI is drawn on top at the full size.
    DrawPicture(sceneTarget_.colourTexture(), fbo, w, h);
    MarkPass("upscale");
  } else {
    Draw3D(scene, fbo, w, h);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, w, h);
  canvas_.Begin(w, h);
}

void Renderer::DrawPicture(GLuint texture, GLuint fbo, int w, int h) {
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, w, h);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(pictureProgram_);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glBindVertexArray(pictureVao_);
  glDrawArrays(GL_TRIANGLES, 0, 6);
  glBindVertexArray(0);
  ++drawCalls_;
}

void Renderer::BeginUiOnly(GLuint fbo, int w, int h) {
  drawCalls_ = 0;
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, w, h);
  canvas_.Begin(w, h);
}

void Renderer::Draw3D(const render::RenderScene& scene, GLuint fbo, int w, int h) {
  const render::Environment& env = scene.environment;
  const render::CameraView& cam = scene.camera;
  const bool lit = scene.light.found;
  const bool shadows = lit && scene.light.shadows && cam.found && shadowsOn_;
  glm::mat4 lightViewProj(1.0f);
  if (shadows) {
    lightViewProj = ShadowMatrix(scene);
    UpdateShadowMap(scene, lightViewProj);
  }
  MarkPass("shadow map");

  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glViewport(0, 0, w, h);
  const glm::vec4 clear = cam.found ? cam.clearColor : glm::vec4(0.05f, 0.05f, 0.07f, 1.0f);
  glClearColor(clear.x, clear.y, clear.z, 1.0f);
  glDepthMask(GL_TRUE);
  // The sky fills every pixel the opaque items leave: a software rasteriser clears only depth.
  const bool skyFills = software_ && cam.found && cam.sky;
  glClear(skyFills ? GL_DEPTH_BUFFER_BIT : GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  MarkPass("clear");
  if (!cam.found) return;

  const float aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
  const glm::mat4 view = GlViewMatrix(cam);
  const glm::mat4 viewProj = GlProjection(cam, aspect) * view;
  const glm::vec3 lightColor = lit ? scene.light.color * scene.light.intensity : glm::vec3(0);
  const glm::vec3 lightDir = glm::normalize(scene.light.direction);

  // Opaque front to back (cheap on a software rasteriser: hidden pixels fail the depth test
  // before shading), then transparent back to front.
  std::vector<std::pair<float, const render::DrawItem*>> opaque, transparent;
  for (const render::DrawItem& item : scene.items) {
    if (!render::MayBeVisible(viewProj, render::MeshBounds(item.mesh, item.world))) continue;
    const glm::vec3 p(item.world[3]);
    const float depth = glm::dot(p - cam.position, cam.forward);
    (item.transparent ? transparent : opaque).push_back({depth, &item});
  }
  std::stable_sort(opaque.begin(), opaque.end(), [](auto& a, auto& b) { return a.first < b.first; });
  std::stable_sort(transparent.begin(), transparent.end(),
                   [](auto& a, auto& b) { return a.first > b.first; });

  const glm::vec3 ambientGround = env.ambient * glm::mix(glm::vec3(1), env.ground, 0.5f) * 0.75f;
  // The frame's uniforms, set once per program on its first use in this frame.
  auto begin = [&](LitProgram& p) {
    glUseProgram(p.id);
    glUniformMatrix4fv(p.U("uViewProj"), 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniformMatrix4fv(p.U("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(lightViewProj));
    glUniform3fv(p.U("uLightDir"), 1, glm::value_ptr(lightDir));
    glUniform3fv(p.U("uLightColor"), 1, glm::value_ptr(lightColor));
    glUniform3fv(p.U("uAmbientSky"), 1, glm::value_ptr(env.ambient));
    glUniform3fv(p.U("uAmbientGround"), 1, glm::value_ptr(ambientGround));
    glUniform3fv(p.U("uCamPos"), 1, glm::value_ptr(cam.position));
    glUniform3fv(p.U("uFogColor"), 1, glm::value_ptr(env.fogColor));
    glUniform3f(p.U("uFog"), env.fogStart, env.fogEnd, env.fog ? 1.0f : 0.0f);
    glUniform1f(p.U("uShadowTexel"), 1.0f / static_cast<float>(shadowSize_));
    glUniform1i(p.U("uTex"), 0);
    glUniform1i(p.U("uShadowMap"), 1);
  };
  LitProgram* programs[3] = {&full_, &shortTextured_, &shortPlain_};
  bool begun[3] = {};
  int current = -1;
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTexture_);
  glActiveTexture(GL_TEXTURE0);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LESS);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  // Pixels a round shape's radius covers, per metre at a depth of one metre.
  const float pixelsPerRadian =
      static_cast<float>(h) * 0.5f / std::tan(glm::radians(std::clamp(cam.fieldOfView, 1.0f, 179.0f)) * 0.5f);
  auto draw = [&](float depth, const render::DrawItem& item) {
    // The short path takes items without a texture through a program that fetches none.
    const int which = !shortPath_ ? 0 : item.texture.empty() ? 2 : 1;
    LitProgram& p = *programs[which];
    if (which != current) {
      if (!begun[which])
        begin(p);
      else
        glUseProgram(p.id);
      begun[which] = true;
      current = which;
    }
    const glm::mat3 normal = NormalMatrix(item.world);
    // Outward faces are counter-clockwise in world terms and become clockwise on screen
    // after the Z mirror; a mirrored model matrix turns them back once more.
    const bool mirrored = glm::determinant(glm::mat3(item.world)) < 0;
    glFrontFace(mirrored ? GL_CCW : GL_CW);
    glUniformMatrix4fv(p.U("uModel"), 1, GL_FALSE, glm::value_ptr(item.world));
    glUniformMatrix3fv(p.U("uNormalMat"), 1, GL_FALSE, glm::value_ptr(normal));
    glUniform4fv(p.U("uColor"), 1, glm::value_ptr(item.color));
    glUniform4f(p.U("uUvTransform"), item.textureScale.x, item.textureScale.y, item.textureOffset.x,
                item.textureOffset.y);
    glUniform1i(p.U("uShadows"), shadows && item.receiveShadows ? 1 : 0);
    if (which != 2) glBindTexture(GL_TEXTURE_2D, TextureFor(item.textureAsset, item.texture));
    // On the short path a round shape less than 48 pixels in radius is drawn with half the
    // segments: its outline stays within a pixel of the full one.
    bool low = false;
    if (shortPath_) {
      const float radius =
          0.5f * std::max({glm::length(glm::vec3(item.world[0])), glm::length(glm::vec3(item.world[1])),
                           glm::length(glm::vec3(item.world[2]))});
      low = depth <= 0 || radius * pixelsPerRadian < 48 * depth;
    }
    const GpuMesh& m = (low ? lowMeshes_ : meshes_)[static_cast<size_t>(item.mesh)];
    glBindVertexArray(m.vao);
    glDrawElements(GL_TRIANGLES, m.count, GL_UNSIGNED_INT, nullptr);
    ++drawCalls_;
  };
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
  for (auto& [d, item] : opaque) draw(d, *item);
  MarkPass("opaque");
  if (cam.sky) {
    glDepthFunc(GL_LEQUAL);  // the sky lies on the far plane, where the cleared depth is
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glUseProgram(skyProgram_);
    const glm::mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(glGetUniformLocation(skyProgram_, "uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(glGetUniformLocation(skyProgram_, "uTop"), 1, glm::value_ptr(env.skyTop));
    glUniform3fv(glGetUniformLocation(skyProgram_, "uHorizon"), 1, glm::value_ptr(env.skyHorizon));
    glUniform3fv(glGetUniformLocation(skyProgram_, "uGround"), 1, glm::value_ptr(env.ground));
    const glm::vec3 toSun = -lightDir;
    glUniform3fv(glGetUniformLocation(skyProgram_, "uSunDir"), 1, glm::value_ptr(toSun));
    glUniform3fv(glGetUniformLocation(skyProgram_, "uSunColor"), 1, glm::value_ptr(lightColor));
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++drawCalls_;
    glDepthFunc(GL_LESS);
    glEnable(GL_CULL_FACE);
    current = -1;
    MarkPass("sky");
  }

  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  for (auto& [d, item] : transparent) draw(d, *item);
  MarkPass("transparent");
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glFrontFace(GL_CCW);
  glBindVertexArray(0);
}

}  // namespace bw::render_gl
