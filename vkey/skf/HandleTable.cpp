#include "vkey/skf/HandleTable.h"

#include <vector>

namespace vkey::skf {

namespace {

constexpr size_t kMaxEndedHandles = 4096;

}  // namespace

void* HandleTable::add(HandleKind kind, std::string serial, void* parent, uint64_t remote,
                       uint32_t detail) {
  std::lock_guard lock(mutex_);
  // Steps of 16 keep handles away from small integers a caller might pass by mistake.
  next_ += 16;
  entries_.emplace(
      next_, Entry{kind, std::move(serial), reinterpret_cast<uintptr_t>(parent), remote, detail});
  return reinterpret_cast<void*>(next_);
}

std::optional<std::string> HandleTable::serialOf(void* handle, HandleKind kind) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
  if (it == entries_.end() || it->second.kind != kind) return std::nullopt;
  return it->second.serial;
}

bool HandleTable::remove(void* handle, HandleKind kind) {
  return remove(handle, kind, nullptr);
}

bool HandleTable::remove(void* handle, HandleKind kind, std::vector<uint64_t>* remotes) {
  std::lock_guard lock(mutex_);
  const auto key = reinterpret_cast<uintptr_t>(handle);
  const auto it = entries_.find(key);
  if (it == entries_.end() || it->second.kind != kind) return false;
  if (remotes && it->second.remote != 0) remotes->push_back(it->second.remote);
  entries_.erase(it);
  removeChildren(key, remotes);
  return true;
}

void HandleTable::removeChildren(uintptr_t parent, std::vector<uint64_t>* remotes) {
  std::vector<uintptr_t> children;
  for (const auto& [key, entry] : entries_) {
    if (entry.parent == parent) children.push_back(key);
  }
  for (uintptr_t child : children) {
    const auto it = entries_.find(child);
    if (remotes && it->second.remote != 0) remotes->push_back(it->second.remote);
    rememberEnded(child, it->second.kind);
    entries_.erase(it);
    removeChildren(child, remotes);
  }
}

void HandleTable::rememberEnded(uintptr_t handle, HandleKind kind) {
  ended_.emplace(handle, kind);
  if (ended_.size() > kMaxEndedHandles) ended_.erase(ended_.begin());
}

bool HandleTable::takeEnded(void* handle, HandleKind kind) {
  std::lock_guard lock(mutex_);
  const auto it = ended_.find(reinterpret_cast<uintptr_t>(handle));
  if (it == ended_.end() || it->second != kind) return false;
  ended_.erase(it);
  return true;
}

std::optional<HandleInfo> HandleTable::find(void* handle, HandleKind kind) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
  if (it == entries_.end() || it->second.kind != kind) return std::nullopt;
  return HandleInfo{it->second.serial, reinterpret_cast<void*>(it->second.parent),
                    it->second.remote, it->second.detail};
}

std::optional<HandleKind> HandleTable::kindOf(void* handle) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
  if (it == entries_.end()) return std::nullopt;
  return it->second.kind;
}

uint64_t HandleTable::loginUnder(void* device) const {
  std::lock_guard lock(mutex_);
  const auto parent = reinterpret_cast<uintptr_t>(device);
  for (const auto& [key, entry] : entries_) {
    if (entry.kind == HandleKind::Application && entry.parent == parent && entry.remote != 0) {
      return entry.remote;
    }
  }
  return 0;
}

bool HandleTable::setRemote(void* handle, HandleKind kind, uint64_t remote, uint64_t* previous) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
  if (it == entries_.end() || it->second.kind != kind) return false;
  if (previous) *previous = it->second.remote;
  it->second.remote = remote;
  return true;
}

}  // namespace vkey::skf
