/*
 * Turns the daemon's plug and unplug events into notifications for registered recipients. Each
 * registration is checked and stored in one process-wide registry, where the first one starts a
 * watcher and removing the last stops it. The watcher calls back with each event, which is matched
 * against the stored classes, packed into a self-contained broadcast and passed to the delivery
 * hook. One recursive mutex guards registrations, hooks and watcher and stays held during
 * delivery, so a slow hook holds up registering and unregistering too.
 */
#include "platform/system/DeviceNotify.h"

#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/base/LastError.h"
#include "platform/base/Utf8.h"
#include "platform/system/DeviceEventWatcher.h"

namespace platform {

// The address of this object is the handle given to the caller. The registry shares ownership, so
// a delivery loop holding a copy can finish after the entry is erased.
struct DeviceNotifyRegistration {
  void* recipient = nullptr;
  bool allClasses = false;
  GUID interfaceClass{};
  std::shared_ptr<const void> token;
  // Kept apart from the registration so that a notification can still read it after the
  // registration is gone. It goes from true to false once and never back.
  std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(true);
};

namespace {

// The window flag is 0, so the mask is just 0x4: flags of 0 and 0x4 pass, and 0x1 is refused.
constexpr DWORD kKnownFlags = DEVICE_NOTIFY_WINDOW_HANDLE | DEVICE_NOTIFY_ALL_INTERFACE_CLASSES;

// Registrations, hooks and the watcher of the process. Never destroyed, so a watcher
// still running at exit has what it uses and exit does not wait for it.
class Registry {
 public:
  HDEVNOTIFY Add(std::shared_ptr<DeviceNotifyRegistration> registration) {
    std::unique_lock lock(mutex_);
    // The token is stored before the entry is visible to Dispatch, so no notification goes out
    // without it.
    if (hooks_.attach) registration->token = hooks_.attach(registration->recipient);
    // Taken before the move on the next line leaves `registration` empty.
    HDEVNOTIFY handle = registration.get();
    registrations_.emplace(handle, std::move(registration));
    if (!watcher_) {
      // One watcher at a time: a previous one may still be ending outside the lock.
      watcherEnded_.wait(lock, [this] { return endingWatchers_ == 0; });
      // The wait gave up the lock, so another registration may have made the watcher meanwhile. It
      // gives up only one level of the recursive mutex, so registering from inside a delivery hook
      // could wait forever.
      if (!watcher_) {
        // The constructor may wait for the first subscription with this lock held. The watcher's
        // thread reports that try before it reads events, so a Dispatch blocked on the lock cannot
        // stall the start.
        watcher_ = std::make_unique<DeviceEventWatcher>(
            socketPath_, [this](const vkey::proto::DeviceEvent& e) { Dispatch(e); }, hooks_.loop);
      }
    }
    return handle;
  }

  // The handle serves only as a lookup key and is not dereferenced, so an unknown one just returns
  // false.
  bool Remove(HDEVNOTIFY handle) {
    std::unique_ptr<DeviceEventWatcher> ending;
    {
      std::lock_guard lock(mutex_);
      auto it = registrations_.find(handle);
      if (it == registrations_.end()) return false;
      // Under the lock that every delivery holds: once this returns, none runs for it.
      it->second->live->store(false, std::memory_order_release);
      registrations_.erase(it);
      if (registrations_.empty() && watcher_) {
        ending = std::move(watcher_);
        // Counted under the same lock that empties `watcher_`; otherwise Add could see neither a
        // watcher nor one still ending, and start a second beside it.
        ++endingWatchers_;
      }
    }
    if (ending) {
      // Stopped outside the lock: the watcher may be waiting for it to deliver an event.
      ending.reset();
      std::lock_guard lock(mutex_);
      --endingWatchers_;
      watcherEnded_.notify_all();
    }
    return true;
  }

  // A new delivery hook applies from the next event, while a new loop is used only when the next
  // watcher is made.
  void SetHooks(DeviceNotifyHooks hooks) {
    std::lock_guard lock(mutex_);
    hooks_ = std::move(hooks);
  }

  // The path is copied into a watcher when it is made; one already running keeps the path it was
  // given.
  void SetSocket(const std::string& path) {
    std::lock_guard lock(mutex_);
    socketPath_ = path;
  }

