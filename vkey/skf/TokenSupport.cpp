// What the token entries share: the token client, closing handles together with the
// objects they name in vkeyd, device sessions and logins.
#include "vkey/skf/Library.h"

namespace vkey::skf {

client::TokenClient& token() {
  static client::TokenClient* const instance = new client::TokenClient(daemon());
  return *instance;
}

ULONG closeHandle(void* handle, HandleKind kind) {
  std::vector<uint64_t> remotes;
  if (!handles().remove(handle, kind, &remotes)) {
    // Already ended by its parent's close: the caller's own close is not a fault.
    return handles().takeEnded(handle, kind) ? SAR_OK : SAR_INVALIDHANDLEERR;
  }
  // The handle is closed whatever vkeyd answers: a daemon that has gone has forgotten
  // the objects already.
  for (uint64_t id : remotes) token().release(id);
  return SAR_OK;
}

uint64_t deviceSession(DEVHANDLE hDev, ULONG* code) {
  const auto info = handles().find(hDev, HandleKind::Device);
  if (!info) {
    *code = SAR_INVALIDHANDLEERR;
    return 0;
  }
  if (info->remote != 0) return info->remote;
  uint64_t session = 0;
  const uint32_t rc = token().openDevice(info->serial, session);
  if (rc != SAR_OK) {
    *code = keyResult(rc);
    return 0;
  }
  uint64_t previous = 0;
  if (!handles().setRemote(hDev, HandleKind::Device, session, &previous)) {
    token().release(session);  // disconnected meanwhile
    *code = SAR_INVALIDHANDLEERR;
    return 0;
  }
  if (previous != 0) {
    // Another thread opened one first: keep that one.
    handles().setRemote(hDev, HandleKind::Device, previous, nullptr);
    token().release(session);
    return previous;
  }
  return session;
}

std::optional<ContainerLogin> containerLogin(HCONTAINER hContainer) {
  const auto container = handles().find(hContainer, HandleKind::Container);
  if (!container) return std::nullopt;
  const auto app = handles().find(container->parent, HandleKind::Application);
  if (!app) return std::nullopt;
  return ContainerLogin{container->serial, app->remote};
}

void replaceLogin(HAPPLICATION hApplication, uint64_t login) {
  uint64_t previous = 0;
  if (!handles().setRemote(hApplication, HandleKind::Application, login, &previous)) {
    previous = login;  // the application was closed meanwhile
  }
  if (previous != 0) token().release(previous);
}

}  // namespace vkey::skf
