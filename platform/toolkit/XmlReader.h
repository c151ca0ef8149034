// A non-validating pull reader for XML 1.0 with namespaces, exactly as strict as layouts
// have always been read. It reports elements with their attributes and checks everything
// else (declaration, comments, processing instructions, text, references) for
// well-formedness, decoding UTF-8 straight into wide strings; attribute names and
// processing instruction targets are read loosely (XmlNameChars.h). Documents declaring
// another encoding are transcoded first. A document type declaration is taken only
// without an external subset and without markup declarations, so no entity is ever
// expanded and no attribute defaulted.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace toolkit {

class XmlReader {
 public:
  enum class Token {
    StartElement,
    EndElement,
    EndDocument,
    Error,         // not well-formed, or a construct this reader does not take
    PrematureEnd,  // the text stopped inside a construct; nothing wrong before that
  };
  using Attributes = std::vector<std::pair<std::wstring, std::wstring>>;

  explicit XmlReader(std::string_view text) : text_(text) {}
  // Open elements point into the text, which may be the reader's own transcoded copy.
  XmlReader(const XmlReader&) = delete;
  XmlReader& operator=(const XmlReader&) = delete;

  // The next element boundary. After Error, PrematureEnd or EndDocument it stays there.
  Token Next();

  // Local name of the element just started; callers may move it out.
  std::wstring& Name() { return name_; }
  // Local names and values of the element just started, in document order; namespace
  // declarations are left out.
  Attributes& ElementAttributes() { return attributes_; }

 private:
  // Outcome of reading one construct: fine, not well-formed, or cut off by the end.
  enum class Step { Ok, Error, End };
  struct RawAttribute {
    std::wstring prefix, local, value;
  };
  struct OpenElement {
    std::string_view qualifiedName;  // as written in the start tag
    size_t bindingsMark;
  };

  Token Finish(Token token);
  Token Fail(Step step);
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Byte() const { return text_[pos_]; }
  char32_t DecodeNext();
  // Consumes the literal if the text continues with it; End when the text stops inside it.
  Step Literal(std::string_view literal);
  // Consumes the literal if present; notes when the text stops inside it.
  bool Opens(std::string_view literal, bool& cutOff);
  bool SkipSpace();
  bool AllChars(size_t from, size_t to) const;
  Step SkipTo(std::string_view terminator);

  Step Prepare();
  Step ReadDeclaration(std::string& encoding);
  Step ReadQuoted(std::string& value);
  bool CheckText();
  Token ReadOutside();
  Token ReadContent();
  // At '<': a comment, document type declaration, processing instruction or start tag,
  // the markup allowed both around and inside the root element; `startTag` tells that a
  // whole start tag was read.
  Step ReadMarkup(bool& cutOff, bool& startTag);
  void CloseElement();
  Step ReadStartTag();
  Step ReadAttributeValue(std::wstring& value);
  Step ReadEndTag();
  Step ReadComment();
  Step ReadProcessingInstruction();
  Step ReadCData();
  Step ReadDoctype();
  Step ReadReference(std::wstring* out);
  using CharClass = bool (*)(char32_t);
  Step ReadName(std::wstring& name, CharClass isStart, CharClass isChar);
  Step ReadQualifiedName(std::wstring& prefix, std::wstring& local);
  Step ReadLooseQualifiedName(std::wstring& prefix, std::wstring& local);
  Step ResolveNamespaces(const std::wstring& prefix);
  const std::wstring* LookUpNamespace(const std::wstring& prefix) const;

  std::string_view text_;
  std::string transcoded_;
  size_t pos_ = 0;
  bool started_ = false;
  bool rootDone_ = false;
  bool pendingEnd_ = false;
  Token final_ = Token::StartElement;  // StartElement while not finished
  std::wstring name_;
  Attributes attributes_;
  std::vector<RawAttribute> raw_;  // kept to reuse its storage
  std::vector<OpenElement> open_;
  std::vector<std::pair<std::wstring, std::wstring>> bindings_;  // (prefix, namespace URI)
};

}  // namespace toolkit
