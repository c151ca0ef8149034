// Feeds arbitrary bytes to the layout parser and to the attribute readers of every
// attribute it finds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Attributes.h"
#include "LayoutParser.h"

namespace {

void Walk(const toolkit::LayoutNode& node) {
  for (const auto& [name, value] : node.attributes) {
    (void)toolkit::ParseColor(value);
    (void)toolkit::ParseRect(value);
    (void)toolkit::ParseImageSpec(value);
    (void)toolkit::ParseAlign(value, 0);
    (void)toolkit::ParseAttributeList(value);
    (void)toolkit::EqualsNoCase(name, value);
  }
  for (const toolkit::LayoutNode& child : node.children) Walk(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto document = toolkit::ParseLayout(std::string_view(reinterpret_cast<const char*>(data), size));
  if (document) {
    Walk(document->root);
    for (const auto& [className, list] : document->defaults)
      (void)toolkit::ParseAttributeList(list);
  }
  return 0;
}
