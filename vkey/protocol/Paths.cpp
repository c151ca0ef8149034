#include "vkey/protocol/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace vkey::proto {

namespace {

std::string envOrEmpty(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string homeFolder() {
  std::string home = envOrEmpty("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/tmp";
}

}  // namespace

std::string defaultSocketPath() {
  if (std::string p = envOrEmpty("VKEY_SOCKET"); !p.empty()) return p;
  if (std::string run = envOrEmpty("XDG_RUNTIME_DIR"); !run.empty()) {
    return run + "/vkey/vkeyd.sock";
  }
  return "/tmp/vkey-" + std::to_string(::getuid()) + "/vkeyd.sock";
}

std::string defaultStateDir() {
  if (std::string p = envOrEmpty("VKEY_STATE_DIR"); !p.empty()) return p;
  if (std::string state = envOrEmpty("XDG_STATE_HOME"); !state.empty()) return state + "/vkey";
  return homeFolder() + "/.local/state/vkey";
}

std::string controlSocketPath(const std::string& tokenSocket) {
  constexpr std::string_view kSuffix = ".sock";
  const size_t slash = tokenSocket.find_last_of('/');
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  if (tokenSocket.size() > nameStart + kSuffix.size() && tokenSocket.ends_with(kSuffix)) {
    return tokenSocket.substr(0, tokenSocket.size() - kSuffix.size()) + "-control.sock";
  }
  return tokenSocket + "-control";
}

std::string machineSocketPath() {
  if (std::string p = envOrEmpty("VKEY_MACHINE_SOCKET"); !p.empty()) return p;
  return std::string(kMachineRuntimeDir) + "/vkeyd.sock";
}

std::string parentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace vkey::proto
