// Character classes of XML names (without the namespace colon).
#pragma once

namespace toolkit {

bool IsXmlNameStartChar(char32_t c);
bool IsXmlNameChar(char32_t c);

}  // namespace toolkit
