/*
 * Builds shader programs and textures and recognises software renderers by name. Both shader
 * stages go through one compile helper, which returns 0 and fills a log on failure; the program
 * builder prefixes that log with the program's name and the failing stage. Each failure path
 * deletes the GL objects made so far, so a caller that gets 0 has nothing to free.
 */
#include "render_gl/impl/gl_util.h"

#include <algorithm>
#include <vector>

namespace bw::render_gl {
namespace {
GLuint Compile(GLenum type, const char* source, std::string& log) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // The extra zeroed byte keeps the text terminated even when the driver reports a log length of
    // 0.
    std::vector<char> text(static_cast<size_t>(len) + 1);
    glGetShaderInfoLog(s, len, nullptr, text.data());
    log = text.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

GLuint BuildProgram(const char* name, const char* vertex, const char* fragment, std::string& error) {
  std::string log;
  GLuint vs = Compile(GL_VERTEX_SHADER, vertex, log);
  if (!vs) {
    error = std::string(name) + " vertex shader: " + log;
    return 0;
  }
  GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, log);
  if (!fs) {
    glDeleteShader(vs);
    error = std::string(name) + " fragment shader: " + log;
    return 0;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // Deleting an attached shader only marks it; GL frees it when the program goes, so the caller
  // has just the program to own.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> text(static_cast<size_t>(len) + 1);
    glGetProgramInfoLog(p, len, nullptr, text.data());
    error = std::string(name) + " link: " + text.data();
    glDeleteProgram(p);
    return 0;
  }
  return p;
}

// Leaves the new texture bound to the active unit and the unpack alignment at 1. The caller owns
// the returned name.
GLuint UploadTexture(int width, int height, const unsigned char* rgba, bool mipmaps, bool repeat,
                     float anisotropy) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mipmaps) {
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    if (anisotropy > 1 && epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic")) {
      GLfloat maxAniso = 1;
      glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &maxAniso);
      // The request is capped at the driver's limit: 16 asked with a limit of 8 sets 8.
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(maxAniso, anisotropy));
    }
  } else {
    // GL's default minifying filter reads mipmaps; without this line a texture that has only level
    // 0 would be incomplete and not sample properly.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  }
  return t;
}

bool IsSoftwareRenderer() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!name) return false;
  const std::string renderer(name);
  // Matched as substrings, because drivers add details such as versions around the name.
  for (const char* soft : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
    if (renderer.find(soft) != std::string::npos) return true;
  return false;
}

}  // namespace bw::render_gl
