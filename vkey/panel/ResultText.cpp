#include "vkey/panel/ResultText.h"

#include <cstdio>

#include "common/SkfAbi/SkfApi.h"
#include "vkey/client/Client.h"
#include "vkey/protocol/Ops.h"

namespace vkey::panel {

std::string resultText(uint32_t code, const std::string& serial) {
  switch (code) {
    case client::kNoDaemon:
      return kDaemonNotRunning;
    case SAR_INVALIDPARAMERR:
      return serial.empty() ? "The daemon refused the request."
                            : "No key with serial \"" + serial + "\".";
    case SAR_DEVICE_REMOVED:
      return serial.empty() ? "No key is plugged in." : "Key " + serial + " is not plugged in.";
    case SAR_WRITEFILEERR:
      return "The key's state could not be saved.";
    case SAR_FILE_ALREADY_EXIST:
      return "A key with that serial exists already.";
    case SAR_NO_ROOM:
      return "The daemon already hosts " + std::to_string(proto::kMaxKeys) +
             " keys, the most it can serve.";
    default: {
      char hex[16];
      std::snprintf(hex, sizeof hex, "%08X", code);
      return std::string("The key answered error 0x") + hex + ".";
    }
  }
}

}  // namespace vkey::panel
