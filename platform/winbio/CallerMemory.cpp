/*
 * Keeps a process-wide set of the blocks handed to callers, so that WinBioFree frees an address
 * only if it is found there.
 */
#include "platform/winbio/CallerMemory.h"

#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "platform/winbio/WinBio.h"

namespace winbio {
namespace {

std::mutex g_mutex;
std::unordered_set<void*>& Blocks() {
  static auto* blocks = new std::unordered_set<void*>;
  return *blocks;
}

}  // namespace

void* AllocateForCaller(std::size_t size) {
  void* block = std::calloc(size == 0 ? 1 : size, 1);
  if (!block) return nullptr;
  std::lock_guard lock(g_mutex);
  Blocks().insert(block);
  return block;
}

bool ReleaseForCaller(void* address) {
  {
    std::lock_guard lock(g_mutex);
    // Erased before the free: once freed, the same address may be handed to another thread, whose
    // new entry must not be the one removed here.
    if (Blocks().erase(address) == 0) return false;
  }
  std::free(address);
  return true;
}

}  // namespace winbio

HRESULT WinBioFree(void* Address) {
  if (!Address) return S_OK;
  return winbio::ReleaseForCaller(Address) ? S_OK : E_INVALIDARG;
}
