// The faces the layouts name are Windows faces this system lacks. Left to fontconfig,
// an unknown name falls back to a wide face and fixed-width controls clip their texts;
// one table maps each named face to installed faces chosen so that the texts fit.
#pragma once

#include <vector>

#include <QFont>

namespace toolkit {

struct FontSubstitution {
  const char* face;                      // as a layout names it (UTF-8)
  std::vector<const char*> substitutes;  // installed faces, first choice first
};

// Every face the layouts name, with its substitutes.
const std::vector<FontSubstitution>& FontSubstitutionTable();

// Registers the table with Qt's font matching (QFont::insertSubstitutions). Done once
// per process when the first window is set up; later calls do nothing. UI thread.
void InstallFontSubstitutions();

// The font to draw with for a font as a layout names it: a named face that is not
// installed is replaced by its substitutes, so that Qt matches the installed faces
// directly instead of failing on the name and searching fontconfig for it in every
// size. Each family is looked up once per process. The glyphs are the substitutes'
// either way. UI thread.
QFont DrawingFont(const QFont& named);

}  // namespace toolkit
