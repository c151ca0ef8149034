/*
 * Turns attribute text from layouts into numbers, colours, rectangles, image descriptions, name
 * and value pairs and DT_* flags. Numbers go through ReadInt, which moves a position along the
 * text, so ParseRect can call it repeatedly and ParseSize can build on ParseRect. ParseImageSpec
 * hands its quoted parts to ParseRect and ParseColor. No function reports an error to its caller:
 * text that does not parse leaves zeros, or whatever was read before the bad spot. Nothing is kept
 * between calls.
 */
#include "Attributes.h"

#include "Control.h"

namespace toolkit {
namespace {

bool IsSpace(wchar_t c) {
  return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n';
}

// Parses a (possibly signed) decimal integer at `pos`, skipping leading blanks; clamps
// to a sane range so hostile layouts cannot overflow geometry arithmetic.
bool ReadInt(const std::wstring& text, size_t& pos, int& out) {
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  bool negative = false;
  if (pos < text.size() && (text[pos] == L'-' || text[pos] == L'+')) {
    negative = text[pos] == L'-';
    ++pos;
  }
  size_t start = pos;
  long long value = 0;
  while (pos < text.size() && text[pos] >= L'0' && text[pos] <= L'9') {
    // Digits past the limit are still consumed but no longer added, so a long run cannot overflow:
    // "123456789" stops growing at 1234567 and is then cut to 100000.
    if (value < 1000000) value = value * 10 + (text[pos] - L'0');
    ++pos;
  }
  // A sign without digits fails too. `out` is left untouched, which is why callers set it to 0
  // beforehand.
  if (pos == start) return false;
  if (value > 100000) value = 100000;
  out = static_cast<int>(negative ? -value : value);
  return true;
}

}  // namespace

DWORD ParseColor(const std::wstring& text) {
  size_t pos = 0;
  while (pos < text.size() && IsSpace(text[pos])) ++pos;
  if (pos < text.size() && text[pos] == L'#') ++pos;
  DWORD value = 0;
  size_t digits = 0;
  // At most eight digits are read; whatever follows them is ignored.
  for (; pos < text.size() && digits < 8; ++pos, ++digits) {
    wchar_t c = text[pos];
    DWORD d;
    if (c >= L'0' && c <= L'9') {
      d = c - L'0';
    } else if (c >= L'a' && c <= L'f') {
      d = c - L'a' + 10;
    } else if (c >= L'A' && c <= L'F') {
      d = c - L'A' + 10;
    } else {
      break;
    }
    value = (value << 4) | d;
  }
  // Six digits carry no alpha and become opaque: "#FF8000" gives 0xFFFF8000. Eight digits bring
  // their own alpha, and another count falls through to 0, which the button colours treat as not
  // set.
  if (digits == 6) return 0xFF000000u | value;
  if (digits == 8) return value;
  return 0;
}

RECT ParseRect(const std::wstring& text) {
  int v[4] = {0, 0, 0, 0};
  size_t pos = 0;
  for (int i = 0; i < 4; ++i) {
    // The first gap ends the parse: "5,,7" gives {5,0,0,0}, because no number starts at the second
    // comma.
    if (!ReadInt(text, pos, v[i])) break;
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    if (pos >= text.size() || text[pos] != L',') break;
    ++pos;
  }
  return RECT{v[0], v[1], v[2], v[3]};
}

SIZE ParseSize(const std::wstring& text) {
  RECT r = ParseRect(text);
  // The first two numbers become width and height, so "80,24" gives cx 80 and cy 24.
  return SIZE{r.left, r.top};
}

int ParseInt(const std::wstring& text) {
  size_t pos = 0;
  int value = 0;
  // Text after the number is ignored: "12px" gives 12.
  ReadInt(text, pos, value);
  return value;
}

bool ParseBool(const std::wstring& text) {
  // Only the exact word counts, in upper or lower case; "1" or " true" with a blank is false.
  return EqualsNoCase(text, L"true");
}

namespace {

// ASCII letters only, the same in every locale: the C library's case tables are not
// consulted (nor paged in) for names that are all ASCII.
wchar_t AsciiLower(wchar_t c) {
  return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

}  // namespace

bool EqualsNoCase(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  }
  return true;
}

ImageSpec ParseImageSpec(const std::wstring& text) {
  ImageSpec spec;
  // Without an equals sign the whole text is the entry name, blanks included.
  if (text.find(L'=') == std::wstring::npos) {
    spec.file = text;
    return spec;
  }
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    size_t eq = text.find(L'=', pos);
    // The quote must follow the equals sign directly. The length test comes first, so text[eq + 1]
    // stays inside the string.
    if (eq == std::wstring::npos || eq + 1 >= text.size() || text[eq + 1] != L'\'') break;
    std::wstring key = text.substr(pos, eq - pos);
    while (!key.empty() && IsSpace(key.back())) key.pop_back();
    size_t end = text.find(L'\'', eq + 2);
    // An unclosed quote ends the parse, but what earlier pairs have set is kept.
    if (end == std::wstring::npos) break;
    std::wstring value = text.substr(eq + 2, end - eq - 2);
    pos = end + 1;
    if (key == L"file") {
      spec.file = value;
    } else if (key == L"source") {
      spec.source = ParseRect(value);
      spec.hasSource = true;
    } else if (key == L"dest") {
      spec.dest = ParseRect(value);
      spec.hasDest = true;
    } else if (key == L"corner") {
      spec.corner = ParseRect(value);
    } else if (key == L"mask") {
      spec.mask = ParseColor(value);
    }
  }
  return spec;
}

