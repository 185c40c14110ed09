// Font substitution for the design face.
#include "DesignFonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace tovalix {

void MapDesignFonts() {
    // Full-width glyphs one em wide and half-width glyphs half an em, as the design face has.
    const QString designFace = QStringLiteral("ＭＳ ゴシック");
    if (!QFontDatabase::hasFamily(designFace) && QFont::substitutes(designFace).isEmpty())
        QFont::insertSubstitution(designFace, QStringLiteral("IPAGothic"));
}

}  // namespace tovalix
