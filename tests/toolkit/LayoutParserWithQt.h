// The layout parser as it was built on QXmlStreamReader: the reference that ParseLayout
// must agree with, for tests and the differential fuzzer only.
#pragma once

#include <optional>
#include <string_view>

#include "platform/toolkit/LayoutParser.h"

namespace toolkit {

std::optional<LayoutDocument> ParseLayoutWithQt(std::string_view utf8);

// True when ParseLayout may refuse a document that ParseLayoutWithQt accepts: one in
// UTF-16 or UTF-32, or one with a document type declaration that has an external subset
// or markup declarations (entities, attribute defaults), which the reference honours.
bool OutsideNativeParser(std::string_view text);

}  // namespace toolkit
