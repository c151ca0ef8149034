#include "FontSubstitutions.h"

#include <QFont>
#include <QFontDatabase>
#include <QHash>
#include <QStringList>

namespace toolkit {

const std::vector<FontSubstitution>& FontSubstitutionTable() {
  // The English layouts name the Windows faces by their English names and show Latin
  // text only: Liberation Sans has the metrics the fixed widths were made for, and Noto
  // Sans CJK SC draws the Chinese a person may type there (fingerprint names). The
  // Chinese layouts use the Chinese names: Noto Sans CJK SC has the Chinese glyphs, the
  // Latin letters with pinyin and the punctuation, in a design narrow enough for the
  // mixed texts. It stands alone: a second face would make Qt ask fontconfig for the
  // fallbacks of every size at once, which costs the window's start a tenth; a character
  // it lacks still comes from the system's fallbacks when it is drawn.
  static const std::vector<FontSubstitution> table = {
      {"SimSun", {"Liberation Sans", "Noto Sans CJK SC"}},
      {"YouYuan", {"Liberation Sans", "Noto Sans CJK SC"}},
      {"Microsoft YaHei", {"Liberation Sans", "Noto Sans CJK SC"}},
      {"宋体", {"Noto Sans CJK SC"}},
      {"幼圆", {"Noto Sans CJK SC"}},
      {"微软雅黑", {"Noto Sans CJK SC"}},
  };
  return table;
}

void InstallFontSubstitutions() {
  static const bool installed = [] {
    for (const FontSubstitution& entry : FontSubstitutionTable()) {
      QStringList substitutes;
      for (const char* face : entry.substitutes) substitutes << QString::fromUtf8(face);
      QFont::insertSubstitutions(QString::fromUtf8(entry.face), substitutes);
    }
    return true;
  }();
  (void)installed;
}

QFont DrawingFont(const QFont& named) {
  const QStringList families = named.families();
  if (families.size() != 1) return named;
  // The families to ask for instead of the name; empty when the name is installed or
  // has no substitutes.
  static QHash<QString, QStringList> resolved;
  auto it = resolved.constFind(families.front());
  if (it == resolved.constEnd()) {
    QStringList substitutes;
    // hasFamily, unlike the list of families, also knows the other names of an
    // installed face (its aliases), which a match by name finds too.
    if (!QFontDatabase::hasFamily(families.front()))
      substitutes = QFont::substitutes(families.front());
    it = resolved.insert(families.front(), substitutes);
  }
  if (it->isEmpty()) return named;
  QFont font = named;
  font.setFamilies(*it);
  return font;
}

}  // namespace toolkit
