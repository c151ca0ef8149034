/*
 * Finds the running program's folder and loads shared libraries behind an owning handle. Load maps
 * the Windows-style name before opening, and Symbol searches only the library that the handle
 * holds.
 */
#include "platform/base/Library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>

namespace platform {

std::string GetProgramPath() {
  std::array<char, 4096> buf{};
  const ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
  if (n <= 0) return {};
  // readlink writes no terminator, so the length comes from its result.
  return std::string(buf.data(), static_cast<size_t>(n));
}

std::string GetProgramFolder() {
  const std::string path = GetProgramPath();
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  return path.substr(0, slash + 1);
}

std::string MapLibraryName(const std::string& path) {
  const auto slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  constexpr std::string_view kDll = ".dll";
  // A bare ".dll" has no stem and stays unchanged.
  if (file.size() <= kDll.size()) return path;
  std::string ext = file.substr(file.size() - kDll.size());
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext != kDll) return path;
  // "dir/SKF.DLL" becomes "dir/" + "lib" + "SKF" + ".so", that is "dir/libSKF.so".
  return folder + "lib" + file.substr(0, file.size() - kDll.size()) + ".so";
}

ModuleHandle ModuleHandle::Load(const std::string& path) {
  const std::string mapped = MapLibraryName(path);
  // An empty path would make dlopen return the program itself.
  if (mapped.empty()) return {};
  // RTLD_NOW makes unresolved functions fail the load here, not a later call.
  return ModuleHandle(dlopen(mapped.c_str(), RTLD_NOW | RTLD_LOCAL));
}

void* ModuleHandle::Symbol(const char* name) const {
  // dlsym with a null handle would search the program's global scope instead.
  if (!handle_ || name == nullptr) return nullptr;
  return dlsym(handle_.get(), name);
}

void ModuleHandle::Closer::operator()(void* handle) const {
  if (handle != nullptr) dlclose(handle);
}

}  // namespace platform
