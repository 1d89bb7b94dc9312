#pragma once
// Private: what the window module hands the executable. The module (beachworks-gl.so) holds
// the window, the renderer and the audio device with SDL, GL and the audio libraries they
// need; the executable opens it on the first call of a window.h function (loader.cpp), so a
// headless run starts without any of them. The module takes the engine from the executable.
#include <cstddef>
#include <string>

#include "render_gl/window.h"

namespace bw::render_gl::detail {

struct Functions {
  /// sizeof(WindowOptions) as the module was built: a module of another build is refused.
  size_t optionsSize = 0;
  int (*runWindow)(World&, const WindowOptions&, FrameFunction) = nullptr;
  void (*showError)(const std::string&, const std::string&) = nullptr;
  bool (*renderOffscreenPng)(World&, int, int, const std::string&) = nullptr;
  void (*buildDemoScene)(World&) = nullptr;
  bool (*renderDemoPng)(const std::string&, int, int) = nullptr;
};

/// The module's one exported name: a function returning its Functions.
inline constexpr const char* kModuleEntry = "bw_render_gl_functions";
inline constexpr const char* kModuleFile = "beachworks-gl.so";

}  // namespace bw::render_gl::detail
