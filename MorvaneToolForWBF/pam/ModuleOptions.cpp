/*
 * Turns the module's argument strings into one ModuleOptions. Each argument is split at its first
 * '=', matched against the known names and checked before its value is stored. One that fails goes
 * into ignored as written and its field keeps what it held, so a bad argument does not stop the
 * parse.
 */
#include "MorvaneToolForWBF/pam/ModuleOptions.h"

#include <charconv>
#include <string_view>

namespace pam_morvane {
namespace {

bool ParseCount(std::string_view text, unsigned min, unsigned max, unsigned* out) {
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number in range: for timeout "45" passes, "30s" leaves end short of
  // the text's end, "0" is below min, and empty or overflowing text sets ec.
  if (ec != std::errc() || end != text.data() + text.size() || value < min || value > max) {
    return false;
  }
  *out = value;
  return true;
}

}  // namespace

ModuleOptions ParseOptions(int argc, const char** argv) {
  ModuleOptions options;
  for (int i = 0; i < argc && argv; ++i) {
    if (!argv[i]) continue;
    const std::string_view arg = argv[i];
    // "timeout=45" gives eq 7, name "timeout" and value "45"; without '=' the name is the whole
    // argument.
    const size_t eq = arg.find('=');
    const std::string_view name = arg.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : arg.substr(eq + 1);
    const bool hasValue = eq != std::string_view::npos;
    // Paths must be absolute: a relative one would depend on the caller's folder.
    const bool absolute = hasValue && value.starts_with('/');
    unsigned count = 0;
    bool ok = true;
    if (name == "authfile" && absolute) {
      options.authFile = value;
    } else if (name == "socket" && absolute) {
      options.socket = value;
    } else if (name == "service_user" && hasValue && !value.empty()) {
      options.serviceUser = value;
    } else if (name == "timeout" && ParseCount(value, 1, 600, &count)) {
      options.timeout = std::chrono::seconds(count);
    } else if (name == "max_tries" && ParseCount(value, 1, 100, &count)) {
      options.maxTries = count;
    } else if (arg == "debug") {
      // Matched on the whole argument, so "debug=1" ends up in ignored.
      options.debug = true;
    } else if (name == "debug_file" && absolute) {
      options.debugFile = value;
    } else {
      ok = false;
    }
    if (!ok) options.ignored.emplace_back(arg);
  }
  return options;
}

}  // namespace pam_morvane
