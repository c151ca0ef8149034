// What the vkey command prints: plain text for people, JSON for scripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vkey/protocol/Messages.h"
#include "vkey/protocol/Ops.h"

namespace vkey::cli {

// Which daemon a status came from.
struct DaemonInfo {
  proto::DaemonMode mode = proto::DaemonMode::User;
  std::string socketPath;
  bool control = false;  // through the control socket: the resting finger is shown
};

std::string statusText(const std::vector<proto::KeyStatus>& keys);
// With daemon, a "daemon" object names it.
std::string statusJson(const std::vector<proto::KeyStatus>& keys,
                       const DaemonInfo* daemon = nullptr);
// One line per fact: which daemon, and whether the sensor is shown.
std::string daemonText(const DaemonInfo& daemon);

// A sentence for a failed request; serial is the key the request named, if any.
std::string errorText(uint32_t code, const std::string& serial, const std::string& socketPath);

// The one-line JSON answers of the other commands; serial is left out when empty.
std::string okJson(const std::string& serial = "");
std::string failureJson(uint32_t code, const std::string& text);

}  // namespace vkey::cli
