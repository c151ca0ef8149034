/*
 * Builds a LayoutDocument from XML text by way of a temporary tree. ParseLayoutWithQt skips to the
 * first element, lets ReadChildren recurse over one shared reader and node count, reads the tail,
 * and only then sorts Window's children into fonts, defaults and root. Each failure gives nullopt,
 * so no partial document gets out. OutsideNativeParser looks only at the raw bytes.
 */
#include "LayoutParserWithQt.h"

#include <QByteArray>
#include <QXmlStreamReader>
#include <algorithm>

namespace toolkit {
namespace {

AttributeList ReadAttributes(const QXmlStreamReader& reader) {
  AttributeList list;
  for (const QXmlStreamAttribute& attribute : reader.attributes()) {
    // name() is the local name, so an attribute written p:a is stored as "a".
    list.emplace_back(attribute.name().toString().toStdWString(),
                      attribute.value().toString().toStdWString());
  }
  return list;
}

// The result points into the list and lasts only while the list is unchanged. Null means absent,
// not empty.
const std::wstring* FindAttribute(const AttributeList& list, const wchar_t* name) {
  for (const auto& [key, value] : list) {
    if (key == name) return &value;
  }
  return nullptr;
}

// Reads the children of the element the reader just entered, up to its end tag.
bool ReadChildren(QXmlStreamReader& reader, LayoutNode& parent, int depth, size_t& count) {
  while (!reader.atEnd()) {
    QXmlStreamReader::TokenType token = reader.readNext();
    // Recursive calls consume the end tags of nested elements, so one seen here closes parent.
    if (token == QXmlStreamReader::EndElement) return true;
    if (token != QXmlStreamReader::StartElement) continue;
    // Window is depth 1 and node 1, so both limits include it.
    if (depth >= kMaxLayoutDepth || ++count > kMaxLayoutNodes) return false;
    LayoutNode child;
    child.tag = reader.name().toString().toStdWString();
    child.attributes = ReadAttributes(reader);
    if (!ReadChildren(reader, child, depth + 1, count)) return false;
    parent.children.push_back(std::move(child));
  }
  // Reached when input ends or an XML error occurs before the end tag.
  return false;
}

}  // namespace

std::optional<LayoutDocument> ParseLayoutWithQt(std::string_view utf8) {
  // fromRawData does not copy, so the bytes behind utf8 must outlive the reader.
  QXmlStreamReader reader(
      QByteArray::fromRawData(utf8.data(), static_cast<qsizetype>(utf8.size())));
  while (!reader.atEnd() && reader.readNext() != QXmlStreamReader::StartElement) {
  }
  if (reader.tokenType() != QXmlStreamReader::StartElement || reader.name() != u"Window") {
    return std::nullopt;
  }
  LayoutNode window;
  window.attributes = ReadAttributes(reader);
  size_t count = 1;
  if (!ReadChildren(reader, window, 1, count)) return std::nullopt;
  // Anything after the Window element must still be well-formed.
  while (!reader.atEnd()) reader.readNext();
  // Input cut short after Window is tolerated; inside Window, ReadChildren has already failed.
  if (reader.hasError() && reader.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
    return std::nullopt;
  }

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
      // The first child that is neither Font nor Default becomes the root; later ones are dropped.
      document.root = std::move(child);
      haveRoot = true;
    }
  }
  if (!haveRoot) return std::nullopt;
  return document;
}

bool OutsideNativeParser(std::string_view text) {
  // A NUL byte is no XML character (UTF-16 and UTF-32 text is full of them) and the
  // reference reader lets some through; so does a byte order mark other than UTF-8's.
  if (text.find('\0') != std::string_view::npos || text.starts_with("\xFF\xFE") ||
      text.starts_with("\xFE\xFF")) {
    return true;
  }
  // The markers are sought in the whole text, so a doctype plus a "%" in some attribute value is
  // enough to return true.
  const bool doctype = text.find("<!DOCTYPE") != std::string_view::npos;
  const std::string_view markers[] = {"SYSTEM",    "PUBLIC",     "<!ENTITY", "<!ATTLIST",
                                      "<!ELEMENT", "<!NOTATION", "%"};
  return doctype &&
         std::any_of(std::begin(markers), std::end(markers), [&](std::string_view marker) {
           return text.find(marker) != std::string_view::npos;
         });
}

}  // namespace toolkit
