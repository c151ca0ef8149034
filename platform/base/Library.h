// Loading shared libraries from the program's own folder.
//
// A Windows-style library name "X.dll" maps to "libX.so" in the same folder, so the
// code that asks for "SKF.dll" beside the program gets "libSKF.so" beside it.
#pragma once

#include <memory>
#include <string>

namespace platform {

/// The full path of the running program (from /proc/self/exe); empty when unknown.
std::string GetProgramPath();

/// The program's folder with a trailing '/'; empty when unknown.
std::string GetProgramFolder();

/// "SKF.dll" -> "libSKF.so" (the extension is matched without regard to case); a
/// name without ".dll" is returned unchanged. Folders in front are kept.
std::string MapLibraryName(const std::string& path);

/// An owned handle to a loaded library; unloads it when destroyed.
class ModuleHandle {
 public:
  ModuleHandle() = default;
  /// Loads `path` after mapping its name (see MapLibraryName). Never throws; a library
  /// that cannot be loaded gives an empty handle.
  static ModuleHandle Load(const std::string& path);

  explicit operator bool() const { return handle_ != nullptr; }
  /// The address of an exported symbol, or null (also when no library is loaded).
  void* Symbol(const char* name) const;
  template <typename Fn>
  Fn Function(const char* name) const {
    return reinterpret_cast<Fn>(Symbol(name));
  }

 private:
  struct Closer {
    void operator()(void* handle) const;
  };
  explicit ModuleHandle(void* handle) : handle_(handle) {}
  std::unique_ptr<void, Closer> handle_;
};

}  // namespace platform
