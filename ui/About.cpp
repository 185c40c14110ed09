// The About dialog: a fixed frame with a close box, centred once, closed by OK but not by Esc.
#include "About.h"

#include "DesignFonts.h"
#include "ui_AboutBuild.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QScreen>
#include <QShowEvent>

#include <algorithm>

namespace tovalix {

TAboutBox::TAboutBox(QWidget* mainWindow)
    : QDialog(mainWindow), ui_(std::make_unique<Ui::TAboutBox>()) {
    MapDesignFonts();
    {
        const DesignFontsAsBuilt designFonts;
        ui_->setupUi(this);
    }
    // The design's number is a placeholder; the build's own is the one to show.
    ui_->Version->setText(QStringLiteral("Version " TOVALIX_VERSION));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    connect(ui_->OKButton, &QPushButton::clicked, this, &QDialog::accept);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::showEvent(QShowEvent* event) {
    // Later showings keep wherever the dialog was last: the toolkit restores a moved window.
    if (!placed_) {
        PlaceOverMainWindow();
        placed_ = true;
    }
    QDialog::showEvent(event);
}

void TAboutBox::PlaceOverMainWindow() {
    const QWidget* mainWindow = parentWidget();
    if (mainWindow == nullptr)
        return;
    // Outer frames of the same kind differ by as much as their client areas do, so the client
    // sizes give the same centre as the frame sizes, which the dialog does not know before it is
    // first shown.
    const QRect main = mainWindow->frameGeometry();
    int left = main.left() + (mainWindow->width() - width()) / 2;
    int top = main.top() + (mainWindow->height() - height()) / 2;
    if (const QScreen* screen = mainWindow->screen()) {
        const QRect desktop = screen->availableVirtualGeometry();
        left = std::max(left, desktop.left());
        top = std::max(top, desktop.top());
    }
    move(left, top);
}

void TAboutBox::keyPressEvent(QKeyEvent* event) {
    // There is no cancel button, so Esc does nothing; the close box still closes the dialog.
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

}  // namespace tovalix
