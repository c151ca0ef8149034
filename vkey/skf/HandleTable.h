// Opaque handles of the key library: devices, applications and containers. A
// handle is a number that never repeats; closing a device or application also
// closes what was opened under it, and an unknown handle is simply not found.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace vkey::skf {

enum class HandleKind { Device, Application, Container };

class HandleTable {
 public:
  void* add(HandleKind kind, std::string serial, void* parent);
  // The key serial behind a live handle of that kind.
  std::optional<std::string> serialOf(void* handle, HandleKind kind) const;
  // Closes the handle and every handle opened under it; false when unknown.
  bool remove(void* handle, HandleKind kind);

  // Held across fork() so that the child never inherits the table mid-change.
  void lockForFork() { mutex_.lock(); }
  void unlockAfterFork() { mutex_.unlock(); }

 private:
  struct Entry {
    HandleKind kind;
    std::string serial;
    uintptr_t parent;
  };
  void removeChildren(uintptr_t parent);

  mutable std::mutex mutex_;
  uintptr_t next_ = 0x10000;
  std::map<uintptr_t, Entry> entries_;
};

}  // namespace vkey::skf
