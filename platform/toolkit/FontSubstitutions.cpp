#include "FontSubstitutions.h"

#include <QFont>
#include <QStringList>

namespace toolkit {

const std::vector<FontSubstitution>& FontSubstitutionTable() {
  // The English layouts name the Windows faces by their English names and show Latin
  // text only: Liberation Sans has the metrics the fixed widths were made for. The
  // Chinese layouts use the Chinese names: Noto Sans CJK SC has the Chinese glyphs and
  // a Latin design narrow enough for the mixed texts. Each falls back to the other.
  static const std::vector<FontSubstitution> table = {
      {"SimSun", {"Liberation Sans", "Noto Sans CJK SC"}},
      {"YouYuan", {"Liberation Sans", "Noto Sans CJK SC"}},
      {"Microsoft YaHei", {"Liberation Sans", "Noto Sans CJK SC"}},
      {"宋体", {"Noto Sans CJK SC", "Liberation Sans"}},
      {"幼圆", {"Noto Sans CJK SC", "Liberation Sans"}},
      {"微软雅黑", {"Noto Sans CJK SC", "Liberation Sans"}},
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

}  // namespace toolkit
