// Feeds arbitrary bytes to the skin archive reader and reads every entry it lists.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "SkinArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto archive = toolkit::SkinArchive::Open(std::span<const unsigned char>(data, size));
  if (!archive) return 0;
  std::vector<unsigned char> out;
  for (const std::string& name : archive->EntryNames()) archive->Read(name, out);
  archive->Read("UIMsg.xml", out);
  return 0;
}
