// Shared by the window, About and soak tests: the application object as the program has it, the
// worked example, a control lookup that fails the test using it, and a way to act on a modal
// dialog from inside the event loop its exec() runs.
#pragma once

#include "Application.h"
#include "RuntimeDirectory.h"

#include <QDialog>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <array>
#include <exception>
#include <functional>
#include <type_traits>

// Runs the test class under the program's own start-up: runtime directory and application object.
#define TOVALIX_WINDOW_TEST_MAIN(TestClass)                     \
    int main(int argc, char* argv[]) {                          \
        tovalix::EnsureRuntimeDirectory();                      \
        tovalix::TApplication application(argc, argv);          \
        TestClass test;                                         \
        return QTest::qExec(&test, argc, argv);                 \
    }

// The offscreen platform warns about every window that it ignores size hints; that says nothing
// about the program and buries what does. Call from initTestCase, after the test log is set up.
void SilenceOffscreenSizeHintWarnings();

tovalix::TApplication& Application();

// The program's error reporter: a stop box shown by the application object.
void ReportThroughApplication(const std::exception& error);

inline constexpr std::array<const char*, 5> kInputBoxes = {"Edit_Age", "Edit_Height", "Edit_Weight",
                                                           "Edit_Cr", "Edit_CysC"};
inline constexpr std::array<const char*, 11> kResultBoxes = {
    "Edit_eGFR1", "Edit_Byouki1", "Edit_BSA2",     "Edit_eGFR2",   "Edit_eGFRNet2", "Edit_Byouki2",
    "Edit_BSA3",  "Edit_eGFR3",   "Edit_eGFRNet3", "Edit_Byouki3", "Edit_eGFR4"};

// The worked example: age 60, height 170, weight 65, Cr 0.9, Cys-C 0.8, in kInputBoxes order.
QStringList WorkedExampleInputs();
// Its result texts in kResultBoxes order, for sex index 1 (male) or 2 (female).
QStringList WorkedExampleResults(int sex);

namespace detail {
QObject* FindControl(const QWidget& root, const char* name, const QMetaObject& type);
void ReportMissingControl(const char* name, const QMetaObject& type, const char* file, int line);
}  // namespace detail

// The control of that name and type inside `root`. When there is none the running test fails,
// naming it, and gets a hidden stand-in owned by `root`, so that the test ends as a failure
// instead of the whole binary ending in a crash. The failure names the caller's line (GCC's and
// Clang's builtins: Clang 14 with this standard library has no std::source_location).
template <typename T>
T* Control(QWidget& root, const char* name, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (QObject* found = detail::FindControl(root, name, T::staticMetaObject))
        return static_cast<T*>(found);
    detail::ReportMissingControl(name, T::staticMetaObject, file, line);
    if constexpr (std::is_base_of_v<QWidget, T>)
        return new T(&root);
    else
        return new T(static_cast<QObject*>(&root));
}

// Fills the input boxes of a main window with the worked example and selects `sex`.
void EnterWorkedExample(QWidget& form, int sex);
// The texts of the eleven result boxes, in kResultBoxes order.
QStringList ResultTexts(QWidget& form);

// Waits for the next modal dialog to come up and hands it to `action`. Whatever the action does
// (or if a check in it fails), a dialog still open afterwards is closed so that exec() returns.
class ModalAnswerer final : public QObject {
public:
    explicit ModalAnswerer(std::function<void(QDialog&)> action);

    // The dialog that came up, or null if none did; for comparison only, it may be gone by now.
    const QDialog* Seen() const { return seen_; }

private:
    void Poll();

    std::function<void(QDialog&)> action_;
    QTimer poll_;
    const QDialog* seen_ = nullptr;
};
