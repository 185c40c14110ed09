// The face the windows are designed in, and where to find an equivalent when it is not installed.
#pragma once

namespace tovalix {

// Maps the design face to a metrically alike Japanese gothic face when the system lacks it, so
// the controls' texts fit their designed sizes. Safe to call more than once.
void MapDesignFonts();

}  // namespace tovalix
