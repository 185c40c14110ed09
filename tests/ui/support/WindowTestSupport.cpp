// The window tests' shared helpers.
#include "WindowTestSupport.h"

#include "Examples.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

#include <utility>

using namespace Qt::StringLiterals;

// Lets a window test fill a form with the worked example, read back its results and answer modal
// dialogs. Values and boxes are paired by position alone, so the example lists must keep the order
// of kInputBoxes and kResultBoxes. Application and the error reporter built on it need a
// TApplication to exist already.
void SilenceOffscreenSizeHintWarnings() {
    static QtMessageHandler next = nullptr;
    // Being static, `next` needs no capture, so the lambda still converts to a plain function
    // pointer. Install the filter once: a second time it would become its own `next`.
    next = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (message != QLatin1String("This plugin does not support propagateSizeHints()"))
                next(type, context, message);
        });
}

tovalix::TApplication& Application() {
    return *static_cast<tovalix::TApplication*>(QCoreApplication::instance());
}

void ReportThroughApplication(const std::exception& error) { Application().ShowException(error); }

// The worked example of tests/data/examples.csv.
QStringList WorkedExampleInputs() {
    QStringList texts;
    for (const std::string& text : tovalix::examples::Get("worked-male").WindowInputs())
        texts << QString::fromStdString(text);
    return texts;
}

QStringList WorkedExampleResults(int sex) {
    QStringList texts;
    // Any sex other than 2 gives the male results.
    for (const std::string& text :
         tovalix::examples::Get(sex == 2 ? "worked-female" : "worked-male").WindowResults())
        texts << QString::fromStdString(text);
    return texts;
}

namespace detail {

QObject* FindControl(const QWidget& root, const char* name, const QMetaObject& type) {
    // The search goes through the whole tree below `root` and passes over a match of the wrong
    // type; an object of a class derived from `type` counts as a match.
    for (QObject* candidate : root.findChildren<QObject*>(QString::fromLatin1(name)))
        if (type.cast(candidate) != nullptr)
            return candidate;
    return nullptr;
}

void ReportMissingControl(const char* name, const QMetaObject& type, const char* file, int line) {
    const QByteArray message = "no control named " + QByteArray(name) + " of type " + type.className();
    QTest::qFail(message.constData(), file, line);
}

}  // namespace detail

void EnterWorkedExample(QWidget& form, int sex) {
    const QStringList inputs = WorkedExampleInputs();
    for (std::size_t i = 0; i < kInputBoxes.size(); ++i)
        Control<QLineEdit>(form, kInputBoxes[i])->setText(inputs[qsizetype(i)]);
    Control<QComboBox>(form, "ComboBox_Sex")->setCurrentIndex(sex);
}

QStringList ResultTexts(QWidget& form) {
    QStringList texts;
    for (const char* name : kResultBoxes)
        texts << Control<QLineEdit>(form, name)->text();
    return texts;
}

ModalAnswerer::ModalAnswerer(std::function<void(QDialog&)> action) : action_(std::move(action)) {
    connect(&poll_, &QTimer::timeout, this, &ModalAnswerer::Poll);
    poll_.start(5);
}

void ModalAnswerer::Poll() {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible())
        return;
    // Stopped before the action runs, because an action that spins the event loop would otherwise
    // let the timer enter Poll again for the same dialog.
    poll_.stop();
    seen_ = dialog;
    // Becomes null if the action deletes the dialog, which the check below relies on.
    const QPointer<QDialog> open(dialog);
    action_(*dialog);
    if (open && open->isVisible())
        open->reject();
}
