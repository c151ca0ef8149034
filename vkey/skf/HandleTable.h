// Opaque handles of the key library: devices, applications, containers, session keys
// and hashes. A handle is a number that never repeats; closing a device or application
// also closes what was opened under it, and an unknown handle is simply not found.
// A handle that its parent's close ended is remembered until its own close comes, since
// clients commonly close an application first and its containers after.
// A handle may name an object inside vkeyd (its remote id): a device session, an
// application's login, a key or a hash.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vkey::skf {

enum class HandleKind { Device, Application, Container, Key, Hash };

struct HandleInfo {
  std::string serial;
  void* parent = nullptr;
  uint64_t remote = 0;
  uint32_t detail = 0;  // what the kind needs to remember (a hash: its digest length)
};

class HandleTable {
 public:
  void* add(HandleKind kind, std::string serial, void* parent, uint64_t remote = 0,
            uint32_t detail = 0);
  // The key serial behind a live handle of that kind.
  std::optional<std::string> serialOf(void* handle, HandleKind kind) const;
  // Closes the handle and every handle opened under it; false when unknown.
  bool remove(void* handle, HandleKind kind);
  // As remove; *remotes receives the remote ids of every handle closed.
  bool remove(void* handle, HandleKind kind, std::vector<uint64_t>* remotes);
  std::optional<HandleInfo> find(void* handle, HandleKind kind) const;
  std::optional<HandleKind> kindOf(void* handle) const;
  // True (once) when the handle was of that kind and its parent's close ended it.
  bool takeEnded(void* handle, HandleKind kind);
  // The login (remote id) of an application opened under that device handle that is
  // in the user state; 0 when there is none.
  uint64_t loginUnder(void* device) const;
  // Replaces the remote id of a live handle; *previous receives the old one.
  bool setRemote(void* handle, HandleKind kind, uint64_t remote, uint64_t* previous);

  // Held across fork() so that the child never inherits the table mid-change.
  void lockForFork() { mutex_.lock(); }
  void unlockAfterFork() { mutex_.unlock(); }

 private:
  struct Entry {
    HandleKind kind;
    std::string serial;
    uintptr_t parent;
    uint64_t remote = 0;
    uint32_t detail = 0;
  };
  void removeChildren(uintptr_t parent, std::vector<uint64_t>* remotes);
  void rememberEnded(uintptr_t handle, HandleKind kind);

  mutable std::mutex mutex_;
  uintptr_t next_ = 0x10000;
  std::map<uintptr_t, Entry> entries_;
  // Handles ended with their parent whose own close has not come yet. Bounded: the
  // oldest (smallest) are forgotten first, and a close of one of those is an error.
  std::map<uintptr_t, HandleKind> ended_;
};

}  // namespace vkey::skf
