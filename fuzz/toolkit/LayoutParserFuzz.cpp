// Feeds arbitrary bytes to the layout parser, checks that it agrees with the
// QXmlStreamReader reference, and feeds every attribute it finds to the attribute readers.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "Attributes.h"
#include "LayoutParser.h"
#include "LayoutParserWithQt.h"

namespace {

// Visits a node and then its children, depth first. The readers' results are dropped, because only
// a crash or a sanitizer report matters here.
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
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto document = toolkit::ParseLayout(text);
  const auto reference = toolkit::ParseLayoutWithQt(text);
  // Comparing the optionals covers the parsed content as well as acceptance, so both sides may
  // print "accepted" below. One difference is allowed: ours refuses a text that
  // OutsideNativeParser reports. Accepting what the reference refuses still aborts.
  if (document != reference && !(!document && toolkit::OutsideNativeParser(text))) {
    std::fprintf(stderr, "layout parsers disagree: ours %s, reference %s\n",
                 document ? "accepted" : "refused", reference ? "accepted" : "refused");
    std::abort();
  }
  if (document) {
    Walk(document->root);
    // Defaults sit outside the node tree, so Walk does not reach them.
    for (const auto& [className, list] : document->defaults)
      (void)toolkit::ParseAttributeList(list);
  }
  return 0;
}
