// The application title rule, with Qt's case mapping.
#include "ApplicationTitle.h"

#include "ApplicationTitleRule.h"

#include <QStringView>

namespace tovalix {

QString ApplicationTitle(const QString& executablePath) {
    const QStringView path(executablePath);
    const ApplicationTitleParts parts =
        SplitApplicationTitle(std::u16string_view(path.utf16(), path.size()), u"/");
    return QString::fromUtf16(parts.first.data(), parts.first.size()) +
           QString::fromUtf16(parts.rest.data(), parts.rest.size()).toLower();
}

}  // namespace tovalix
