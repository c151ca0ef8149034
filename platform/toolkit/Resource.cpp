/*
 * Keeps one process-wide table from type and id to the bytes of an embedded resource, with a mutex
 * around both registration and lookup; it stores views of the bytes, not copies.
 */
#include "Resource.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace toolkit {
namespace {

struct Registry {
  std::mutex mutex;
  std::map<std::pair<std::string, int>, std::span<const unsigned char>> entries;
};

// Function-local so that static initialisers of other translation units can register.
Registry& GetRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

void RegisterResource(std::string_view type, int id, const unsigned char* data, size_t size) {
  Registry& registry = GetRegistry();
  std::lock_guard lock(registry.mutex);
  // Null data is stored as an empty span whatever the size says, so a lookup cannot tell it from
  // an unregistered id.
  registry.entries[{std::string(type), id}] = std::span<const unsigned char>(data, data ? size : 0);
}

std::span<const unsigned char> FindResource(std::string_view type, int id) {
  Registry& registry = GetRegistry();
  std::lock_guard lock(registry.mutex);
  auto it = registry.entries.find({std::string(type), id});
  if (it == registry.entries.end()) return {};
  return it->second;
}

}  // namespace toolkit
