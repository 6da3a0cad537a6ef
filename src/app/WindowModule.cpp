#include "app/WindowModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

namespace bg {

namespace {

// The module sits beside the program file itself, wherever that was started from: no flag, no search
// path and no working folder decides what is loaded.
std::filesystem::path modulePath() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path() / "brewgrove-window.so";
}

}  // namespace

const WindowModule* windowModule(std::string& error) {
  static const WindowModule* loaded = nullptr;
  if (loaded) return loaded;
  const std::filesystem::path path = modulePath();
  if (path.empty()) {
    error = "cannot tell where the program is";
    return nullptr;
  }
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    error = why ? why : ("cannot load " + path.string());
    return nullptr;
  }
  auto* entry = reinterpret_cast<const WindowModule* (*)()>(::dlsym(handle, "brewgroveWindowModule"));
  if (!entry) {
    error = path.string() + " is not the game's window module";
    return nullptr;
  }
  loaded = entry();
  return loaded;
}

}  // namespace bg
