#include "vkey/skf/HandleTable.h"

#include <vector>

namespace vkey::skf {

void* HandleTable::add(HandleKind kind, std::string serial, void* parent) {
  std::lock_guard lock(mutex_);
  // Steps of 16 keep handles away from small integers a caller might pass by mistake.
  next_ += 16;
  entries_.emplace(next_, Entry{kind, std::move(serial), reinterpret_cast<uintptr_t>(parent)});
  return reinterpret_cast<void*>(next_);
}

std::optional<std::string> HandleTable::serialOf(void* handle, HandleKind kind) const {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(reinterpret_cast<uintptr_t>(handle));
  if (it == entries_.end() || it->second.kind != kind) return std::nullopt;
  return it->second.serial;
}

bool HandleTable::remove(void* handle, HandleKind kind) {
  std::lock_guard lock(mutex_);
  const auto key = reinterpret_cast<uintptr_t>(handle);
  const auto it = entries_.find(key);
  if (it == entries_.end() || it->second.kind != kind) return false;
  entries_.erase(it);
  removeChildren(key);
  return true;
}

void HandleTable::removeChildren(uintptr_t parent) {
  std::vector<uintptr_t> children;
  for (const auto& [key, entry] : entries_) {
    if (entry.parent == parent) children.push_back(key);
  }
  for (uintptr_t child : children) {
    entries_.erase(child);
    removeChildren(child);
  }
}

}  // namespace vkey::skf
