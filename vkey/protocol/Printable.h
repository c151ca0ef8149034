// Text read from a file that anyone may have written, made safe to print: control
// characters and backslashes come out as escapes, so a path or name cannot move the
// cursor, clear the screen or forge the next line of a message.
#pragma once

#include <string>
#include <string_view>

namespace vkey::proto {

std::string printable(std::string_view text);

}  // namespace vkey::proto
