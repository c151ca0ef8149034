// The keys the daemon hosts, loaded from and created in the state folder.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "vkey/core/VirtualKey.h"
#include "vkey/daemon/EventHub.h"
#include "vkey/protocol/Messages.h"

namespace vkey::daemon {

// The most keys one daemon hosts: every listing must fit the protocol's bound.
inline constexpr size_t kMaxHostedKeys = proto::kMaxKeys;

class KeyHost {
 public:
  // factoryAdminPin: the administrator PIN of new and reset keys, and of keys whose
  // files were saved before they had one.
  KeyHost(std::filesystem::path stateDir, std::string factoryPin, EventHub& events,
          std::string factoryAdminPin = std::string(kFactoryAdminPin));

  // Opens the keys of the state folder, by serial, up to kMaxHostedKeys; the files
  // past the bound stay untouched and are reported in `problems`. A folder without
  // any key gets one new plugged key in factory state. Files that cannot be read are
  // moved aside by the model and reported. False when the folder is missing: the
  // daemon makes it, or checks it, before it loads.
  bool load(std::vector<std::string>& problems);

  // Keys live until the daemon ends, so the pointers stay valid.
  VirtualKey* find(std::string_view serial) const;
  // A serial, or a device-interface name compared without letter case.
  VirtualKey* resolve(std::string_view name) const;
  VirtualKey* firstPlugged() const;
  std::vector<VirtualKey*> all() const;  // ordered by serial

  // SAR_NO_ROOM once kMaxHostedKeys keys are hosted. The key gets the host's factory
  // administrator PIN.
  uint32_t create(const KeyOptions& options, std::string& serial);
  uint32_t setPlugged(VirtualKey& key, bool plugged);

  const std::string& factoryPin() const { return factoryPin_; }
  const std::string& factoryAdminPin() const { return factoryAdminPin_; }

  static proto::KeyInfo describe(const VirtualKey& key);

 private:
  const std::filesystem::path stateDir_;
  const std::string factoryPin_;
  const std::string factoryAdminPin_;
  EventHub& events_;
  mutable std::mutex mutex_;  // the map; each key has its own lock
  // Plug and unplug change the flag and publish the event as one step.
  std::mutex plugMutex_;
  // Creations one at a time, so two cannot both take the last place.
  std::mutex createMutex_;
  std::map<std::string, std::unique_ptr<VirtualKey>, std::less<>> keys_;
};

}  // namespace vkey::daemon
