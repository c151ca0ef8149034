// Character classes of XML names (without the namespace colon).
#pragma once

namespace toolkit {

bool IsXmlNameStartChar(char32_t c);
bool IsXmlNameChar(char32_t c);

// Attribute names, processing instruction targets and document type names are read more
// loosely than element names, as layouts have always been: nearly any character beyond
// ASCII, and in ASCII a few symbols besides the name characters. Element names alone are
// held to the XML classes above.
bool IsLooseNameStartChar(char32_t c);
bool IsLooseNameChar(char32_t c);

}  // namespace toolkit
