#include "LayoutParser.h"

#include "XmlReader.h"

namespace toolkit {
namespace {

const std::wstring* FindAttribute(const AttributeList& list, const wchar_t* name) {
  for (const auto& [key, value] : list) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Reads the children of the element the reader just entered, up to its end tag. The
// recursion is bounded by kMaxLayoutDepth.
bool ReadChildren(XmlReader& reader, LayoutNode& parent, int depth, size_t& count) {
  for (;;) {
    const XmlReader::Token token = reader.Next();
    if (token == XmlReader::Token::EndElement) return true;
    if (token != XmlReader::Token::StartElement) return false;
    if (depth >= kMaxLayoutDepth || ++count > kMaxLayoutNodes) return false;
    LayoutNode child;
    child.tag = std::move(reader.Name());
    child.attributes = std::move(reader.ElementAttributes());
    if (!ReadChildren(reader, child, depth + 1, count)) return false;
    parent.children.push_back(std::move(child));
  }
}

}  // namespace

std::optional<LayoutDocument> ParseLayout(std::string_view utf8) {
  XmlReader reader(utf8);
  if (reader.Next() != XmlReader::Token::StartElement || reader.Name() != L"Window") {
    return std::nullopt;
  }
  LayoutNode window;
  window.attributes = std::move(reader.ElementAttributes());
  size_t count = 1;
  if (!ReadChildren(reader, window, 1, count)) return std::nullopt;
  // Anything after the Window element must still be well-formed; text that merely stops
  // inside a trailing comment or processing instruction is tolerated.
  if (reader.Next() == XmlReader::Token::Error) return std::nullopt;

  LayoutDocument document;
  document.windowAttributes = std::move(window.attributes);
  bool haveRoot = false;
  for (LayoutNode& child : window.children) {
    if (child.tag == L"Font") {
      document.fonts.push_back(std::move(child.attributes));
    } else if (child.tag == L"Default") {
      const std::wstring* name = FindAttribute(child.attributes, L"name");
      const std::wstring* value = FindAttribute(child.attributes, L"value");
      if (name && value) document.defaults.emplace_back(*name, *value);
    } else if (!haveRoot) {
      document.root = std::move(child);
      haveRoot = true;
    }
  }
  if (!haveRoot) return std::nullopt;
  return document;
}

}  // namespace toolkit
