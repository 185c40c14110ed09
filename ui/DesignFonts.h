// The face the windows are designed in, and where to find an equivalent when it is not installed.
#pragma once

class QEvent;
class QObject;
class QWidget;

namespace tovalix {

// Maps the design face to a metrically alike Japanese gothic face when the system lacks it, so
// the controls' texts fit their designed sizes. Safe to call more than once.
void MapDesignFonts();

// The designs give their fonts as style sheets that say nothing else (`font: 13px "ＭＳ ゴシック";`);
// the build keeps them in the dynamic property designFont instead (ui/CMakeLists.txt). This sets
// each as the font of its widget in `root`'s tree, which its children then inherit, as they
// would the sheet's. A sheet that says more is set as a sheet.
void FontsFromDesign(QWidget& root);

// A design's font sheet also reaches the popup windows a widget makes (an edit box's context
// menu), which do not inherit their parents' fonts. Pass a watched widget's events here to give
// such popups the widget's font as they are polished, before they are sized.
void PassFontToPopups(QObject& watched, const QEvent& event);

}  // namespace tovalix
