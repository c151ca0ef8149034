/*
 * Builds JSON by appending to strings, with no document tree. A record list is put together from
 * single records, whose names pass through one quoting routine. That routine is a template so that
 * ordinary and secret text get the same escapes without a secret passing through a plain string.
 * Writing is a separate step that sends one line and flushes it.
 */
#include "MorvaneToolForWBF/cli/CliJson.h"

#include <cstdio>

#include "MorvaneToolForWBF/core/FingerprintRecords.h"
#include "common/Dev/device.h"
#include "platform/base/Utf8.h"

namespace cli {

namespace {

// Out is a plain string or a secret one: both take characters and texts with +=.
template <typename Out>
void AppendQuoted(std::string_view text, Out& out) {
  out += '"';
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
  out += '"';
}

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out;
  AppendQuoted(text, out);
  return out;
}

void AppendJsonString(std::string_view text, secrets::SecretString& out) {
  AppendQuoted(text, out);
}

std::string RecordJson(const FP_RECORD& r) {
  std::string out = "{\"id\":" + std::to_string(r.uId);
  out += ",\"name\":" + JsonString(platform::WideToUtf8(FP_RecordName(r)));
  out += std::string(",\"crypto\":") + (core::IsBound(r) ? "true" : "false");
  out += std::string(",\"login\":") + (core::IsLoginFingerprint(r) ? "true" : "false") + "}";
  return out;
}

std::string RecordsJson(const core::FingerprintRecords& list, bool loginOnly) {
  std::string out = "[";
  for (ULONG i = 0; i < list.ValidCount(); ++i) {
    const FP_RECORD& r = list.records[i];
    if (loginOnly && !core::IsLoginFingerprint(r)) continue;
    // Looks for anything after the bracket instead of testing i, since a skipped first record
    // would otherwise leave a leading comma.
    if (out.size() > 1) out += ",";
    out += RecordJson(r);
  }
  return out + "]";
}

void PrintJsonLine(std::string_view object) {
  std::fwrite(object.data(), 1, object.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace cli
