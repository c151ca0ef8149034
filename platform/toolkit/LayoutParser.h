// Parses layout text into a tree of elements; building controls is separate.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace toolkit {

using AttributeList = std::vector<std::pair<std::wstring, std::wstring>>;

struct LayoutNode {
  std::wstring tag;
  AttributeList attributes;
  std::vector<LayoutNode> children;

  bool operator==(const LayoutNode&) const = default;
};

struct LayoutDocument {
  AttributeList windowAttributes;
  std::vector<AttributeList> fonts;
  // (class name, attribute list) of each Default element.
  std::vector<std::pair<std::wstring, std::wstring>> defaults;
  LayoutNode root;  // the one control element of the Window

  bool operator==(const LayoutDocument&) const = default;
};

// Nesting and size limits that keep hostile layouts from exhausting the stack or memory.
inline constexpr int kMaxLayoutDepth = 64;
inline constexpr size_t kMaxLayoutNodes = 20000;

// Parses a UTF-8 layout: a Window element holding Font and Default elements and exactly
// one control element. Nullopt when the text is not well-formed, exceeds the limits, or
// has no Window root or no control.
std::optional<LayoutDocument> ParseLayout(std::string_view utf8);

}  // namespace toolkit
