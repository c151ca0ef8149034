/*
 * Maps handle numbers to shared Session objects under one mutex. Opening adds an entry, finding
 * copies out a shared pointer, and removing takes the entry away while calls that already found
 * the session keep it alive. The mutex covers only the map and the handle counter, not the fields
 * of a session.
 */
#include "platform/winbio/SessionTable.h"

#include <unordered_map>

namespace winbio {
namespace {

std::mutex g_mutex;
std::unordered_map<WINBIO_SESSION_HANDLE, std::shared_ptr<Session>>& Table() {
  static auto* table = new std::unordered_map<WINBIO_SESSION_HANDLE, std::shared_ptr<Session>>;
  return *table;
}
// Handles climb through the whole 32-bit range before a value comes round again.
WINBIO_SESSION_HANDLE g_next = 1;

}  // namespace

std::shared_ptr<Session> SessionTable::open() {
  std::lock_guard lock(g_mutex);
  auto& table = Table();
  while (g_next == 0 || table.count(g_next)) ++g_next;
  auto session = std::make_shared<Session>(g_next++);
  table.emplace(session->handle, session);
  return session;
}

std::shared_ptr<Session> SessionTable::find(WINBIO_SESSION_HANDLE handle) {
  std::lock_guard lock(g_mutex);
  auto it = Table().find(handle);
  return it == Table().end() ? nullptr : it->second;
}

std::shared_ptr<Session> SessionTable::remove(WINBIO_SESSION_HANDLE handle) {
  std::lock_guard lock(g_mutex);
  auto it = Table().find(handle);
  if (it == Table().end()) return nullptr;
  auto session = std::move(it->second);
  // The pointer was moved out first, so erasing the entry does not destroy the session.
  Table().erase(it);
  return session;
}

SessionTable& Sessions() {
  static SessionTable table;
  return table;
}

}  // namespace winbio
