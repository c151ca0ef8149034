// `morvane status`: whether a key answers, its PIN state, key pair and records, as
// text or as one JSON object.
#include <openssl/sha.h>

#include <cstdio>
#include <string>

#include "MorvaneToolForWBF/cli/CliOutput.h"
#include "MorvaneToolForWBF/cli/Commands.h"
#include "MorvaneToolForWBF/core/AgeNames.h"
#include "MorvaneToolForWBF/core/FingerprintRecords.h"
#include "MorvaneToolForWBF/core/Texts.h"
#include "common/Dev/DevErrorText.h"
#include "common/Dev/device.h"
#include "platform/system/Utf8.h"

namespace cli {

namespace {

// A JSON string of UTF-8 text. Besides what JSON demands, DEL and the C1 controls are
// written as escapes too, so that a reader printing the document raw is not driven by it.
std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    char buffer[8];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
      out += buffer;
    } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080 to U+009F
      std::snprintf(buffer, sizeof buffer, "\\u%04x", next);
      out += buffer;
      ++i;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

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

void PrintJson(bool present, const std::string& error, const KeyState& state) {
  std::string out = "{\"key\":";
  out += present ? "true" : "false";
  if (!present) {
    out += ",\"error\":" + JsonString(error) + "}";
    std::printf("%s\n", out.c_str());
    return;
  }
  out += std::string(",\"pinDefault\":") + (state.pinDefault ? "true" : "false");
  out += ",\"pinRetriesLeft\":" + std::to_string(state.pinRetriesLeft);
  out += ",\"pinMaxRetries\":" + std::to_string(state.pinMaxRetries);
  out += std::string(",\"keyPair\":") + (state.keyPair ? "true" : "false");
  out += ",\"publicKey\":" + (state.keyPair ? JsonString(state.publicKey) : std::string("null"));
  out += ",\"ageRecipient\":" +
         (state.ageRecipient.empty() ? std::string("null") : JsonString(state.ageRecipient));
  out += ",\"records\":[";
  for (ULONG i = 0; i < state.records.ValidCount(); ++i) {
    const FP_RECORD& r = state.records.records[i];
    if (i != 0) out += ",";
    out += "{\"id\":" + std::to_string(r.uId);
    out += ",\"name\":" + JsonString(platform::WideToUtf8(FP_RecordName(r)));
    out += std::string(",\"crypto\":") + (core::IsBound(r) ? "true" : "false");
    out += std::string(",\"login\":") + (core::IsLoginFingerprint(r) ? "true" : "false") + "}";
  }
  out += "]}";
  std::printf("%s\n", out.c_str());
}

}  // namespace

void PrintRecords(const core::FingerprintRecords& list) {
  for (ULONG i = 0; i < list.ValidCount(); ++i) {
    const FP_RECORD& r = list.records[i];
    std::wstring line = std::to_wstring(r.uId) + L"\t" + EscapeControls(FP_RecordName(r)) + L"\t";
    line += texts::BindingState(core::IsBound(r));
    if (core::IsLoginFingerprint(r)) line += L"\tWBF";
    PrintOut(line);
  }
}

int RunStatus(CFPDev& session, const Options& options) {
  KeyState state;
  const ULONG connect = session.Connect();
  ULONG rc = connect;
  if (connect == SAR_OK) rc = ReadKeyState(session, state);
  if (rc != SAR_OK) {
    const std::wstring error = texts::Format(texts::ConnectFail(), GetDevErrorText(rc));
    if (options.json) PrintJson(false, platform::WideToUtf8(error), state);
    PrintError(error);
    session.Disconnect();
    return kExitNoKey;
  }
  session.Disconnect();
  if (options.json) {
    PrintJson(true, "", state);
    return kExitDone;
  }
  std::printf(
      "key: present\nPIN: %s, %u of %u tries left\nkey pair: %s\nage recipient: %s\n"
      "fingerprints: %u\n",
      state.pinDefault ? "factory default" : "changed", static_cast<unsigned>(state.pinRetriesLeft),
      static_cast<unsigned>(state.pinMaxRetries), state.keyPair ? state.publicKey.c_str() : "none",
      state.ageRecipient.empty() ? "none" : state.ageRecipient.c_str(),
      static_cast<unsigned>(state.records.ValidCount()));
  std::fflush(stdout);
  PrintRecords(state.records);
  return kExitDone;
}

}  // namespace cli
