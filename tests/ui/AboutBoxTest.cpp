// The About dialog: its design, modal showing from Help > About, placement and how it closes.
#include "About.h"
#include "MainFormUnit.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

// Drives the About dialog through a real main window and checks its layout, modality, placement
// and the ways it closes. Each test gets a newly built form with a dialog as its child, shown and
// active before the test body runs. The tests that open the dialog trigger the About1 action,
// which returns after the dialog has closed, so a ModalAnswerer set up beforehand acts on it while
// it is open. What its callback records is compared once the trigger has returned.
class AboutBoxTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SilenceOffscreenSizeHintWarnings(); }

    // Runs before each test and each data row, so a position or result left by one showing can't
    // reach the next. The wait matters because key presses and modality checks need an active
    // window.
    void init() {
        mainForm_ = std::make_unique<tovalix::TMainForm>(ReportThroughApplication);
        aboutBox_ = new tovalix::TAboutBox(mainForm_.get());
        mainForm_->SetAboutBox(*aboutBox_);
        mainForm_->move(100, 80);
        mainForm_->show();
        QVERIFY(QTest::qWaitForWindowActive(mainForm_.get()));
    }

    // Destroying the form also deletes the dialog, its child; aboutBox_ then points nowhere until
    // init() sets it again.
    void cleanup() { mainForm_.reset(); }

    void controls_data() {
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("pixelSize");
        const QString gothic = u"ＭＳ ゴシック"_s;
        // Row names are object names, which controls() uses for its lookup. The empty text here is
        // a filler, as the frame branch there doesn't read it.
        QTest::newRow("Panel1") << u"AboutBox"_s << QRect(8, 8, 281, 109) << QString() << u"MS Sans Serif"_s << 11;
        QTest::newRow("ProductName") << u"Panel1"_s << QRect(109, 10, 64, 16) << u"Tovalix"_s << gothic << 16;
        QTest::newRow("Version") << u"Panel1"_s << QRect(103, 29, 77, 13) << u"Version 1.0"_s << gothic << 13;
        QTest::newRow("Label1") << u"Panel1"_s << QRect(49, 55, 186, 12) << u"出典：日医雑誌 2013;102(10):878"_s << gothic << 12;
        QTest::newRow("Copyright") << u"Panel1"_s << QRect(70, 80, 168, 12) << u"© 2026 Tovalix の開発者"_s << gothic << 12;
        QTest::newRow("OKButton") << u"AboutBox"_s << QRect(111, 125, 75, 25) << u"OK"_s << u"MS Sans Serif"_s << 11;
    }

    void controls() {
        QFETCH(QString, parent);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(QString, family);
        QFETCH(int, pixelSize);
        // This test never shows the dialog, so polishing has to be forced before the fonts are
        // final.
        aboutBox_->ensurePolished();
        auto* control = ::Control<QWidget>(*aboutBox_, QTest::currentDataTag());
        control->ensurePolished();
        QCOMPARE(control->parentWidget()->objectName(), parent);
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(control->font().family(), family);
        QCOMPARE(control->font().pixelSize(), pixelSize);
        // QLabel derives from QFrame, so labels must be picked out before the frame branch, which
        // would otherwise accept them as panels.
        if (auto* label = qobject_cast<QLabel*>(control)) {
            QCOMPARE(label->text(), text);
            // Label1 leaves no slack: 7 full-width characters at 12 px and 17 half-width ones at 6
            // px make 186 px, its exact width. A wider substitute font fails here.
            QVERIFY(label->fontMetrics().horizontalAdvance(text) <= geometry.width());
        } else if (auto* button = qobject_cast<QPushButton*>(control)) {
            QCOMPARE(button->text(), text);
            QVERIFY(button->isDefault());
        } else {
            auto* panel = qobject_cast<QFrame*>(control);
            QVERIFY(panel != nullptr);
            QCOMPARE(panel->frameShape(), QFrame::Box);
            QCOMPARE(panel->frameShadow(), QFrame::Sunken);
        }
    }

    void dialog() {
        QVERIFY(aboutBox_->isHidden());
        QCOMPARE(aboutBox_->objectName(), u"AboutBox"_s);
        QCOMPARE(aboutBox_->windowTitle(), u"バージョン情報"_s);
        QCOMPARE(aboutBox_->size(), QSize(298, 160));
        // Equal minimum and maximum sizes keep the user from resizing the dialog.
        QCOMPARE(aboutBox_->minimumSize(), aboutBox_->maximumSize());
        const Qt::WindowFlags flags = aboutBox_->windowFlags();
        QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
    }

    // Centred over the main window on its first showing, never above or left of the desktop.
    void firstShowingCentredOverMainWindow_data() {
        QTest::addColumn<QPoint>("mainPosition");
        QTest::addColumn<bool>("clampedToDesktop");
        QTest::newRow("on the desktop") << QPoint(100, 80) << false;
        QTest::newRow("main window beyond the top left") << QPoint(-700, -600) << true;
    }

    void firstShowingCentredOverMainWindow() {
        QFETCH(QPoint, mainPosition);
        QFETCH(bool, clampedToDesktop);
        mainForm_->move(mainPosition);
        const QRect main = mainForm_->frameGeometry();
        // The origin includes the window frame but the sizes do not. A form 795 px wide puts the
        // dialog (795 - 298) / 2 = 248 px in from the frame's left edge.
        QPoint expected(main.left() + (mainForm_->width() - 298) / 2,
                        main.top() + (mainForm_->height() - 160) / 2);
        // In that row both centred coordinates are negative, for example -700 + 248 = -452 across,
        // so the dialog is expected exactly in the desktop's top left corner.
        if (clampedToDesktop)
            expected = mainForm_->screen()->availableVirtualGeometry().topLeft();

        QPoint shownAt;
        bool modal = false;
        ModalAnswerer answer([&](QDialog& dialog) {
            shownAt = dialog.pos();
            // Modality has to be read inside the callback, because a closed dialog is no longer
            // the active modal widget.
            modal = dialog.windowModality() == Qt::ApplicationModal &&
                    QApplication::activeModalWidget() == aboutBox_;
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        Control<QAction>("About1")->trigger();
        // Comparing pointers proves that the dialog answered is the one registered in init(), not
        // some other box.
        QCOMPARE(answer.Seen(), static_cast<const QDialog*>(aboutBox_));
        QVERIFY(modal);
        QCOMPARE(shownAt, expected);
        QCOMPARE(aboutBox_->result(), int(QDialog::Accepted));
    }

    // While the dialog is open the main window takes no input.
    void mainWindowBlockedWhileOpen() {
        auto* age = Control<QLineEdit>("Edit_Age");
        // Through the window system, as a real click arrives; a click sent straight to the widget
        // would skip the modality check.
        const auto clickClear = [this] {
            const QWidget* clear = Control<QWidget>("Button_Clear");
            // The click goes to the window, so the button's centre is first converted to the
            // form's coordinates.
            QTest::mouseClick(mainForm_->windowHandle(), Qt::LeftButton, {},
                              clear->mapTo(mainForm_.get(), clear->rect().center()));
        };
        // Clear empties this box, so a click that got through would be visible as a lost 60.
        age->setText(u"60"_s);
        ModalAnswerer answer([&](QDialog&) { clickClear(); });
        Control<QAction>("About1")->trigger();
        QVERIFY(answer.Seen() != nullptr);
        QCOMPARE(age->text(), u"60"_s);
        // The same click with the dialog closed does reach the button.
        clickClear();
        QCOMPARE(age->text(), QString());
    }

    // A plain QDialog rejects itself on Escape, so this guards behaviour that differs from the
    // toolkit's default. The Accepted result at the end shows that the button did the closing.
    void escapeDoesNothingOkButtonCloses() {
        bool openAfterEscape = false;
        ModalAnswerer answer([&](QDialog& dialog) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            openAfterEscape = dialog.isVisible();
            QTest::keyClick(::Control<QPushButton>(dialog, "OKButton"), Qt::Key_Space);
        });
        Control<QAction>("About1")->trigger();
        QVERIFY(openAfterEscape);
        QVERIFY(aboutBox_->isHidden());
        QCOMPARE(aboutBox_->result(), int(QDialog::Accepted));
    }

    void closeBoxCloses() {
        // A failing QVERIFY in here leaves just the lambda; the checks after the trigger still
        // run.
        ModalAnswerer answer([](QDialog& dialog) { QVERIFY(dialog.close()); });
        Control<QAction>("About1")->trigger();
        QVERIFY(answer.Seen() != nullptr);
        QVERIFY(aboutBox_->isHidden());
        QCOMPARE(aboutBox_->result(), int(QDialog::Rejected));
    }

    void laterShowingWhereLastLeft() {
        ModalAnswerer first([](QDialog& dialog) {
            // This spot differs from the centred one: with the form at x = 100, centring would
            // give about 348, so 200 can come only from the remembered position.
            dialog.move(200, 150);
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        Control<QAction>("About1")->trigger();
        QPoint shownAt;
        ModalAnswerer second([&](QDialog& dialog) {
            shownAt = dialog.pos();
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        Control<QAction>("About1")->trigger();
        QCOMPARE(shownAt, QPoint(200, 150));
    }

private:
    // A control of the main window.
    template <typename T>
    T* Control(const char* name, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
        // The member hides the global template of the same name, hence the "::". The default
        // arguments are evaluated at the call, so file and line are those of the calling test.
        return ::Control<T>(*mainForm_, name, file, line);
    }

    std::unique_ptr<tovalix::TMainForm> mainForm_;
    tovalix::TAboutBox* aboutBox_ = nullptr;  // owned by the main window, as in the program
};

// The moc output is included below because the Q_OBJECT class is defined in this source file;
// without it the class has no meta-object and linking fails.
TOVALIX_WINDOW_TEST_MAIN(AboutBoxTest)
#include "AboutBoxTest.moc"
