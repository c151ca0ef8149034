// `morvane status`: each plugged key or the chosen one, its PIN state, key pair and
// records, as text or as one JSON object.
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "MorvaneToolForWBF/cli/CliJson.h"
#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/cli/Commands.h"
#include "MorvaneToolForWBF/core/AgeNames.h"
#include "MorvaneToolForWBF/core/FingerprintRecords.h"
#include "MorvaneToolForWBF/core/PluggedKeys.h"
#include "MorvaneToolForWBF/texts/CliTexts.h"
#include "MorvaneToolForWBF/texts/Texts.h"
#include "common/Dev/DevErrorText.h"
#include "common/Dev/device.h"
#include "platform/base/Utf8.h"

namespace cli {

namespace {

// The key pair's short fingerprint, as the key's own status shows it.
std::string PublicKeyFingerprint(const ECCPUBLICKEYBLOB& blob) {
  const size_t bytes = blob.BitLen / 8 <= 64 ? blob.BitLen / 8 : 64;
  std::string point;
  point.append(reinterpret_cast<const char*>(blob.XCoordinate) + 64 - bytes, bytes);
  point.append(reinterpret_cast<const char*>(blob.YCoordinate) + 64 - bytes, bytes);
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(point.data()), point.size(), digest);
  std::string hex;
  char buffer[3];
  for (std::size_t i = 0; i < SKF_PUBKEY_DIGEST_BYTES; ++i) {
    std::snprintf(buffer, sizeof buffer, "%02x", digest[i]);
    hex += buffer;
  }
  return hex;
}

struct KeyState {
  bool pinDefault = false;
  ULONG pinMaxRetries = 0;
  ULONG pinRetriesLeft = 0;
  bool keyPair = false;
  std::string publicKey;
  std::string ageRecipient;  // what age encrypts to, see age-plugin-morvane
  core::FingerprintRecords records;
};

ULONG ReadKeyState(CFPDev& session, KeyState& state) {
  if (const ULONG rc =
          session.GetPINInfo(state.pinDefault, state.pinMaxRetries, state.pinRetriesLeft);
      rc != SAR_OK)
    return rc;
  ECCPUBLICKEYBLOB blob{};
  state.keyPair = session.ExportPublicKey(blob) == SAR_OK;
  if (state.keyPair) {
    state.publicKey = PublicKeyFingerprint(blob);
    if (const auto point = core::CompressPublicKey(blob)) {
      state.ageRecipient = core::EncodeAgeRecipient(*point);
    }
  }
  return core::ReadFingerprintRecords(session, state.records);
}

// One key's object; `error` set when the key could not be read.
std::string KeyJson(const std::string& serial, const std::wstring* error, const KeyState& state) {
  std::string out = "{\"serial\":" + JsonString(serial) + ",\"key\":";
  out += error == nullptr ? "true" : "false";
  if (error != nullptr) return out + ",\"error\":" + JsonString(platform::WideToUtf8(*error)) + "}";
  out += std::string(",\"pinDefault\":") + (state.pinDefault ? "true" : "false");
  out += ",\"pinRetriesLeft\":" + std::to_string(state.pinRetriesLeft);
  out += ",\"pinMaxRetries\":" + std::to_string(state.pinMaxRetries);
  out += std::string(",\"keyPair\":") + (state.keyPair ? "true" : "false");
  out += ",\"publicKey\":" + (state.keyPair ? JsonString(state.publicKey) : std::string("null"));
  out += ",\"ageRecipient\":" +
         (state.ageRecipient.empty() ? std::string("null") : JsonString(state.ageRecipient));
  return out + ",\"records\":" + RecordsJson(state.records) + "}";
}

void PrintKeyText(const std::string& serial, const KeyState& state) {
  const auto number = [](ULONG value) { return static_cast<int>(value); };
  const auto orNone = [](const std::string& value) {
    return value.empty() ? std::wstring(texts::cli::None()) : platform::Utf8ToWide(value);
  };
  namespace t = texts::cli;
  PrintOut(texts::Format(t::StatusKey(), EscapeControls(platform::Utf8ToWide(serial)).c_str()));
  PrintOut(texts::Format(state.pinDefault ? t::StatusPinFactory() : t::StatusPinChanged(),
                         number(state.pinRetriesLeft), number(state.pinMaxRetries)));
  PrintOut(texts::Format(t::StatusKeyPair(), orNone(state.publicKey).c_str()));
  PrintOut(texts::Format(t::StatusAgeRecipient(), orNone(state.ageRecipient).c_str()));
  PrintOut(texts::Format(t::StatusFingerprints(), number(state.records.ValidCount())));
  PrintRecords(state.records);
}

// Reads the key of `deviceName`; the connection's error text when it cannot be read.
std::optional<std::wstring> ReadKey(CFPDev& session, const std::string& deviceName,
                                    KeyState& state) {
  ULONG rc = session.ConnectTo(deviceName);
  if (rc == SAR_OK) rc = ReadKeyState(session, state);
  session.Disconnect();
  if (rc == SAR_OK) return std::nullopt;
  return texts::Format(texts::ConnectFail(), GetDevErrorText(rc));
}

}  // namespace

