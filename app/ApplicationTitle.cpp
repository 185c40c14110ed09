// The application title rule.
#include "ApplicationTitle.h"

namespace tovalix {

QString ApplicationTitle(const QString& executablePath) {
    QString name = executablePath.mid(executablePath.lastIndexOf(u'/') + 1);
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name.truncate(dot);
    // The first character may be a surrogate pair; it stays as it is.
    const qsizetype first = name.size() >= 2 && name[0].isHighSurrogate() ? 2 : 1;
    return name.left(first) + name.mid(first).toLower();
}

}  // namespace tovalix
