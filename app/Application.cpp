// The application object: title, icon and the message box that reports errors.
#include "Application.h"

#include "ApplicationTitle.h"
#include "FloatFault.h"

#include <QClipboard>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QIcon>
#include <QKeySequence>
#include <QMessageBox>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <QWidget>

namespace tovalix {

// Waits for the first paint event of a window and sets the icon just after that paint.
class TApplication::FirstPaintWatcher final : public QObject {
public:
    explicit FirstPaintWatcher(TApplication* application) : QObject(application) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            // The window's children paint next in the same pass; the icon follows the pass.
            QTimer::singleShot(0, parent(), [application = static_cast<TApplication*>(parent())] {
                application->SetIcon();
            });
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }
};

TApplication::TApplication(int& argc, char** argv)
    : QApplication(argc, argv), title_(ApplicationTitle(applicationFilePath())) {
    // Every size the build put in, so that no window system has to scale one up. Decoding them
    // all and handing them to the window system (some 360 KB) took about 2 ms, and the window's
    // first paint waited for it when it was done as soon as the message loop ran, so it is done
    // once the first window has painted itself (the watcher below), or after a second if none
    // has (a window started minimized); every window then gets the icon, as when it is set here.
    iconWatcher_ = new FirstPaintWatcher(this);
    installEventFilter(iconWatcher_);
    QTimer::singleShot(1000, this, &TApplication::SetIcon);
    // Ties the windows to the installed desktop entry, whose icon and name launchers then show.
    setDesktopFileName(QStringLiteral("io.tovalix.Tovalix"));
}

void TApplication::SetIcon() {
    if (iconSet_)
        return;
    iconSet_ = true;
    QIcon icon;
    for (const QFileInfo& file : QDir(QStringLiteral(":/icons")).entryInfoList(QDir::Files))
        icon.addFile(file.filePath());
    QApplication::setWindowIcon(icon);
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
