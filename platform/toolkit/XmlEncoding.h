// Declared document encodings other than UTF-8, for the XML reader.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace toolkit {

// True when the encoding name is one the system can decode.
bool IsKnownEncodingName(std::string_view name);

// True when the encoding name denotes UTF-8, in any of its spellings.
bool IsUtf8EncodingName(std::string_view name);

// The bytes decoded from the named encoding and written as UTF-8; a byte sequence at the
// very end that the encoding leaves incomplete is dropped. Nullopt for an unknown encoding
// and for UTF-16 and UTF-32, which a document that declared itself in ASCII cannot be in.
std::optional<std::string> TranscodeToUtf8(std::string_view name, std::string_view bytes);

}  // namespace toolkit
