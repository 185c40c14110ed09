// The application object: title, icon and the message box that reports errors.
#include "Application.h"

#include "ApplicationTitle.h"
#include "FloatFault.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QKeySequence>
#include <QMessageBox>
#include <QPointer>
#include <QShortcut>
#include <QTimer>

namespace tovalix {

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), title_(ApplicationTitle(applicationFilePath())) {
    // Every size the build put in, so that no window system has to scale one up. Decoding them
    // all and handing them to the window system (some 360 KB) cost about 4 ms before the first
    // window could appear, a tenth of the start-up, so that happens once the message loop runs,
    // just after the window is mapped; every window then gets the icon, as when it is set here.
    QTimer::singleShot(0, this, [] {
        QIcon icon;
        for (const QFileInfo& file : QDir(QStringLiteral(":/icons")).entryInfoList(QDir::Files))
            icon.addFile(file.filePath());
        QApplication::setWindowIcon(icon);
    });
    // Ties the windows to the installed desktop entry, whose icon and name launchers then show.
    setDesktopFileName(QStringLiteral("io.tovalix.Tovalix"));
}

void TApplication::ShowException(const std::exception& error) const {
    const QPointer<QWidget> owner = activeWindow();
    const QString text = QString::fromStdString(WithFinalPeriod(error.what()));
    QMessageBox box(QMessageBox::Critical, title_, text, QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    // Ctrl+C copies the message, so it can be pasted into a report.
    const QShortcut copy(QKeySequence::Copy, &box);
    connect(&copy, &QShortcut::activated, &box, [&box] { clipboard()->setText(box.text()); });
    box.exec();
    // The keyboard goes back where it was; not every window system hands it back by itself.
    if (owner != nullptr)
        owner->activateWindow();
}

}  // namespace tovalix
