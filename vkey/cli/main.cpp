// vkey: drives the software keys served by vkeyd (plug, unplug, touch, lift, ...).
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "common/SkfAbi/SkfApi.h"
#include "vkey/cli/Args.h"
#include "vkey/cli/Output.h"
#include "vkey/client/Client.h"

using vkey::cli::Command;
using vkey::cli::Verb;

namespace {

constexpr auto kTapHold = std::chrono::milliseconds(300);

int fail(const Command& cmd, uint32_t code, const std::string& serial,
         const vkey::client::Client& client) {
  // Everything but status is a control op.
  const auto channel =
      cmd.verb == Verb::Status ? vkey::client::Channel::Token : vkey::client::Channel::Control;
  const std::string text = code == vkey::client::kNoDaemon
                               ? client.whyUnreachable(channel)
                               : vkey::cli::errorText(code, serial, client.socketPath());
  if (cmd.json) {
    std::fputs(vkey::cli::failureJson(code, text).c_str(), stdout);
  } else {
    std::fprintf(stderr, "vkey: %s\n", text.c_str());
  }
  return 1;
}

int succeed(const Command& cmd, const std::string& text) {
  if (cmd.json) {
    std::fputs(vkey::cli::okJson().c_str(), stdout);
  } else if (!text.empty()) {
    std::printf("%s\n", text.c_str());
  }
  return 0;
}

int run(const Command& cmd) {
  vkey::client::Client client;
  const std::string sensorName = cmd.serial.empty() ? "the first plugged key" : cmd.serial;
  uint32_t code = SAR_OK;
  switch (cmd.verb) {
    case Verb::Help:
      std::fputs(vkey::cli::usageText(), stdout);
      return 0;
    case Verb::Status: {
      vkey::cli::DaemonInfo daemon;
      code = client.hello(vkey::client::Channel::Token, daemon.mode);
      if (code != SAR_OK) return fail(cmd, code, "", client);
      daemon.socketPath = client.socketPath();
      std::vector<vkey::proto::KeyStatus> keys;
      // The finger on the sensor shows only to those who may drive the key.
      code = client.controlStatus(keys);
      daemon.control = code == SAR_OK;
      if (!daemon.control) code = client.status(keys);
      if (code != SAR_OK) return fail(cmd, code, "", client);
      const std::string out = cmd.json
                                  ? vkey::cli::statusJson(keys, &daemon)
                                  : vkey::cli::daemonText(daemon) + vkey::cli::statusText(keys);
      std::fputs(out.c_str(), stdout);
      return 0;
    }
    case Verb::New: {
      std::string serial;
      code = client.createKey(cmd.vendorId, cmd.enrollCount, cmd.captureCount, serial);
      if (code != SAR_OK) return fail(cmd, code, "", client);
      if (cmd.json) {
        std::fputs(vkey::cli::okJson(serial).c_str(), stdout);
      } else {
        std::printf("%s\n", serial.c_str());
      }
      return 0;
    }
    case Verb::Plug:
      code = client.plug(cmd.serial);
      return code == SAR_OK ? succeed(cmd, "Key " + cmd.serial + " plugged in.")
                            : fail(cmd, code, cmd.serial, client);
    case Verb::Unplug:
      code = client.unplug(cmd.serial);
      return code == SAR_OK ? succeed(cmd, "Key " + cmd.serial + " unplugged.")
                            : fail(cmd, code, cmd.serial, client);
    case Verb::Reset:
      code = client.reset(cmd.serial);
      return code == SAR_OK ? succeed(cmd, "Key " + cmd.serial + " is back in factory state.")
                            : fail(cmd, code, cmd.serial, client);
    case Verb::Touch:
      code = client.touch(cmd.serial, cmd.finger, cmd.bad);
      return code == SAR_OK ? succeed(cmd, "Finger \"" + cmd.finger + "\" rests on the sensor of " +
                                               sensorName + ". Lift it with: vkey lift")
                            : fail(cmd, code, cmd.serial, client);
    case Verb::Lift:
      code = client.lift(cmd.serial);
      return code == SAR_OK ? succeed(cmd, "Finger lifted from " + sensorName + ".")
                            : fail(cmd, code, cmd.serial, client);
    case Verb::Tap:
      code = client.touch(cmd.serial, cmd.finger, cmd.bad);
      if (code != SAR_OK) return fail(cmd, code, cmd.serial, client);
      std::this_thread::sleep_for(kTapHold);
      code = client.lift(cmd.serial);
      return code == SAR_OK
                 ? succeed(cmd, "Finger \"" + cmd.finger + "\" tapped on " + sensorName + ".")
                 : fail(cmd, code, cmd.serial, client);
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  Command cmd;
  std::string error;
  if (!vkey::cli::parseArgs(args, cmd, error)) {
    std::fprintf(stderr, "vkey: %s\n\n%s", error.c_str(), vkey::cli::usageText());
    return 2;
  }
  try {
    return run(cmd);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vkey: %s\n", e.what());
    return 1;
  }
}
