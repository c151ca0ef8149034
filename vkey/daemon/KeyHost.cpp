#include "vkey/daemon/KeyHost.h"

#include <strings.h>

#include <system_error>

namespace vkey::daemon {

KeyHost::KeyHost(std::filesystem::path stateDir, std::string factoryPin, EventHub& events,
                 std::string factoryAdminPin)
    : stateDir_(std::move(stateDir)),
      factoryPin_(std::move(factoryPin)),
      factoryAdminPin_(std::move(factoryAdminPin)),
      events_(events) {}

bool KeyHost::load(std::vector<std::string>& problems) {
  std::error_code ec;
  if (!std::filesystem::is_directory(stateDir_, ec)) {
    problems.push_back("the state folder " + stateDir_.string() + " is missing");
    return false;
  }

  const std::vector<std::string> serials = ListKeySerials(stateDir_);
  size_t loaded = 0;
  for (size_t i = 0; i < serials.size(); ++i) {
    const std::string& serial = serials[i];
    if (loaded == kMaxHostedKeys) {
      problems.push_back("not loaded: " + std::to_string(serials.size() - i) +
                         " key file(s) from " + serial + " on (a daemon hosts at most " +
                         std::to_string(kMaxHostedKeys) + " keys)");
      break;
    }
    OpenResult opened = VirtualKey::Open(StateFileFor(stateDir_, serial), factoryAdminPin_);
    if (!opened.key) {
      std::string report = "key " + serial + ": " + opened.error;
      if (!opened.movedAsideTo.empty()) report += " (kept as " + opened.movedAsideTo.string() + ")";
      problems.push_back(report);
      continue;
    }
    std::lock_guard lock(mutex_);
    keys_.emplace(serial, std::move(opened.key));
    ++loaded;
  }
  if (serials.empty()) {
    KeyOptions options;
    options.factoryPin = factoryPin_;
    std::string serial;
    const uint32_t code = create(options, serial);
    if (code != SAR_OK) {
      problems.push_back("the first key cannot be created");
      return false;
    }
  }
  return true;
}

VirtualKey* KeyHost::find(std::string_view serial) const {
  std::lock_guard lock(mutex_);
  const auto it = keys_.find(serial);
  return it == keys_.end() ? nullptr : it->second.get();
}

VirtualKey* KeyHost::resolve(std::string_view name) const {
  if (VirtualKey* key = find(name)) return key;
  std::lock_guard lock(mutex_);
  for (const auto& [serial, key] : keys_) {
    const std::string iface = key->DeviceInterfaceName();
    if (iface.size() == name.size() && ::strncasecmp(iface.data(), name.data(), name.size()) == 0) {
      return key.get();
    }
  }
  return nullptr;
}

VirtualKey* KeyHost::firstPlugged() const {
  std::lock_guard lock(mutex_);
  for (const auto& [serial, key] : keys_) {
    if (key->IsPlugged()) return key.get();
  }
  return nullptr;
}

std::vector<VirtualKey*> KeyHost::all() const {
  std::lock_guard lock(mutex_);
  std::vector<VirtualKey*> out;
  for (const auto& [serial, key] : keys_) out.push_back(key.get());
  return out;
}

uint32_t KeyHost::create(const KeyOptions& options, std::string& serial) {
  std::lock_guard creating(createMutex_);
  {
    std::lock_guard lock(mutex_);
    if (keys_.size() >= kMaxHostedKeys) return SAR_NO_ROOM;
  }
  KeyOptions opts = options;
  opts.factoryAdminPin = factoryAdminPin_;
  std::unique_ptr<VirtualKey> key;
  // A random serial could collide with an existing one; Create refuses that file.
  for (int attempt = 0; attempt < 8 && !key; ++attempt) {
    if (options.serial.empty()) opts.serial = NewSerial();
    OpenResult made = VirtualKey::Create(StateFileFor(stateDir_, opts.serial), opts);
    if (made.key) {
      key = std::move(made.key);
    } else if (made.code != SAR_FILE_ALREADY_EXIST || !options.serial.empty()) {
      return made.code;
    }
  }
  if (!key) return SAR_FILE_ALREADY_EXIST;
  serial = key->Serial();
  const bool plugged = key->IsPlugged();
  proto::DeviceEvent event{proto::EventKind::Arrival, describe(*key)};
  {
    std::lock_guard lock(mutex_);
    keys_.emplace(serial, std::move(key));
  }
  if (plugged) events_.publish(event);
  return SAR_OK;
}

uint32_t KeyHost::setPlugged(VirtualKey& key, bool plugged) {
  std::lock_guard lock(plugMutex_);
  if (key.IsPlugged() == plugged) return SAR_OK;
  const uint32_t code = key.SetPlugged(plugged);
  if (code != SAR_OK) return code;
  events_.publish({plugged ? proto::EventKind::Arrival : proto::EventKind::Removal, describe(key)});
  return SAR_OK;
}

proto::KeyInfo KeyHost::describe(const VirtualKey& key) {
  proto::KeyInfo info;
  info.serial = key.Serial();
  info.vendorId = key.VendorId();
  info.productId = key.ProductId();
  info.plugged = key.IsPlugged();
  info.interfaceName = key.DeviceInterfaceName();
  info.deviceInstanceId = key.DeviceInstanceId();
  return info;
}

}  // namespace vkey::daemon
