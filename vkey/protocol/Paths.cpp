#include "vkey/protocol/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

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

std::string parentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

}  // namespace vkey::proto
