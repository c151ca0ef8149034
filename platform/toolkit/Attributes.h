// Parsing of attribute values: colours, rectangles, sizes, booleans, image descriptions
// and attribute lists.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "WinTypes.h"

namespace toolkit {

// "#AARRGGBB", "AARRGGBB" or "#RRGGBB" (opaque). Unparsable text gives 0.
DWORD ParseColor(const std::wstring& text);
// Up to four comma-separated integers; missing ones are 0.
RECT ParseRect(const std::wstring& text);
SIZE ParseSize(const std::wstring& text);
int ParseInt(const std::wstring& text);
bool ParseBool(const std::wstring& text);

// An image attribute: a plain entry name or "file='x' source='l,t,r,b' dest='...'
// corner='...' mask='#FFFF00FF'".
struct ImageSpec {
  std::wstring file;
  RECT source;
  bool hasSource = false;
  RECT dest;
  bool hasDest = false;
  RECT corner;
  DWORD mask = 0;
};
ImageSpec ParseImageSpec(const std::wstring& text);

// `name="value" name2="value2"` into pairs, in order; stops at the first malformed pair.
std::vector<std::pair<std::wstring, std::wstring>> ParseAttributeList(const std::wstring& text);

// Combines align words ("left center wrap ...") into DT_* flags starting from `base`.
UINT ParseAlign(const std::wstring& text, UINT base);

// Case-insensitive comparison of ASCII names.
bool EqualsNoCase(const std::wstring& a, const std::wstring& b);

}  // namespace toolkit