 private:
  void Dispatch(const vkey::proto::DeviceEvent& event) {
    // Every kind other than Removal is reported as an arrival.
    const DWORD code = event.kind == vkey::proto::EventKind::Removal ? DBT_DEVICEREMOVECOMPLETE
                                                                     : DBT_DEVICEARRIVAL;
    const std::wstring name = Utf8ToWide(event.key.interfaceName);
    std::lock_guard lock(mutex_);
    if (!hooks_.deliver) return;
    // A copy: the hook may end registrations while this goes through them.
    std::vector<std::shared_ptr<DeviceNotifyRegistration>> current;
    for (const auto& [handle, registration] : registrations_) current.push_back(registration);
    for (const auto& registration : current) {
      // An earlier turn of this loop may have ended this one: if the hook for A unregisters B, B
      // is still in the copy but its flag is already false.
      if (!registration->live->load(std::memory_order_acquire)) continue;
      if (!registration->allClasses && !(registration->interfaceClass == kKeyInterfaceClass)) {
        continue;
      }
      hooks_.deliver(std::make_shared<const DeviceNotification>(
          registration->recipient, registration->token, registration->live, code,
          kKeyInterfaceClass, name));
    }
  }

  // Recursive: a delivery hook may unregister (and so stop the watcher) on this thread.
  std::recursive_mutex mutex_;
  std::unordered_map<HDEVNOTIFY, std::shared_ptr<DeviceNotifyRegistration>> registrations_;
  DeviceNotifyHooks hooks_;
  std::string socketPath_;
  std::unique_ptr<DeviceEventWatcher> watcher_;
  int endingWatchers_ = 0;
  std::condition_variable_any watcherEnded_;
};

Registry& TheRegistry() {
  static Registry* registry = new Registry();
  return *registry;
}

}  // namespace

DeviceNotification::DeviceNotification(void* recipient, std::shared_ptr<const void> recipientToken,
                                       std::shared_ptr<const std::atomic<bool>> live, DWORD event,
                                       const GUID& interfaceClass, const std::wstring& name)
    : recipient_(recipient),
      token_(std::move(recipientToken)),
      live_(std::move(live)),
      event_(event) {
  // With 4-byte DWORD and wchar_t the name starts at byte 28, so "ab" with its terminator takes 28
  // + 3 * 4 = 40 bytes, or 10 storage words.
  constexpr size_t kNameOffset = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name);
  const size_t bytes = std::max(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W),
                                kNameOffset + (name.size() + 1) * sizeof(wchar_t));
  storage_.assign((bytes + sizeof(std::uint32_t) - 1) / sizeof(std::uint32_t), 0);
  auto* broadcast = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(storage_.data());
  // The exact length up to the terminator, not the storage size, which is rounded up to whole
  // words.
  broadcast->dbcc_size = static_cast<DWORD>(kNameOffset + (name.size() + 1) * sizeof(wchar_t));
  broadcast->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  broadcast->dbcc_reserved = 0;
  broadcast->dbcc_classguid = interfaceClass;
  // The name runs past the declared one-element array, inside the storage.
  std::memcpy(reinterpret_cast<unsigned char*>(storage_.data()) + kNameOffset, name.c_str(),
              (name.size() + 1) * sizeof(wchar_t));
}

const DEV_BROADCAST_DEVICEINTERFACE_W* DeviceNotification::Broadcast() const {
  return reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(storage_.data());
}

HDEVNOTIFY RegisterDeviceNotificationW(HANDLE recipient, const void* filter, DWORD flags) {
  if (recipient == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (filter == nullptr || (flags & ~kKnownFlags) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DEV_BROADCAST_HDR header;
  // The size is known only from the filter itself, so the short common header is copied first, and
  // the full structure only once the header claims enough bytes for it. Copying also makes the
  // filter's alignment irrelevant.
  std::memcpy(&header, filter, sizeof(header));
  if (header.dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
      header.dbch_size < sizeof(DEV_BROADCAST_DEVICEINTERFACE_W)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DEV_BROADCAST_DEVICEINTERFACE_W fixed;
  std::memcpy(&fixed, filter, sizeof(fixed));

  auto registration = std::make_shared<DeviceNotifyRegistration>();
  registration->recipient = recipient;
  registration->allClasses = (flags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0;
  registration->interfaceClass = fixed.dbcc_classguid;
  HDEVNOTIFY handle = TheRegistry().Add(std::move(registration));
  SetLastError(ERROR_SUCCESS);
  return handle;
}

bool UnregisterDeviceNotification(HDEVNOTIFY handle) {
  if (!TheRegistry().Remove(handle)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  SetLastError(ERROR_SUCCESS);
  return true;
}

void SetDeviceNotifyHooks(DeviceNotifyHooks hooks) {
  TheRegistry().SetHooks(std::move(hooks));
}

void SetDeviceNotifySocketForTest(const std::string& socketPath) {
  TheRegistry().SetSocket(socketPath);
}

}  // namespace platform
