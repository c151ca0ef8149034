// The JSON the commands print with --json: one object per call, English keys.
#pragma once

#include <string>
#include <string_view>

#include "common/Secrets/SecretString.h"
#include "common/SkfAbi/SkfApi.h"

namespace core {
struct FingerprintRecords;
}

namespace cli {

/// A JSON string of UTF-8 text. Besides what JSON demands, DEL and the C1 controls are
/// written as escapes too, so that a reader printing the document raw is not driven by it.
std::string JsonString(const std::string& text);
/// The same for a secret (the words), appended to `out`.
void AppendJsonString(std::string_view text, secrets::SecretString& out);

/// {"id","name","crypto","login"} of one record.
std::string RecordJson(const FP_RECORD& record);

/// [record, ...] of the list's records; with `loginOnly`, the login records alone.
std::string RecordsJson(const core::FingerprintRecords& list, bool loginOnly = false);

/// Writes `object` and a line break to standard output.
void PrintJsonLine(std::string_view object);

}  // namespace cli
