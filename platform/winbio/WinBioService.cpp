#include "platform/winbio/WinBioService.h"

#include <mutex>

#include "platform/winbio/ServiceInternal.h"

namespace winbio {
namespace {

// Codes of the key's device side that the daemon answers for a unit it cannot serve.
constexpr std::uint32_t kKeyUnknown = 0x0A000006u;  // no key with that serial
constexpr std::uint32_t kKeyRemoved = 0x0A000023u;  // the key is pulled out
// The process holds no login on the key (no right PIN, no bound finger matched).
constexpr std::uint32_t kKeyNotLoggedIn = 0x0A00002Du;

std::mutex g_mutex;
std::shared_ptr<vkey::client::Client> g_client;

}  // namespace

std::shared_ptr<vkey::client::Client> Service() {
  std::lock_guard lock(g_mutex);
  if (!g_client) g_client = std::make_shared<vkey::client::Client>();
  return g_client;
}

void UseServiceOptions(const vkey::client::ClientOptions& options) {
  auto next = std::make_shared<vkey::client::Client>(options);
  std::lock_guard lock(g_mutex);
  g_client = std::move(next);
}

HRESULT FromKeyResult(std::uint32_t code) {
  switch (code) {
    case vkey::client::kNoDaemon:
      return RPC_E_SERVER_UNAVAILABLE;
    case kKeyUnknown:
    case kKeyRemoved:
      return WINBIO_E_INVALID_UNIT;
    case kKeyNotLoggedIn:
      // Not a failure code in the framework's terms: named as the refusal it is.
      return E_ACCESSDENIED;
    default:
      return static_cast<HRESULT>(code);
  }
}

}  // namespace winbio
