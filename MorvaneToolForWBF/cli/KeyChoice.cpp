// Which key a command acts on. Several keys may be plugged in: a command then needs
// --serial (or MORVANE_SERIAL) rather than taking whichever the library lists first, and
// `morvane keys` lists the serials to choose from.
#include "MorvaneToolForWBF/cli/CliJson.h"
#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/cli/Commands.h"
#include "MorvaneToolForWBF/core/PluggedKeys.h"
#include "MorvaneToolForWBF/texts/CliTexts.h"
#include "MorvaneToolForWBF/wbf/SensorControl.h"
#include "common/Dev/DevErrorText.h"
#include "common/Dev/device.h"
#include "platform/base/Utf8.h"

namespace cli {

namespace {

int ConnectFailure(CFPDev& session, ULONG rc) {
  PrintError(texts::Format(texts::ConnectFail(), GetDevErrorText(rc)));
  session.Disconnect();
  return kExitNoKey;
}

std::wstring SerialList(const std::vector<core::PluggedKey>& keys) {
  std::wstring list;
  for (const core::PluggedKey& key : keys) {
    if (!list.empty()) list += L", ";
    list += EscapeControls(platform::Utf8ToWide(key.serial));
  }
  return list;
}

}  // namespace

int EnsureConnected(CFPDev& session) {
  if (session.IsConnected()) return kExitDone;
  // A task that let the session go reconnects to the key chosen at the start.
  const wchar_t* chosen = session.GetDevName();
  const ULONG rc =
      chosen != nullptr ? session.ConnectTo(platform::WideToUtf8(chosen)) : session.Connect();
  return rc == SAR_OK ? kExitDone : ConnectFailure(session, rc);
}

int ConnectChosenKey(CFPDev& session, const Options& options) {
  std::vector<core::PluggedKey> keys;
  if (const ULONG rc = core::ListPluggedKeys(session, keys); rc != SAR_OK)
    return ConnectFailure(session, rc);
  const core::PluggedKey* chosen = nullptr;
  if (!options.serial.empty()) {
    for (const core::PluggedKey& key : keys) {
      if (key.serial == options.serial) chosen = &key;
    }
    if (chosen == nullptr) {
      PrintError(L"morvane: " +
                 texts::Format(texts::cli::SerialNotPlugged(),
                               EscapeControls(platform::Utf8ToWide(options.serial)).c_str()));
      return kExitNoKey;
    }
  } else if (keys.size() == 1) {
    chosen = &keys.front();
  } else if (keys.empty()) {
    return ConnectFailure(session, FPDEV_NO_DEVICE);
  } else {
    PrintError(L"morvane: " + texts::Format(texts::cli::SeveralKeys(),
                                            static_cast<int>(keys.size()),
                                            SerialList(keys).c_str()));
    return kExitUsage;
  }
  // The key's sensor serves the login fingerprints and the deletion of a record.
  ChooseKeySensor(platform::Utf8ToWide(chosen->serial));
  const ULONG rc = session.ConnectTo(chosen->deviceName);
  return rc == SAR_OK ? kExitDone : ConnectFailure(session, rc);
}

int RunKeys(CFPDev& session, const Options& options) {
  std::vector<core::PluggedKey> keys;
  if (const ULONG rc = core::ListPluggedKeys(session, keys); rc != SAR_OK)
    return ConnectFailure(session, rc);
  if (options.json) {
    std::string serials;
    for (const core::PluggedKey& key : keys)
      serials += (serials.empty() ? "" : ",") + JsonString(key.serial);
    PrintJsonLine("{\"serials\":[" + serials + "]}");
    return kExitDone;
  }
  for (const core::PluggedKey& key : keys)
    PrintOut(EscapeControls(platform::Utf8ToWide(key.serial)));
  return kExitDone;
}

}  // namespace cli
