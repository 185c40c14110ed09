// The application title rule: what error boxes show as their caption.
#pragma once

#include <QString>

namespace tovalix {

// The executable's file name without its directory and without everything from its first "."
// on, every character after the first in lower case: "/opt/TOVALIX.EXE" gives "Tovalix".
QString ApplicationTitle(const QString& executablePath);

}  // namespace tovalix
