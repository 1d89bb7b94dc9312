#pragma once
// Small GL helpers shared by the 3D and 2D passes. A GL context must be current.
#include <epoxy/gl.h>

#include <string>

namespace bw::render_gl {

/// Compiles and links a vertex + fragment program. 0 with the compiler's log in `error`.
GLuint BuildProgram(const char* name, const char* vertex, const char* fragment, std::string& error);

/// A texture object made from RGBA rows (bottom-up), repeat wrap, mipmapped when asked, with
/// up to `anisotropy` anisotropic filtering where the driver offers it (1: none).
GLuint UploadTexture(int width, int height, const unsigned char* rgba, bool mipmaps, bool repeat,
                     float anisotropy = 1);

/// True for a software rasteriser (Mesa's llvmpipe or softpipe, SwiftShader): the renderer
/// then leaves out what costs a CPU dearly and a GPU nothing (multisampling, anisotropic
/// filtering). Reads GL_RENDERER of the current context.
bool IsSoftwareRenderer();

}  // namespace bw::render_gl
