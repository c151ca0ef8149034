#include "XmlReader.h"

#include <algorithm>
#include <tuple>

#include "XmlEncoding.h"
#include "XmlNameChars.h"

namespace toolkit {
namespace {

constexpr std::wstring_view kXmlNamespace = L"http://www.w3.org/XML/1998/namespace";
constexpr std::wstring_view kXmlnsNamespace = L"http://www.w3.org/2000/xmlns/";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool IsXmlChar(char32_t c) {
  if (c < 0x20) return c == 0x9 || c == 0xA || c == 0xD;
  if (c >= 0xD800 && c <= 0xDFFF) return false;
  return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

// Widens in place: the iterator overloads of append would build a temporary string first.
void AppendAscii(std::wstring& out, std::string_view ascii) {
  const size_t at = out.size();
  out.resize(at + ascii.size());
  for (size_t i = 0; i < ascii.size(); ++i) out[at + i] = static_cast<wchar_t>(ascii[i]);
}

bool IsContinuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Pairwise for the few attributes a tag usually has; sorted when a hostile tag has many.
template <typename T, typename Key>
bool HasDuplicate(const std::vector<T>& items, Key key) {
  if (items.size() <= 16) {
    for (size_t i = 0; i < items.size(); ++i) {
      for (size_t j = i + 1; j < items.size(); ++j) {
        if (key(items[i]) == key(items[j])) return true;
      }
    }
    return false;
  }
  std::vector<const T*> sorted;
  for (const T& item : items) sorted.push_back(&item);
  std::sort(sorted.begin(), sorted.end(),
            [&](const T* a, const T* b) { return key(*a) < key(*b); });
  return std::adjacent_find(sorted.begin(), sorted.end(), [&](const T* a, const T* b) {
           return key(*a) == key(*b);
         }) != sorted.end();
}

bool IsEncodingName(std::string_view name) {
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (name.empty() || !alpha(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(), [&](char c) {
    return alpha(c) || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
  });
}

}  // namespace

XmlReader::Token XmlReader::Finish(Token token) {
  final_ = token;
  return token;
}

XmlReader::Token XmlReader::Fail(Step step) {
  return Finish(step == Step::End ? Token::PrematureEnd : Token::Error);
}

XmlReader::Token XmlReader::Next() {
  if (final_ != Token::StartElement) return final_;
  if (!started_) {
    started_ = true;
    if (Step step = Prepare(); step != Step::Ok) return Fail(step);
  }
  if (pendingEnd_) {
    pendingEnd_ = false;
    CloseElement();
    return Token::EndElement;
  }
  return open_.empty() ? ReadOutside() : ReadContent();
}

// Only called on text that CheckText accepted, so every sequence is complete and valid.
char32_t XmlReader::DecodeNext() {
  const auto lead = static_cast<unsigned char>(text_[pos_++]);
  if (lead < 0x80) return lead;
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t c = lead & (0x3F >> extra);
  for (int i = 0; i < extra; ++i) c = (c << 6) | (static_cast<unsigned char>(text_[pos_++]) & 0x3F);
  return c;
}

bool XmlReader::Opens(std::string_view literal, bool& cutOff) {
  const Step step = Literal(literal);
  cutOff = cutOff || step == Step::End;
  return step == Step::Ok;
}

XmlReader::Step XmlReader::Literal(std::string_view literal) {
  const std::string_view rest = text_.substr(pos_);
  const size_t n = std::min(rest.size(), literal.size());
  if (rest.substr(0, n) != literal.substr(0, n)) return Step::Error;
  if (n < literal.size()) return Step::End;
  pos_ += n;
  return Step::Ok;
}

bool XmlReader::SkipSpace() {
  const size_t start = pos_;
  while (!AtEnd() && IsSpace(Byte())) ++pos_;
  return pos_ != start;
}

XmlReader::Step XmlReader::Prepare() {
  const bool hadByteOrderMark = Literal("\xEF\xBB\xBF") == Step::Ok;
  if (Literal("<?xml") == Step::Ok) {
    if (AtEnd()) return Step::End;
    if (IsSpace(Byte())) {
      std::string encoding;
      if (Step step = ReadDeclaration(encoding); step != Step::Ok) return step;
      if (!encoding.empty() && !IsUtf8EncodingName(encoding)) {
        // A byte order mark says UTF-8, which contradicts the declaration.
        if (hadByteOrderMark) return Step::Error;
        auto transcoded = TranscodeToUtf8(encoding, text_.substr(pos_));
        if (!transcoded) return Step::Error;
        transcoded_ = std::move(*transcoded);
        text_ = transcoded_;
        pos_ = 0;
      }
    } else {
      pos_ -= 5;  // an ordinary processing instruction whose target starts with "xml"
    }
  }
  return CheckText() ? Step::Ok : Step::Error;
}

// Validates the UTF-8 from pos_ on once, so that the readers can decode without checks.
// Which characters XML allows is checked where text is read: names take more.
// A sequence cut off by the end is dropped, as a streaming decoder would hold it back.
bool XmlReader::CheckText() {
  size_t i = pos_;
  while (i < text_.size()) {
    const auto lead = static_cast<unsigned char>(text_[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    size_t extra;
    char32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, c = lead & 0x07;
    } else {
      return false;
    }
    if (text_.size() - i - 1 < extra) {
      for (size_t k = i + 1; k < text_.size(); ++k) {
        if (!IsContinuation(static_cast<unsigned char>(text_[k]))) return false;
      }
      text_ = text_.substr(0, i);
      return true;
    }
    for (size_t k = 1; k <= extra; ++k) {
      const auto b = static_cast<unsigned char>(text_[i + k]);
      if (!IsContinuation(b)) return false;
      c = (c << 6) | (b & 0x3F);
    }
    const char32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
    if (c < minimum || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
    i += extra + 1;
  }
  return true;
}

// Checks validated UTF-8 for code points outside XML's Char: C0 controls other than white
// space, and U+FFFE and U+FFFF.
bool XmlReader::AllChars(size_t from, size_t to) const {
  for (size_t i = from; i < to; ++i) {
    const auto b = static_cast<unsigned char>(text_[i]);
    if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') return false;
    if (b == 0xEF && i + 2 < text_.size() && text_[i + 1] == '\xBF' &&
        (text_[i + 2] == '\xBE' || text_[i + 2] == '\xBF')) {
      return false;
    }
  }
  return true;
}

// Moves past the terminator after checking the characters before it; at the end of the
// text only the characters are checked.
XmlReader::Step XmlReader::SkipTo(std::string_view terminator) {
  const size_t found = text_.find(terminator, pos_);
  const size_t end = std::min(found, text_.size());
  if (!AllChars(pos_, end)) return Step::Error;
  if (found == std::string_view::npos) return Step::End;
  pos_ = found + terminator.size();
  return Step::Ok;
}

XmlReader::Step XmlReader::ReadQuoted(std::string& value) {
  if (AtEnd()) return Step::End;
  const char quote = Byte();
  if (quote != '"' && quote != '\'') return Step::Error;
  const size_t end = text_.find(quote, ++pos_);
  if (end == std::string_view::npos) return Step::End;
  value = text_.substr(pos_, end - pos_);
  pos_ = end + 1;
  return Step::Ok;
}

// The declaration: version, then encoding and standalone, in that order. Either of the
// last two may repeat, as they always could; the last encoding counts, but every one
// named must be known.
XmlReader::Step XmlReader::ReadDeclaration(std::string& encoding) {
  auto pseudoAttribute = [&](std::string_view name, std::string& value) {
    if (Step step = Literal(name); step != Step::Ok) return step;
    SkipSpace();
    if (Step step = Literal("="); step != Step::Ok) return step;
    SkipSpace();
    return ReadQuoted(value);
  };
  SkipSpace();
  std::string version;
  if (Step step = pseudoAttribute("version", version); step != Step::Ok) return step;
  if (version != "1.0") return Step::Error;
  bool standalone = false;
  for (;;) {
    const bool space = SkipSpace();
    if (Step step = Literal("?>"); step != Step::Error) return step;
    if (!space) return Step::Error;
    std::string value;
    if (!standalone && text_.substr(pos_).starts_with("encoding")) {
      if (Step step = pseudoAttribute("encoding", value); step != Step::Ok) return step;
      if (!IsEncodingName(value) || !IsKnownEncodingName(value)) return Step::Error;
      encoding = std::move(value);
    } else if (text_.substr(pos_).starts_with("standalone")) {
      if (Step step = pseudoAttribute("standalone", value); step != Step::Ok) return step;
      if (value != "yes" && value != "no") return Step::Error;
      standalone = true;
    } else {
      return Step::Error;
    }
  }
}

// Between markup outside the root element only white space, comments, processing
// instructions and document type declarations may stand; a second element is an error
// once its start tag is complete.
XmlReader::Token XmlReader::ReadOutside() {
  for (;;) {
    SkipSpace();
    if (AtEnd()) return rootDone_ ? Finish(Token::EndDocument) : Fail(Step::End);
    if (Byte() != '<') return Fail(Step::Error);
    bool cutOff = false;
    bool startTag = false;
    const Step step = ReadMarkup(cutOff, startTag);
    if (step != Step::Ok) return Fail(step);
    if (startTag) return rootDone_ ? Fail(Step::Error) : Token::StartElement;
  }
}

XmlReader::Step XmlReader::ReadMarkup(bool& cutOff, bool& startTag) {
  if (Opens("<!--", cutOff)) return ReadComment();
  if (Opens("<!DOCTYPE", cutOff)) return ReadDoctype();  // taken anywhere, as it always was
  if (cutOff) return Step::End;
  if (Opens("<!", cutOff)) return Step::Error;
  if (Opens("<?", cutOff)) return ReadProcessingInstruction();
  ++pos_;
  const Step step = ReadStartTag();
  startTag = step == Step::Ok;
  return step;
}

XmlReader::Token XmlReader::ReadContent() {
  bool inText = false;  // within character data that began before this position
  for (;;) {
    if (AtEnd()) return Fail(Step::End);
    const char c = Byte();
    bool cutOff = false;
    Step step = Step::Ok;
    if (c == '<') {
      inText = false;
      if (Opens("</", cutOff)) {
        step = ReadEndTag();
        if (step == Step::Ok) return Token::EndElement;
      } else if (Opens("<![CDATA[", cutOff)) {
        step = ReadCData();
      } else {
        bool startTag = false;
        step = ReadMarkup(cutOff, startTag);
        if (startTag) return Token::StartElement;
      }
    } else if (c == '&') {
      step = ReadReference(nullptr);
      inText = true;
    } else if (c == ']') {
      if (Opens("]]>", cutOff)) return Fail(Step::Error);
      if (cutOff) return Fail(Step::End);
      // Layouts have always been let through with a NUL right after a ']' that does not
      // begin the character data; refusing them now would refuse layouts read before.
      const bool strayNul = inText && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\0';
      pos_ += strayNul ? 2 : 1;
      inText = true;
    } else {
      // Validated text: no byte of a multi-byte sequence looks like markup.
      const size_t end = std::min(text_.find_first_of("<&]", pos_), text_.size());
      if (!AllChars(pos_, end)) return Fail(Step::Error);
      pos_ = end;
      inText = true;
    }
    if (step != Step::Ok) return Fail(step);
  }
}

XmlReader::Step XmlReader::ReadQualifiedName(std::wstring& prefix, std::wstring& local) {
  prefix.clear();
  if (Step step = ReadName(local, IsXmlNameStartChar, IsXmlNameChar); step != Step::Ok) {
    return step;
  }
  if (Byte() != ':') return Step::Ok;
  ++pos_;
  prefix = std::move(local);
  return ReadName(local, IsXmlNameStartChar, IsXmlNameChar);
}

XmlReader::Step XmlReader::ReadName(std::wstring& name, CharClass isStart, CharClass isChar) {
  // ASCII names, the usual case, are measured first and copied in one go.
  size_t end = pos_;
  while (end < text_.size() && static_cast<unsigned char>(text_[end]) < 0x80 &&
         (end == pos_ ? isStart(text_[end]) : isChar(text_[end]))) {
    ++end;
  }
  name.clear();
  AppendAscii(name, text_.substr(pos_, end - pos_));
  pos_ = end;
  for (;;) {
    if (AtEnd()) return Step::End;
    const size_t at = pos_;
    const char32_t c = DecodeNext();
    if (name.empty() ? !isStart(c) : !isChar(c)) {
      pos_ = at;
      return name.empty() ? Step::Error : Step::Ok;
    }
    name.push_back(static_cast<wchar_t>(c));
  }
}

// The local part after the colon may begin with any loose name character.
XmlReader::Step XmlReader::ReadLooseQualifiedName(std::wstring& prefix, std::wstring& local) {
  prefix.clear();
  if (Step step = ReadName(local, IsLooseNameStartChar, IsLooseNameChar); step != Step::Ok) {
    return step;
  }
  if (Byte() != ':') return Step::Ok;
  ++pos_;
  prefix = std::move(local);
  return ReadName(local, IsLooseNameChar, IsLooseNameChar);
}

XmlReader::Step XmlReader::ReadStartTag() {
  const size_t nameStart = pos_;
  std::wstring prefix, local;
  if (Step step = ReadQualifiedName(prefix, local); step != Step::Ok) return step;
  const std::string_view qualifiedName = text_.substr(nameStart, pos_ - nameStart);
  raw_.clear();
  bool empty = false;
  for (;;) {
    const bool space = SkipSpace();
    if (AtEnd()) return Step::End;
    if (Byte() == '>') {
      ++pos_;
      break;
    }
    if (Byte() == '/') {
      ++pos_;
      if (AtEnd()) return Step::End;
      if (Byte() != '>') return Step::Error;
      ++pos_;
      empty = true;
      break;
    }
    if (!space) return Step::Error;
    RawAttribute& attribute = raw_.emplace_back();
    if (Step step = ReadLooseQualifiedName(attribute.prefix, attribute.local); step != Step::Ok) {
      return step;
    }
    SkipSpace();
    if (Step step = Literal("="); step != Step::Ok) return step;
    SkipSpace();
    if (Step step = ReadAttributeValue(attribute.value); step != Step::Ok) return step;
  }

  // Namespace declarations are not attributes of the element: repeating one is allowed.
  auto key = [](const RawAttribute& a) {
    const bool declaration = a.prefix.empty() ? a.local == L"xmlns" : a.prefix == L"xmlns";
    return std::tuple<const RawAttribute*, const std::wstring&, const std::wstring&>(
        declaration ? &a : nullptr, a.prefix, a.local);
  };
  if (HasDuplicate(raw_, key)) return Step::Error;
  const size_t mark = bindings_.size();
  if (Step step = ResolveNamespaces(prefix); step != Step::Ok) return step;
  open_.push_back({qualifiedName, mark});
  name_ = std::move(local);
  pendingEnd_ = empty;
  return Step::Ok;
}

XmlReader::Step XmlReader::ReadAttributeValue(std::wstring& value) {
  if (AtEnd()) return Step::End;
  const char quote = Byte();
  if (quote != '"' && quote != '\'') return Step::Error;
  ++pos_;
  value.reserve(std::min(text_.find(quote, pos_), text_.size()) - pos_);
  for (;;) {
    // Printable ASCII without markup, most of any value, is copied a run at a time.
    size_t run = pos_;
    while (run < text_.size() && text_[run] >= 0x20 && text_[run] < 0x7F && text_[run] != quote &&
           text_[run] != '<' && text_[run] != '&') {
      ++run;
    }
    AppendAscii(value, text_.substr(pos_, run - pos_));
    pos_ = run;
    if (AtEnd()) return Step::End;
    const char c = Byte();
    if (c == quote) {
      ++pos_;
      return Step::Ok;
    }
    if (c == '<') return Step::Error;
    if (c == '&') {
      if (Step step = ReadReference(&value); step != Step::Ok) return step;
    } else if (c == '\r') {
      // A line end (CR LF, or CR alone) becomes one space, like LF and tab.
      ++pos_;
      if (!AtEnd() && Byte() == '\n') ++pos_;
      value.push_back(L' ');
    } else if (c == '\n' || c == '\t') {
      ++pos_;
      value.push_back(L' ');
    } else {
      const char32_t decoded = DecodeNext();
      if (!IsXmlChar(decoded)) return Step::Error;
      value.push_back(static_cast<wchar_t>(decoded));
    }
  }
}

// Declarations take effect on the element that carries them; "xml" is always bound and
// "xmlns" never is. Unprefixed attributes are in no namespace.
XmlReader::Step XmlReader::ResolveNamespaces(const std::wstring& prefix) {
  auto isDeclaration = [](const RawAttribute& a) {
    return a.prefix.empty() ? a.local == L"xmlns" : a.prefix == L"xmlns";
  };
  bool plain = prefix.empty();
  for (const RawAttribute& attribute : raw_) {
    if (!attribute.prefix.empty()) plain = false;
    if (!isDeclaration(attribute)) continue;
    const std::wstring& uri = attribute.value;
    if (attribute.prefix.empty()) {
      if (uri == kXmlNamespace || uri == kXmlnsNamespace) return Step::Error;
      bindings_.emplace_back(std::wstring(), uri);
      continue;
    }
    if (attribute.local == L"xmlns" || uri.empty() || uri == kXmlnsNamespace) return Step::Error;
    if ((attribute.local == L"xml") != (uri == kXmlNamespace)) return Step::Error;
    bindings_.emplace_back(attribute.local, uri);
  }

  // Without prefixes there is nothing to look up and no two names can expand alike.
  if (!plain) {
    if (!prefix.empty() && !LookUpNamespace(prefix)) return Step::Error;
    std::vector<std::pair<const std::wstring*, const std::wstring*>> expanded;
    for (const RawAttribute& attribute : raw_) {
      if (attribute.prefix.empty() || isDeclaration(attribute)) continue;
      const std::wstring* uri = LookUpNamespace(attribute.prefix);
      if (!uri) return Step::Error;
      expanded.emplace_back(uri, &attribute.local);
    }
    if (HasDuplicate(expanded, [](const auto& p) { return std::tie(*p.first, *p.second); })) {
      return Step::Error;
    }
  }

  attributes_.clear();
  attributes_.reserve(raw_.size());
  for (RawAttribute& attribute : raw_) {
    if (!isDeclaration(attribute)) {
      attributes_.emplace_back(std::move(attribute.local), std::move(attribute.value));
    }
  }
  return Step::Ok;
}

const std::wstring* XmlReader::LookUpNamespace(const std::wstring& prefix) const {
  static const std::wstring xml(kXmlNamespace);
  if (prefix == L"xml") return &xml;
  for (auto it = bindings_.rbegin(); it != bindings_.rend(); ++it) {
    if (it->first == prefix) return it->second.empty() ? nullptr : &it->second;
  }
  return nullptr;
}

// The name must repeat the start tag's byte for byte; anything else is a mismatch.
XmlReader::Step XmlReader::ReadEndTag() {
  if (Step step = Literal(open_.back().qualifiedName); step != Step::Ok) return step;
  SkipSpace();
  if (Step step = Literal(">"); step != Step::Ok) return step;
  CloseElement();
  return Step::Ok;
}

void XmlReader::CloseElement() {
  bindings_.resize(open_.back().bindingsMark);
  open_.pop_back();
  if (open_.empty()) rootDone_ = true;
}

// "--" may only close a comment.
XmlReader::Step XmlReader::ReadComment() {
  if (Step step = SkipTo("--"); step != Step::Ok) return step;
  return Literal(">");
}

// The target is read loosely, but must be a proper XML name once data follows it. "xml"
// in any case is reserved; the declaration itself was read before.
XmlReader::Step XmlReader::ReadProcessingInstruction() {
  std::wstring target;
  if (Step step = ReadName(target, IsLooseNameStartChar, IsLooseNameChar); step != Step::Ok)
    return step;
  const bool reserved = target.size() == 3 && (target[0] | 0x20) == L'x' &&
                        (target[1] | 0x20) == L'm' && (target[2] | 0x20) == L'l';
  const Step bare = Literal("?>");
  if (bare != Step::Error) return bare == Step::Ok && reserved ? Step::Error : bare;
  if (!SkipSpace()) return Step::Error;
  if (Step step = SkipTo("?>"); step != Step::Ok) return step;
  const bool name = IsXmlNameStartChar(target[0]) &&
                    std::all_of(target.begin() + 1, target.end(),
                                [](wchar_t c) { return IsXmlNameChar(static_cast<char32_t>(c)); });
  return name && !reserved ? Step::Ok : Step::Error;
}

XmlReader::Step XmlReader::ReadCData() {
  return SkipTo("]]>");
}

// Only a bare name with an internal subset of comments and processing instructions is
// taken: an external subset or a markup declaration would change how entities and
// attributes read, which layouts never need.
XmlReader::Step XmlReader::ReadDoctype() {
  if (!SkipSpace()) return AtEnd() ? Step::End : Step::Error;
  std::wstring prefix, local;
  if (Step step = ReadLooseQualifiedName(prefix, local); step != Step::Ok) return step;
  SkipSpace();
  if (AtEnd()) return Step::End;
  if (Byte() == '>') {
    ++pos_;
    return Step::Ok;
  }
  if (Byte() != '[') return Step::Error;
  ++pos_;
  for (;;) {
    SkipSpace();
    if (AtEnd()) return Step::End;
    if (Byte() == ']') {
      ++pos_;
      SkipSpace();
      return Literal(">");
    }
    bool cutOff = false;
    Step step = Step::Error;
    if (Opens("<!--", cutOff)) {
      step = ReadComment();
    } else if (Opens("<?", cutOff)) {
      step = ReadProcessingInstruction();
    } else if (cutOff) {
      step = Step::End;
    }
    if (step != Step::Ok) return step;
  }
}

// Character references and the five predefined entities; anything else is undeclared.
XmlReader::Step XmlReader::ReadReference(std::wstring* out) {
  ++pos_;
  if (AtEnd()) return Step::End;
  if (Byte() == '#') {
    ++pos_;
    if (AtEnd()) return Step::End;
    const bool hex = Byte() == 'x';
    if (hex) ++pos_;
    char32_t value = 0;
    size_t digits = 0;
    for (;; ++pos_, ++digits) {
      if (AtEnd()) return Step::End;
      const int digit =
          hex ? HexDigit(Byte()) : (Byte() >= '0' && Byte() <= '9' ? Byte() - '0' : -1);
      if (digit < 0) break;
      value = std::min<char32_t>(value * (hex ? 16 : 10) + static_cast<char32_t>(digit), 0x110000);
    }
    if (Byte() != ';' || digits == 0) return Step::Error;
    ++pos_;
    if (!IsXmlChar(value)) return Step::Error;
    if (out) out->push_back(static_cast<wchar_t>(value));
    return Step::Ok;
  }
  std::wstring name;
  if (Step step = ReadName(name, IsXmlNameStartChar, IsXmlNameChar); step != Step::Ok) return step;
  if (Byte() != ';') return Step::Error;
  ++pos_;
  static constexpr std::pair<std::wstring_view, wchar_t> kPredefined[] = {
      {L"lt", L'<'}, {L"gt", L'>'}, {L"amp", L'&'}, {L"quot", L'"'}, {L"apos", L'\''}};
  for (const auto& [entity, character] : kPredefined) {
    if (name == entity) {
      if (out) out->push_back(character);
      return Step::Ok;
    }
  }
  return Step::Error;
}

}  // namespace toolkit
