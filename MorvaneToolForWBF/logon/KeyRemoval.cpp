// The authentication window watches for the removal of its key: the window registers
// for the key interface class, and a removal of the session's own key stops the match
// worker and closes the window on a short-lived thread, so that the UI thread never
// waits for the match worker here.
#include "MorvaneToolForWBF/logon/LogonWin.h"
#include "common/Dev/device.h"
#include "platform/system/DeviceNotify.h"

using namespace toolkit;

void CLogonWin::DeviceRemovalCheck(WPARAM event, LPARAM broadcast) {
  if (event != platform::DBT_DEVICEREMOVECOMPLETE || broadcast == 0) return;
  const wchar_t* ownName = m_session != nullptr ? m_session->GetDevName() : nullptr;
  if (ownName == nullptr) return;
  const auto* header = reinterpret_cast<const platform::DEV_BROADCAST_HDR*>(broadcast);
  if (header->dbch_devicetype != platform::DBT_DEVTYP_DEVICEINTERFACE) return;
  const auto* iface = reinterpret_cast<const platform::DEV_BROADCAST_DEVICEINTERFACE_W*>(broadcast);
  if (!SameNameNoCase(iface->dbcc_name, ownName)) return;
  // One stop-and-close is enough; a second removal event finds it under way.
  if (m_removalWorker.joinable()) return;
  m_removalWorker = std::thread([this, poster = UiPoster(*this)] {
    StopMatch();
    poster.Close(IDCANCEL);
  });
}