void PrintRecords(const core::FingerprintRecords& list, bool loginOnly) {
  for (ULONG i = 0; i < list.ValidCount(); ++i) {
    const FP_RECORD& r = list.records[i];
    const bool login = core::IsLoginFingerprint(r);
    if (loginOnly && !login) continue;
    std::wstring line = std::to_wstring(r.uId) + L"\t" + EscapeControls(FP_RecordName(r)) + L"\t";
    line += texts::BindingState(core::IsBound(r));
    if (login) line += std::wstring(L"\t") + texts::cli::LoginRecordMark();
    PrintOut(line);
  }
}

// Without a choice every plugged key is shown, text blocks apart by an empty line and in
// JSON as {"keys": [...]}; a chosen key is shown alone, as its own object.
int RunStatus(CFPDev& session, const Options& options) {
  const bool chosen = !options.serial.empty();
  std::vector<core::PluggedKey> keys;
  ULONG listed = core::ListPluggedKeys(session, keys);
  if (listed == SAR_OK && keys.empty() && !chosen) listed = FPDEV_NO_DEVICE;
  if (listed != SAR_OK) {
    const std::wstring error = texts::Format(texts::ConnectFail(), GetDevErrorText(listed));
    if (options.json) {
      PrintJsonLine(chosen ? KeyJson(options.serial, &error, {})
                           : "{\"keys\":[],\"error\":" + JsonString(platform::WideToUtf8(error)) +
                                 "}");
    }
    PrintError(error);
    return kExitNoKey;
  }
  if (chosen) {
    std::erase_if(keys, [&](const core::PluggedKey& key) { return key.serial != options.serial; });
    if (keys.empty()) {
      const std::wstring error =
          texts::Format(texts::cli::SerialNotPlugged(),
                        EscapeControls(platform::Utf8ToWide(options.serial)).c_str());
      if (options.json) PrintJsonLine(KeyJson(options.serial, &error, {}));
      PrintError(L"morvane: " + error);
      return kExitNoKey;
    }
    keys.resize(1);
  }
  int rc = kExitDone;
  std::string objects;
  for (size_t i = 0; i < keys.size(); ++i) {
    KeyState state;
    const std::optional<std::wstring> error = ReadKey(session, keys[i].deviceName, state);
    if (error) {
      PrintError(*error);
      rc = kExitNoKey;
    }
    if (options.json) {
      objects += (i == 0 ? "" : ",") + KeyJson(keys[i].serial, error ? &*error : nullptr, state);
    } else if (!error) {
      if (i != 0) PrintOut(L"");
      PrintKeyText(keys[i].serial, state);
    }
  }
  if (options.json) PrintJsonLine(chosen ? objects : "{\"keys\":[" + objects + "]}");
  return rc;
}

}  // namespace cli
