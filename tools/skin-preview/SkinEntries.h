// Lists the entries of a zip archive held in memory.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace skin {

/// Entry names in archive order; empty when the bytes are not a readable zip.
std::vector<std::string> ListZipEntries(std::span<const unsigned char> bytes);

}  // namespace skin
