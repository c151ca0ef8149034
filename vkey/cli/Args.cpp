/*
 * Turns the words of a vkey command line into a Command, or into one error message. A first pass
 * over the arguments takes options wherever they stand, the first plain word as the verb and the
 * rest as positionals. Only then, with the verb known, are the positionals assigned and the
 * options checked against the verb, so options may come before or after it.
 */
#include "vkey/cli/Args.h"

#include <charconv>
#include <string>

namespace vkey::cli {

namespace {

// Both limits are compared with std::string::size(), so they count bytes, not letters: a finger
// name in a non-Latin script reaches 64 sooner.
constexpr size_t kMaxSerialLength = 32;
constexpr size_t kMaxFingerLength = 64;

// Accepts the text only if all of it is a number no greater than `max`; `out` keeps its old value
// on failure. "12x" fails because from_chars stops before the end, and "-1" fails because the
// target is unsigned.
bool parseNumber(const std::string& text, int base, uint32_t max, uint32_t& out) {
  if (base == 16 && (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)) {
    // from_chars knows no "0x" prefix, so it is cut off first: "0x1F" is parsed as "1F" and gives
    // 31.
    return parseNumber(text.substr(2), 16, max, out);
  }
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > max) {
    return false;
  }
  out = value;
  return true;
}

bool verbFromWord(const std::string& word, Verb& verb) {
  static const std::pair<const char*, Verb> kVerbs[] = {
      {"status", Verb::Status}, {"plug", Verb::Plug},   {"unplug", Verb::Unplug},
      {"new", Verb::New},       {"reset", Verb::Reset}, {"touch", Verb::Touch},
      {"lift", Verb::Lift},     {"tap", Verb::Tap},     {"help", Verb::Help}};
  for (const auto& [name, v] : kVerbs) {
    if (word == name) {
      verb = v;
      return true;
    }
  }
  return false;
}

}  // namespace

bool parseArgs(const std::vector<std::string>& args, Command& cmd, std::string& error) {
  // Starting from defaults keeps values of an earlier parse out of the checks below, which read a
  // non-zero field as a given option.
  cmd = Command{};
  bool haveVerb = false;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument whatever it looks like and moves `i` past it, so "--serial --json"
    // makes "--json" the serial.
    auto value = [&](const char* option, std::string& out) {
      if (i + 1 >= args.size()) {
        error = std::string(option) + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      cmd.verb = Verb::Help;
      // Help wins at once: later arguments are not looked at, and no verb is required.
      return true;
    } else if (a == "--json") {
      cmd.json = true;
    } else if (a == "--bad") {
      cmd.bad = true;
    } else if (a == "--serial") {
      if (!value("--serial", cmd.serial)) return false;
    } else if (a == "--vid") {
      uint32_t vid = 0;
      if (!value("--vid", v)) return false;
      // Zero is refused here because a vendorId of 0 in Command stands for the default.
      if (!parseNumber(v, 16, 0xFFFF, vid) || vid == 0) {
        error = "--vid takes a hexadecimal vendor id from 1 to FFFF, not \"" + v + "\"";
        return false;
      }
      cmd.vendorId = static_cast<uint16_t>(vid);
    } else if (a == "--enroll-count" || a == "--captures") {
      uint32_t n = 0;
      if (!value(a.c_str(), v)) return false;
      // The limit of 16 is inside parseNumber, so "17" fails there, while "0" parses and is
      // refused by the second test.
      if (!parseNumber(v, 10, 16, n) || n == 0) {
        error = a + " takes a number from 1 to 16, not \"" + v + "\"";
        return false;
      }
      (a == "--enroll-count" ? cmd.enrollCount : cmd.captureCount) = n;
    } else if (a.rfind("--", 0) == 0) {
      // Only a double dash marks an unknown option; a word such as "-x" goes on as a verb or
      // positional.
      error = "unknown option " + a;
      return false;
    } else if (!haveVerb) {
      if (!verbFromWord(a, cmd.verb)) {
        error = "unknown command \"" + a + "\"";
        return false;
      }
      haveVerb = true;
    } else {
      positional.push_back(a);
    }
  }
  if (!haveVerb) {
    error = "no command given";
    return false;
  }

  const bool serialVerb =
      cmd.verb == Verb::Plug || cmd.verb == Verb::Unplug || cmd.verb == Verb::Reset;
  const bool fingerVerb = cmd.verb == Verb::Touch || cmd.verb == Verb::Tap;
  // "tap thumb" wants one positional and "status" none. When none is wanted, a mismatch means at
  // least one was given, so front() below is valid.
  const size_t wanted = (serialVerb || fingerVerb) ? 1 : 0;
  if (positional.size() != wanted) {
    error = wanted == 1 ? std::string(serialVerb ? "a SERIAL" : "a finger NAME") + " is needed"
                        : "unexpected argument \"" + positional.front() + "\"";
    return false;
  }
  if (serialVerb) {
    // For these verbs the serial is the positional, so one from --serial as well would be
    // ambiguous.
    if (!cmd.serial.empty()) {
      error = "give the serial once";
      return false;
    }
    cmd.serial = positional[0];
  }
  if (fingerVerb) cmd.finger = positional[0];
  // The daemon treats longer fields as a broken request.
  if (cmd.serial.size() > kMaxSerialLength) {
    error = "a serial has at most " + std::to_string(kMaxSerialLength) + " characters";
    return false;
  }
  if (fingerVerb && (cmd.finger.empty() || cmd.finger.size() > kMaxFingerLength)) {
    error = "a finger name has 1 to " + std::to_string(kMaxFingerLength) + " bytes";
    return false;
  }
  // Works without separate flags because the parsing above refuses 0 for all three options.
  const bool newOptions = cmd.vendorId != 0 || cmd.enrollCount != 0 || cmd.captureCount != 0;
  if (newOptions && cmd.verb != Verb::New) {
    error = "--vid, --enroll-count and --captures belong to \"new\"";
    return false;
  }
  if (cmd.bad && !fingerVerb) {
    error = "--bad belongs to \"touch\" and \"tap\"";
    return false;
  }
  // Verbs with a positional serial are left out, since cmd.serial is filled for them without the
  // option.
  if (!cmd.serial.empty() && !serialVerb && !fingerVerb && cmd.verb != Verb::Lift) {
    error = "--serial belongs to \"touch\", \"lift\" and \"tap\"";
    return false;
  }
  return true;
}

const char* usageText() {
  return "usage: vkey [--json] COMMAND [ARGS]\n"
         "\n"
         "Drives the software fingerprint keys served by vkeyd.\n"
         "\n"
         "commands:\n"
         "  status                        list the keys: plugged, PIN, key pair, records\n"
         "  plug SERIAL                   plug the key in\n"
         "  unplug SERIAL                 pull the key out\n"
         "  new [--vid HEX] [--enroll-count N] [--captures N]\n"
         "                                make a new plugged key in factory state and\n"
         "                                print its serial\n"
         "  reset SERIAL                  put the key back to factory state\n"
         "  touch NAME [--bad]            place the finger NAME on the sensor and leave it\n"
         "                                there (--bad: a poor image)\n"
         "  lift                          lift the finger off the sensor\n"
         "  tap NAME [--bad]              place the finger NAME, lift it after 300 ms\n"
         "\n"
         "options:\n"
         "  --serial S   touch, lift and tap act on key S (default: the first plugged key)\n"
         "  --json       print results as JSON\n"
         "  --help       show this text\n"
         "\n"
         "environment: VKEY_SOCKET (the daemon's socket), VKEY_STATE_DIR (state folder).\n";
}

}  // namespace vkey::cli
