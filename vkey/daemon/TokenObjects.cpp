/*
 * Keeps the objects in one map by id, with two more maps beside it: which device session holds
 * each key's lock, and how many objects each owner has. A single mutex guards all three, and every
 * removal goes through eraseLocked so that they stay in step. Callers get no pointer to an object;
 * they pass a function to with, which checks owner and kind first. Waiting for a device lock
 * releases the mutex, so other calls go on meanwhile.
 */
#include "vkey/daemon/TokenObjects.h"

#include <sys/random.h>

#include <vector>

#include "common/Secrets/Wipe.h"

namespace vkey::daemon {

TokenObject::~TokenObject() {
  secrets::Wipe(key.data(), key.size());
  secrets::Wipe(challenge.data(), challenge.size());
}

// An owner without an entry has no objects. With 1023 held there is room for one more; with 1024
// there is none.
uint32_t TokenObjects::room(CallerId owner) const {
  std::lock_guard lock(mutex_);
  const auto it = perOwner_.find(owner);
  return it == perOwner_.end() || it->second < kMaxObjectsPerCaller ? SAR_OK : kNoRoomForObjects;
}

ObjectId TokenObjects::add(ObjectKind kind, CallerId owner, std::string serial) {
  auto object = std::make_unique<TokenObject>();
  object->kind = kind;
  object->owner = owner;
  object->serial = std::move(serial);
  std::lock_guard lock(mutex_);
  // Random ids: a process cannot guess another's, nor reuse a closed one by chance.
  ObjectId id = 0;
  // A failed or short read sets id back to 0, which keeps the loop going; so does an id already in
  // use.
  while (id == 0 || objects_.count(id) != 0) {
    if (::getrandom(&id, sizeof id, 0) != static_cast<ssize_t>(sizeof id)) id = 0;
  }
  objects_.emplace(id, std::move(object));
  ++perOwner_[owner];
  return id;
}

// f runs with mutex_ held, so it must not call back into this store, and a slow f holds up every
// other caller.
uint32_t TokenObjects::with(ObjectId id, CallerId owner, ObjectKind kind, uint32_t notFound,
                            const std::function<uint32_t(TokenObject&)>& f) {
  std::lock_guard lock(mutex_);
  const auto it = objects_.find(id);
  if (it == objects_.end() || it->second->owner != owner || it->second->kind != kind) {
    return notFound;
  }
  // Worked out afresh on each call, since the lock may have changed hands since the last one.
  const auto held = locks_.find(it->second->serial);
  it->second->lockedByOther = held != locks_.end() && held->second != id;
  return f(*it->second);
}

// The caller must hold mutex_. The lock and the count are settled first because both are looked up
// through the object, which the last line destroys.
void TokenObjects::eraseLocked(std::map<ObjectId, std::unique_ptr<TokenObject>>::iterator it) {
  const auto held = locks_.find(it->second->serial);
  if (held != locks_.end() && held->second == it->first) {
    locks_.erase(held);
    unlocked_.notify_all();
  }
  if (const auto count = perOwner_.find(it->second->owner);
      count != perOwner_.end() && --count->second == 0) {
    perOwner_.erase(count);
  }
  objects_.erase(it);
}

bool TokenObjects::remove(ObjectId id, CallerId owner) {
  std::lock_guard lock(mutex_);
  const auto it = objects_.find(id);
  if (it == objects_.end() || it->second->owner != owner) return false;
  eraseLocked(it);
  return true;
}

void TokenObjects::removeOwner(CallerId owner) {
  std::lock_guard lock(mutex_);
  for (auto it = objects_.begin(); it != objects_.end();) {
    // Taken before the erase, which invalidates it.
    auto next = std::next(it);
    if (it->second->owner == owner) eraseLocked(it);
    it = next;
  }
}

bool TokenObjects::holds(CallerId owner, ObjectKind kind, std::string_view serial) const {
  std::lock_guard lock(mutex_);
  for (const auto& [id, object] : objects_) {
    if (object->owner == owner && object->kind == kind && object->serial == serial) return true;
  }
  return false;
}

void TokenObjects::removeKey(std::string_view serial) {
  std::lock_guard lock(mutex_);
  for (auto it = objects_.begin(); it != objects_.end();) {
    auto next = std::next(it);
    if (it->second->serial == serial) eraseLocked(it);
    it = next;
  }
}

uint32_t TokenObjects::lock(ObjectId device, CallerId owner, std::chrono::milliseconds wait) {
  std::unique_lock lock(mutex_);
  const auto mine = [&]() -> TokenObject* {
    const auto it = objects_.find(device);
    if (it == objects_.end() || it->second->owner != owner ||
        it->second->kind != ObjectKind::Device) {
      return nullptr;
    }
    return it->second.get();
  };
  TokenObject* session = mine();
  if (!session) return SAR_INVALIDHANDLEERR;
  // A copy, because the object may be destroyed while the wait has the mutex released.
  const std::string serial = session->serial;
  const bool free = unlocked_.wait_for(lock, wait, [&] {
    const auto held = locks_.find(serial);
    return held == locks_.end() || held->second == device || mine() == nullptr;
  });
  // The session itself may have gone while this call waited.
  if (!mine()) return SAR_INVALIDHANDLEERR;
  if (!free) return SAR_TIMEOUTERR;
  // A session that already holds the lock gets SAR_OK again; locks do not nest, so one unlock
  // releases it.
  locks_[serial] = device;
  return SAR_OK;
}

uint32_t TokenObjects::unlock(ObjectId device, CallerId owner) {
  std::lock_guard lock(mutex_);
  const auto it = objects_.find(device);
  if (it == objects_.end() || it->second->owner != owner ||
      it->second->kind != ObjectKind::Device) {
    return SAR_INVALIDHANDLEERR;
  }
  // If another session holds the lock, or nobody does, nothing changes and the answer is still
  // SAR_OK.
  const auto held = locks_.find(it->second->serial);
  if (held != locks_.end() && held->second == device) {
    locks_.erase(held);
    unlocked_.notify_all();
  }
  return SAR_OK;
}

}  // namespace vkey::daemon
