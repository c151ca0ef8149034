// The help texts, from the catalogue: the whole program's, and one per command.
#pragma once

#include <string>

namespace cli {

/// The help of `command` ("" for the program); empty when there is no such command.
std::string HelpText(const std::string& command);

}  // namespace cli
