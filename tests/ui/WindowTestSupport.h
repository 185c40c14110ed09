// Shared by the window tests: the application object as the program has it, and a way to act on
// a modal dialog from inside the event loop its exec() runs.
#pragma once

#include "Application.h"
#include "FloatFault.h"

#include <QApplication>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

// Runs the test class under the program's own application object and floating-point setting.
#define TOVALIX_WINDOW_TEST_MAIN(TestClass)                     \
    int main(int argc, char* argv[]) {                          \
        tovalix::ApplyFloatSetting();                           \
        tovalix::TApplication application(argc, argv);          \
        TestClass test;                                         \
        return QTest::qExec(&test, argc, argv);                 \
    }

// The offscreen platform warns about every window that it ignores size hints; that says nothing
// about the program and buries what does. Call from initTestCase, after the test log is set up.
inline void SilenceOffscreenSizeHintWarnings() {
    static QtMessageHandler next = nullptr;
    next = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message != QLatin1String("This plugin does not support propagateSizeHints()"))
                next(type, context, message);
        });
}

inline tovalix::TApplication& Application() {
    return *static_cast<tovalix::TApplication*>(QCoreApplication::instance());
}

// Waits for the next modal dialog to come up and hands it to `action`. Whatever the action does
// (or if a check in it fails), a dialog still open afterwards is closed so that exec() returns.
class ModalAnswerer final : public QObject {
public:
    explicit ModalAnswerer(std::function<void(QDialog&)> action) : action_(std::move(action)) {
        connect(&poll_, &QTimer::timeout, this, &ModalAnswerer::Poll);
        poll_.start(5);
    }

    // The dialog that came up, or null if none did; for comparison only, it may be gone by now.
    const QDialog* Seen() const { return seen_; }

private:
    void Poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || !dialog->isVisible())
            return;
        poll_.stop();
        seen_ = dialog;
        const QPointer<QDialog> open(dialog);
        action_(*dialog);
        if (open && open->isVisible())
            open->reject();
    }

    std::function<void(QDialog&)> action_;
    QTimer poll_;
    const QDialog* seen_ = nullptr;
};
