// The face the windows are designed in, and where to find an equivalent when it is not installed.
#pragma once

class QEvent;
class QObject;
class QWidget;

namespace tovalix {

// Maps the design face to a metrically alike Japanese gothic face when the system lacks it, so
// the controls' texts fit their designed sizes. Safe to call more than once.
void MapDesignFonts();

// The designs give fonts as style sheets that say nothing else (`font: 13px "ＭＳ ゴシック";`).
// This sets each such sheet in `root` and its children as the widget's own font and drops the
// sheet: the text comes out the same, but a widget with a sheet anywhere above it is polished
// through the sheet machinery, which made the main window start a third slower. Sheets that say
// more are left as they are.
void FontsFromStyleSheets(QWidget& root);

// A sheet's font also reached the popup windows a widget makes (an edit box's context menu, a
// combo box's list), which do not inherit the fonts of their parents. Pass a watched widget's
// events here to give such popups the widget's font as they are polished, before they are sized.
void PassFontToPopups(QObject& watched, const QEvent& event);

}  // namespace tovalix
