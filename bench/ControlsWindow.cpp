// A second yardstick for the window's start-up: the main window's design alone, made as the
// program makes it (the same generated setupUi, the design fonts as it sets them, the caret in
// the first box), but with no engine, handlers, icon or About dialog, and at the design's own
// size. bench/startup_bench.sh starts it beside Tovalix and the empty window: what Tovalix takes
// beyond it is the program's own work; what it takes beyond the empty window is the design's.
#include "DesignFonts.h"
#include "ui_MainFormUnitBuild.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    QMainWindow window;
    tovalix::MapDesignFonts();
    Ui::TMainForm ui;
    {
        const tovalix::DesignFontsAsBuilt designFonts;
        ui.setupUi(&window);
    }
    window.setWindowTitle(QStringLiteral("Controls window"));
    ui.Edit_Age->setFocus(Qt::OtherFocusReason);
    window.show();
    return application.exec();
}