std::vector<std::pair<std::wstring, std::wstring>> ParseAttributeList(const std::wstring& text) {
  std::vector<std::pair<std::wstring, std::wstring>> out;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && IsSpace(text[pos])) ++pos;
    if (pos >= text.size()) break;
    size_t eq = text.find(L'=', pos);
    if (eq == std::wstring::npos || eq + 1 >= text.size()) break;
    wchar_t quote = text[eq + 1];
    // Either quote may open a value and the same one must close it, so a double-quoted value can
    // hold an image description full of single quotes.
    if (quote != L'"' && quote != L'\'') break;
    size_t end = text.find(quote, eq + 2);
    if (end == std::wstring::npos) break;
    std::wstring key = text.substr(pos, eq - pos);
    while (!key.empty() && IsSpace(key.back())) key.pop_back();
    out.emplace_back(key, text.substr(eq + 2, end - eq - 2));
    pos = end + 1;
  }
  return out;
}

UINT ParseAlign(const std::wstring& text, UINT base) {
  UINT style = base;
  size_t pos = 0;
  while (pos < text.size()) {
    while (pos < text.size() && (IsSpace(text[pos]) || text[pos] == L',')) ++pos;
    size_t end = pos;
    while (end < text.size() && !IsSpace(text[end]) && text[end] != L',') ++end;
    std::wstring word = text.substr(pos, end - pos);
    // Moving to the end of the word guarantees progress; a trailing separator yields an empty word
    // that matches nothing.
    pos = end;
    if (word == L"left") {
      // Left is the absence of both other flags, as top is below. A later word wins on its axis:
      // "left right" ends as DT_RIGHT.
      style &= ~(DT_CENTER | DT_RIGHT);
    } else if (word == L"center") {
      style = (style & ~DT_RIGHT) | DT_CENTER;
    } else if (word == L"right") {
      style = (style & ~DT_CENTER) | DT_RIGHT;
    } else if (word == L"top") {
      style &= ~(DT_VCENTER | DT_BOTTOM);
    } else if (word == L"vcenter") {
      style = (style & ~DT_BOTTOM) | DT_VCENTER;
    } else if (word == L"bottom") {
      style = (style & ~DT_VCENTER) | DT_BOTTOM;
    } else if (word == L"wrap") {
      // Wrapped text runs from the top, line after line.
      style = (style & ~(DT_SINGLELINE | DT_VCENTER | DT_BOTTOM)) | DT_WORDBREAK;
    }
  }
  return style;
}

}  // namespace toolkit
