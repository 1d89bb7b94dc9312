// The executable's side of window.h: each function opens the window module on first use and
// calls into it (see impl/module.h). The module is looked for beside the executable (a build
// folder), then where the package installs it.
#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "render_gl/impl/module.h"
#include "render_gl/window.h"

namespace bw::render_gl {
namespace {

using detail::Functions;

std::vector<std::filesystem::path> ModuleFiles() {
  std::vector<std::filesystem::path> out;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return out;
  out.push_back(exe.parent_path() / detail::kModuleFile);
  out.push_back(exe.parent_path() / BEACHWORKS_GL_MODULE_DIR / detail::kModuleFile);
  return out;
}

struct Opened {
  const Functions* functions = nullptr;
  std::string error;  // why there are none
};

Opened Open() {
  Opened out;
  std::string tried;
  for (const std::filesystem::path& file : ModuleFiles()) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
      tried += (tried.empty() ? "" : ", ") + file.lexically_normal().string();
      continue;
    }
    // The module stays open to the end of the process, as a linked library would.
    void* module = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      const char* why = dlerror();
      out.error = "cannot open the window library " + file.string() + (why ? std::string(": ") + why : "");
      return out;
    }
    auto entry = reinterpret_cast<const Functions* (*)()>(dlsym(module, detail::kModuleEntry));
    const Functions* functions = entry ? entry() : nullptr;
    if (!functions || functions->optionsSize != sizeof(WindowOptions)) {
      out.error = "the window library " + file.string() + " is not of this build of the game";
      return out;
    }
    out.functions = functions;
    return out;
  }
  out.error = "cannot find the window library (looked for " + tried + ")";
  return out;
}

// Null, with one log line saying why, when the module cannot be opened.
const Functions* Module() {
  static std::once_flag once;
  static Opened opened;
  std::call_once(once, [] { opened = Open(); });
  if (!opened.functions) log::Line(opened.error);
  return opened.functions;
}

}  // namespace

int RunWindow(World& world, const WindowOptions& options, FrameFunction frame) {
  const Functions* m = Module();
  return m ? m->runWindow(world, options, std::move(frame)) : 1;
}

int RunWindow(World& world, const WindowOptions& options, std::function<bool()> frame) {
  return RunWindow(world, options, FrameFunction([f = std::move(frame)](double) { return f(); }));
}

void ShowError(const std::string& title, const std::string& text) {
  if (const Functions* m = Module()) m->showError(title, text);
}

bool RenderOffscreenPng(World& world, int w, int h, const std::string& path) {
  const Functions* m = Module();
  return m && m->renderOffscreenPng(world, w, h, path);
}

void BuildDemoScene(World& world) {
  if (const Functions* m = Module()) m->buildDemoScene(world);
}

bool RenderDemoPng(const std::string& path, int w, int h) {
  const Functions* m = Module();
  return m && m->renderDemoPng(path, w, h);
}

}  // namespace bw::render_gl
