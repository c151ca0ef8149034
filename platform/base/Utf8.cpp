#include "platform/base/Utf8.h"

#include <cstring>

namespace platform {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsScalar(char32_t c) {
  return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
}

// Out is a plain string or a secret one: both take characters with +=.
template <typename Out>
void AppendUtf8(Out& out, char32_t c) {
  if (!IsScalar(c)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one sequence at `i`, advancing `i` past it; rejects overlong forms,
// surrogates and truncated sequences (consuming one byte for each error).
char32_t DecodeOne(std::string_view s, size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int extra = 0;
  char32_t c = 0;
  char32_t min = 0;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, c = b0 & 0x1F, min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, c = b0 & 0x0F, min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, c = b0 & 0x07, min = 0x10000;
  } else {
    ++i;
    return kReplacement;
  }
  if (i + extra >= s.size()) {  // truncated
    ++i;
    return kReplacement;
  }
  for (int k = 1; k <= extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    c = (c << 6) | (b & 0x3F);
  }
  i += extra + 1;
  return (c < min || !IsScalar(c)) ? kReplacement : c;
}

}  // namespace

std::string WideToUtf8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t wc : text) AppendUtf8(out, static_cast<char32_t>(wc));
  return out;
}

void WideToUtf8(std::wstring_view text, secrets::SecretString& out) {
  out.clear();
  // At most four bytes a character: the string never moves while it is filled.
  out.Reserve(text.size() * 4);
  for (wchar_t wc : text) AppendUtf8(out, static_cast<char32_t>(wc));
}

std::wstring Utf8ToWide(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) out += static_cast<wchar_t>(DecodeOne(text, i));
  return out;
}

void Utf8ToWide(std::string_view text, secrets::SecretWString& out) {
  out.clear();
  // At most one character a byte: the string never moves while it is filled.
  out.Reserve(text.size());
  size_t i = 0;
  while (i < text.size()) out += static_cast<wchar_t>(DecodeOne(text, i));
}

std::wstring Utf8FieldToWide(const char* field, size_t size) {
  if (field == nullptr) return {};
  const void* zero = std::memchr(field, 0, size);
  const size_t len = zero ? static_cast<size_t>(static_cast<const char*>(zero) - field) : size;
  return Utf8ToWide(std::string_view(field, len));
}

}  // namespace platform
