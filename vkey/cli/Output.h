// What the vkey command prints: plain text for people, JSON for scripts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vkey/protocol/Messages.h"

namespace vkey::cli {

std::string statusText(const std::vector<proto::KeyStatus>& keys);
std::string statusJson(const std::vector<proto::KeyStatus>& keys);

// A sentence for a failed request; serial is the key the request named, if any.
std::string errorText(uint32_t code, const std::string& serial, const std::string& socketPath);

// The one-line JSON answers of the other commands; serial is left out when empty.
std::string okJson(const std::string& serial = "");
std::string failureJson(uint32_t code, const std::string& text);

}  // namespace vkey::cli
