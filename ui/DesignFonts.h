// The face the windows are designed in, and where to find an equivalent when it is not installed.
#pragma once

#include <memory>

class QEvent;
class QObject;
class QWidget;

namespace tovalix {

// Maps the design face to a metrically alike Japanese gothic face when the system lacks it, so
// the controls' texts fit their designed sizes. Safe to call more than once.
void MapDesignFonts();

// The designs give their fonts as style sheets that say nothing else (`font: 13px "ＭＳ ゴシック";`);
// the build keeps them in the dynamic property designFont instead (ui/CMakeLists.txt). While an
// object of this class lives, each such property takes effect as the window's generated setupUi
// sets it: as the font of its widget, which the widget's children then inherit, as they would
// the sheet's; a sheet that says more is set as a sheet. setupUi sets a widget's properties
// before it makes the widget's children, so the children are made in their font, rather than
// made in the application's font and then changed to it (which laid every text out twice, and
// the line edits' first layouts looked up the application's font for nothing). Create one just
// before setupUi and let it end just after; one at a time.
class DesignFontsAsBuilt {
public:
    DesignFontsAsBuilt();
    ~DesignFontsAsBuilt();
    DesignFontsAsBuilt(const DesignFontsAsBuilt&) = delete;
    DesignFontsAsBuilt& operator=(const DesignFontsAsBuilt&) = delete;

private:
    class Watcher;
    std::unique_ptr<Watcher> watcher_;
};

// A design's font sheet also reaches the popup windows a widget makes (an edit box's context
// menu), which do not inherit their parents' fonts. Pass a watched widget's events here to give
// such popups the widget's font as they are polished, before they are sized.
void PassFontToPopups(QObject& watched, const QEvent& event);

}  // namespace tovalix
