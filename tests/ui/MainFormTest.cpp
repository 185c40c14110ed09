// The main window as a user meets it: its design, keyboard navigation, the two actions and faults.
#include "MainFormUnit.h"
#include "WindowTestSupport.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Checks the main window from its fixed layout up to complete calculations, entered by keyboard
// and by mouse. Each test gets a new form that is shown and active, because the key helpers send
// to whichever widget holds the focus. The expected numbers come from one worked example, with a
// result list for each sex, and are compared with the result boxes read in a fixed order. Where a
// message box may appear, a ModalAnswerer is set up before the button press that could open it.
const QStringList kMaleResults = WorkedExampleResults(1);
// Both lists are built during static initialisation, before main() runs, so building them must not
// rely on an application object. The argument is the index in the sex combo box: 1 is male, 2 is
// female.
const QStringList kFemaleResults = WorkedExampleResults(2);

// Gives the visible text for the control classes in the layout table. A plain QFrame falls through
// to a null string, which compares equal to the empty text in its row, and a combo box at index -1
// also gives an empty one.
QString TextOf(const QWidget& control) {
    if (auto* label = qobject_cast<const QLabel*>(&control)) return label->text();
    if (auto* button = qobject_cast<const QAbstractButton*>(&control)) return button->text();
    if (auto* edit = qobject_cast<const QLineEdit*>(&control)) return edit->text();
    if (auto* combo = qobject_cast<const QComboBox*>(&control)) return combo->currentText();
    return {};
}

// The placeholder makes a failed comparison say that nothing had the focus.
QString FocusName() {
    const QWidget* focus = QApplication::focusWidget();
    return focus != nullptr ? focus->objectName() : u"(none)"_s;
}

// The focus widget is looked up again for every press, so a run of presses follows the focus from
// control to control.
void Press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
}

void Type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

}  // namespace

class MainFormTest final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SilenceOffscreenSizeHintWarnings(); }

    // Until the window is active, QApplication::focusWidget() can be null and Press() and Type()
    // would have no target.
    void init() {
        form_ = std::make_unique<tovalix::TMainForm>(ReportThroughApplication);
        form_->show();
        QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    }

    void cleanup() { form_.reset(); }

    // Each row is named after the object it describes, and controls() finds the control by that
    // name. The texts are those of a form just shown, so input and result boxes are empty.
    void controls_data() {
        QTest::addColumn<QByteArray>("className");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<QString>("accessibleName");
        const auto Row = [](const char* name, const char* className, QRect geometry,
                            const QString& text, int pixelSize, const QString& accessibleName) {
            // The explicit QByteArray is needed because QTest stores a streamed const char* as a
            // QString, which would not match the className column.
            QTest::newRow(name) << QByteArray(className) << geometry << text << pixelSize
                                << accessibleName;
        };
    // Label widths at pixel size 13 follow 14 px per full-width and 7 px per half-width character.
    // This one has 11 and 3, so 154 + 21 = 175 px, and controls() tolerates no more than that.
    Row("Label5", "QLabel", {17, 13, 175, 13}, u"＜推定式によるGFRの計算＞"_s, 13, QString());
    Row("Edit_Age", "QLineEdit", {83, 38, 75, 21}, QString(), 13, u"年齢"_s);
    Row("Button_Clear", "QPushButton", {407, 38, 75, 25}, u"クリア"_s, 13, QString());
    Row("Label2", "QLabel", {47, 42, 28, 13}, u"年齢"_s, 13, QString());
    Row("Label13", "QLabel", {165, 42, 14, 13}, u"歳"_s, 13, QString());
    Row("Label26", "QLabel", {208, 42, 119, 13}, u"（1,2,3,4で必須）"_s, 13, QString());
    Row("ComboBox_Sex", "QComboBox", {83, 62, 75, 21}, QString(), 13, u"性別"_s);
    Row("Label4", "QLabel", {47, 66, 28, 13}, u"性別"_s, 13, QString());
    Row("Label30", "QLabel", {208, 66, 119, 13}, u"（1,2,3,4で必須）"_s, 13, QString());
    Row("Edit_Height", "QLineEdit", {83, 86, 75, 21}, QString(), 13, u"身長"_s);
    Row("Label32", "QLabel", {47, 90, 28, 13}, u"身長"_s, 13, QString());
    Row("Label31", "QLabel", {165, 90, 14, 13}, u"cm"_s, 13, QString());
    Row("Label33", "QLabel", {208, 90, 133, 13}, u"（2,3でオプション）"_s, 13, QString());
    Row("Edit_Weight", "QLineEdit", {83, 110, 75, 21}, QString(), 13, u"体重"_s);
    Row("Label1", "QLabel", {47, 114, 28, 13}, u"体重"_s, 13, QString());
    Row("Label14", "QLabel", {165, 114, 14, 13}, u"kg"_s, 13, QString());
    Row("Label28", "QLabel", {208, 114, 196, 13}, u"（1で必須、2,3でオプション）"_s, 13, QString());
    Row("Edit_Cr", "QLineEdit", {83, 134, 75, 21}, QString(), 13, u"Cr"_s);
    Row("Label3", "QLabel", {61, 138, 14, 13}, u"Cr"_s, 13, QString());
    Row("Label15", "QLabel", {165, 138, 35, 13}, u"mg/dl"_s, 13, QString());
    Row("Label29", "QLabel", {208, 138, 105, 13}, u"（1,2,3で必須）"_s, 13, QString());
    Row("Button_Hantei", "QPushButton", {407, 141, 130, 38}, u"計算・判定実行"_s, 13, QString());
    Row("Edit_CysC", "QLineEdit", {83, 158, 75, 21}, QString(), 13, u"Cys-C"_s);
    Row("Label25", "QLabel", {40, 162, 35, 13}, u"Cys-C"_s, 13, QString());
    Row("Label24", "QLabel", {165, 162, 28, 13}, u"mg/l"_s, 13, QString());
    Row("Label27", "QLabel", {208, 162, 77, 13}, u"（4で必須）"_s, 13, QString());
    // A bar 3 px high between the inputs, which end at y = 179, and the results, which start at y
    // = 213.
    Row("Panel1", "QFrame", {10, 192, 762, 3}, QString(), 13, QString());
    Row("Label6", "QLabel", {17, 213, 497, 13}, u"1. 推定式（Cockcroft-Gault式）：eGFR（Cr：血清クレアチニン値（mg/dl））"_s, 13, QString());
    // The captions eGFR, BSA and 病期 recur from formula to formula, so the accessible names of the
    // result boxes carry the formula's number to tell them apart.
    Row("Edit_eGFR1", "QLineEdit", {130, 237, 75, 21}, QString(), 13, u"1. eGFR"_s);
    Row("Label8", "QLabel", {94, 241, 28, 13}, u"eGFR"_s, 13, QString());
    Row("Label58", "QLabel", {212, 241, 35, 13}, u"ml/分"_s, 13, QString());
    // At pixel size 12 the steps are 12 and 6 px, with × counting as full-width: 9 × 12 + 25 × 6 =
    // 258.
    Row("Label7", "QLabel", {323, 241, 258, 12}, u"男性：(140 - 年齢) × 体重(kg) / (72 × Cr)"_s, 12, QString());
    Row("Label11", "QLabel", {323, 259, 306, 12}, u"女性：(140 - 年齢) × 体重(kg) / (72 × Cr) × 0.85"_s, 12, QString());
    Row("Edit_Byouki1", "QLineEdit", {130, 276, 75, 21}, QString(), 13, u"1. 病期"_s);
    Row("Label12", "QLabel", {94, 280, 28, 13}, u"病期"_s, 13, QString());
    Row("Label48", "QLabel", {323, 280, 441, 13}, u"1期：90 > | 2期：60～89 | 3期：30～59 | 4期：15～29 | 5期：< 15"_s, 13, QString());
    Row("Label9", "QLabel", {17, 312, 224, 13}, u"2. IDMS-MDRD式（日本人用改訂式）"_s, 13, QString());
    Row("Edit_BSA2", "QLineEdit", {130, 334, 75, 21}, QString(), 13, u"2. BSA"_s);
    Row("Label39", "QLabel", {212, 336, 12, 12}, u"m²"_s, 12, QString());
    Row("Label34", "QLabel", {101, 337, 21, 13}, u"BSA"_s, 13, QString());
    Row("Label38", "QLabel", {323, 339, 258, 12}, u"体重(kg)^0.425 ×身長(cm)^0.725 × 0.007184"_s, 12, QString());
    Row("Edit_eGFR2", "QLineEdit", {130, 359, 75, 21}, QString(), 13, u"2. eGFR"_s);
    Row("Label18", "QLabel", {94, 362, 28, 13}, u"eGFR"_s, 13, QString());
    Row("Label19", "QLabel", {212, 362, 84, 13}, u"ml/分/1.73m²"_s, 13, QString());
    Row("Label36", "QLabel", {323, 362, 276, 12}, u"男性：0.741 × 175 × Cr^-1.154 × 年齢^-0.203"_s, 12, QString());
    Row("Label37", "QLabel", {323, 378, 330, 12}, u"女性：0.741 × 175 × Cr^-1.154 × 年齢^-0.203 × 0.742"_s, 12, QString());
    Row("Label10", "QLabel", {94, 393, 28, 13}, u"eGFR"_s, 13, QString());
    Row("Edit_eGFRNet2", "QLineEdit", {130, 396, 75, 21}, QString(), 13, u"2. eGFR（補正なし）"_s);
    Row("Label56", "QLabel", {212, 400, 35, 13}, u"ml/分"_s, 13, QString());
    Row("Label53", "QLabel", {323, 400, 120, 12}, u"eGFR × (BSA / 1.73)"_s, 12, QString());
    Row("Label52", "QLabel", {38, 408, 84, 13}, u"（補正なし）"_s, 13, QString());
    Row("Edit_Byouki2", "QLineEdit", {130, 429, 75, 21}, QString(), 13, u"2. 病期"_s);
    Row("Label46", "QLabel", {94, 433, 28, 13}, u"病期"_s, 13, QString());
    Row("Label49", "QLabel", {323, 433, 441, 13}, u"1期：90 > | 2期：60～89 | 3期：30～59 | 4期：15～29 | 5期：< 15"_s, 13, QString());
    Row("Label16", "QLabel", {17, 464, 140, 13}, u"3. 日本人用GFR推算式"_s, 13, QString());
    Row("Edit_BSA3", "QLineEdit", {130, 486, 75, 21}, QString(), 13, u"3. BSA"_s);
    Row("Label41", "QLabel", {323, 486, 258, 12}, u"体重(kg)^0.425 ×身長(cm)^0.725 × 0.007184"_s, 12, QString());
    Row("Label35", "QLabel", {101, 489, 21, 13}, u"BSA"_s, 13, QString());
    Row("Label40", "QLabel", {212, 490, 12, 12}, u"m²"_s, 12, QString());
    Row("Edit_eGFR3", "QLineEdit", {130, 511, 75, 21}, QString(), 13, u"3. eGFR"_s);
    Row("Label42", "QLabel", {323, 511, 222, 12}, u"男性：194 × Cr^-1.094 × 年齢^-0.287"_s, 12, QString());
    Row("Label20", "QLabel", {94, 514, 28, 13}, u"eGFR"_s, 13, QString());
    Row("Label21", "QLabel", {212, 514, 84, 13}, u"ml/分/1.73m²"_s, 13, QString());
    Row("Label43", "QLabel", {323, 527, 276, 12}, u"女性：194 × Cr^-1.094 × 年齢^-0.287 × 0.739"_s, 12, QString());
    Row("Label51", "QLabel", {94, 539, 28, 13}, u"eGFR"_s, 13, QString());
    Row("Edit_eGFRNet3", "QLineEdit", {130, 542, 75, 21}, QString(), 13, u"3. eGFR（補正なし）"_s);
    Row("Label57", "QLabel", {212, 546, 35, 13}, u"ml/分"_s, 13, QString());
    Row("Label55", "QLabel", {323, 546, 120, 12}, u"eGFR × (BSA / 1.73)"_s, 12, QString());
    Row("Label54", "QLabel", {38, 554, 84, 13}, u"（補正なし）"_s, 13, QString());
    Row("Edit_Byouki3", "QLineEdit", {130, 574, 75, 21}, QString(), 13, u"3. 病期"_s);
    Row("Label47", "QLabel", {94, 578, 28, 13}, u"病期"_s, 13, QString());
    Row("Label50", "QLabel", {323, 578, 441, 13}, u"1期：90 > | 2期：60～89 | 3期：30～59 | 4期：15～29 | 5期：< 15"_s, 13, QString());
    Row("Label17", "QLabel", {17, 609, 483, 13}, u"4. シスタチンC（Cys-C）を用いたGFR推定式（日医雑誌 2013;102(10):878）"_s, 13, QString());
    Row("Edit_eGFR4", "QLineEdit", {130, 629, 75, 21}, QString(), 13, u"4. eGFRcys"_s);
    Row("Label22", "QLabel", {73, 633, 49, 13}, u"eGFRcys"_s, 13, QString());
    Row("Label23", "QLabel", {212, 633, 84, 13}, u"ml/分/1.73m²"_s, 13, QString());
    Row("Label44", "QLabel", {323, 633, 270, 12}, u"男性：(104 × Cys-C^-1.019 × 0.996^年齢) - 8"_s, 12, QString());
    Row("Label45", "QLabel", {323, 650, 324, 12}, u"女性：(104 × Cys-C^-1.019 × 0.996^年齢 × 0.929) - 8"_s, 12, QString());
    }

    void controls() {
        QFETCH(QByteArray, className);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        QFETCH(QString, accessibleName);
        const auto* control = Control<QWidget>(QTest::currentDataTag());
        // Comparing names is stricter than a cast: a subclass with its own meta-object would fail
        // here.
        QCOMPARE(QByteArray(control->metaObject()->className()), className);
        // Geometry is relative to the parent, so the designed positions hold only for direct
        // children of the central widget, below the menu bar.
        QCOMPARE(control->parentWidget(), form_->centralWidget());
        QCOMPARE(control->geometry(), geometry);
        QCOMPARE(TextOf(*control), text);
        QCOMPARE(control->font().family(), u"ＭＳ ゴシック"_s);
        QCOMPARE(control->font().pixelSize(), pixelSize);
        QCOMPARE(control->accessibleName(), accessibleName);
        // With the face mapped to an equivalent, every label's text still fits its designed box.
        if (qobject_cast<const QLabel*>(control) != nullptr) {
            const QFontMetrics metrics(control->font());
            QVERIFY2(metrics.horizontalAdvance(text) <= geometry.width(),
                     qPrintable(u"%1 px wide"_s.arg(metrics.horizontalAdvance(text))));
        }
    }

    void window() {
        QCOMPARE(form_->windowTitle(), u"Tovalix - 推定式によるGFRの計算"_s);
        // The central widget is measured rather than the window, whose height also includes the
        // menu bar.
        QCOMPARE(form_->centralWidget()->size(), QSize(795, 680));
        // The icon in every size a launcher or a high-density screen may ask for.
        const QList<QSize> sizes = form_->windowIcon().availableSizes();
        for (const int side : {16, 22, 24, 32, 48, 64, 128, 256})
            QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(u"no %1 px icon"_s.arg(side)));

        const auto* panel = Control<QFrame>("Panel1");
        QCOMPARE(panel->frameShape(), QFrame::Panel);
        QCOMPARE(panel->frameShadow(), QFrame::Raised);
        // As a mere line the panel must not become a stop in the Tab chain.
        QCOMPARE(panel->focusPolicy(), Qt::NoFocus);

        const auto* sex = Control<QComboBox>("ComboBox_Sex");
        QVERIFY(!sex->isEditable());
        // The first item is blank, so a blank choice (index 0) and no choice at all (index -1)
        // look alike but are different states; startState() and clearEmptiesEverything() each
        // expect one of them.
        QCOMPARE(sex->count(), 3);
        QCOMPARE(sex->itemText(0), QString());
        QCOMPARE(sex->itemText(1), u"男性"_s);
        QCOMPARE(sex->itemText(2), u"女性"_s);

        for (const char* name : kResultBoxes) {
            const auto* box = Control<QLineEdit>(name);
            QVERIFY(box->isReadOnly());
            // The colour is taken from each box's own palette, so the check holds under whatever
            // colours the desktop theme supplies.
            QCOMPARE(box->palette().color(QPalette::Base), box->palette().color(QPalette::ToolTipBase));
        }
        QVERIFY(!Control<QLineEdit>("Edit_Age")->isReadOnly());
        // No length limit; the toolkit's default would cut at 32767 characters.
        const QString longText(40000, u'9');
        Control<QLineEdit>("Edit_Weight")->setText(longText);
        QCOMPARE(Control<QLineEdit>("Edit_Weight")->text(), longText);
    }

    // Two menus with one item each; mnemonics, no shortcuts.
    void menus_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("menuText");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("itemText");
        // The row name is the menu's object name and the position its place in the menu bar. In
        // the texts, "&" marks the mnemonic letter.
        QTest::newRow("File1") << 0 << u"ファイル(&F)"_s << u"Exit1"_s << u"終了(&X)"_s;
        QTest::newRow("Help1") << 1 << u"ヘルプ(&H)"_s << u"About1"_s << u"バージョン情報(&A)..."_s;
    }

    void menus() {
        QFETCH(int, position);
        QFETCH(QString, menuText);
        QFETCH(QString, item);
        QFETCH(QString, itemText);
        const QList<QAction*> bar = form_->menuBar()->actions();
        QCOMPARE(bar.size(), 2);
        QCOMPARE(bar[position]->menu(), Control<QMenu>(QTest::currentDataTag()));
        QCOMPARE(bar[position]->text(), menuText);
        auto* action = Control<QAction>(qPrintable(item));
        // Comparing whole lists proves both that the item is there and that nothing else is in the
        // menu.
        QCOMPARE(bar[position]->menu()->actions(), QList<QAction*>{action});
        QCOMPARE(action->text(), itemText);
        QVERIFY(action->shortcuts().isEmpty());
    }

    void startState() {
        QCOMPARE(FocusName(), u"Edit_Age"_s);
        QCOMPARE(Control<QComboBox>("ComboBox_Sex")->currentIndex(), -1);
        // The combo box is not editable and so has no inner line edit; the search finds the form's
        // own input and result boxes.
        for (QLineEdit* box : form_->findChildren<QLineEdit*>())
            QCOMPARE(box->text(), QString());
    }

    void exitClosesTheWindow() {
        Control<QAction>("Exit1")->trigger();
        QVERIFY(!form_->isVisible());
    }

    // The walk starts at Edit_Age, which has the focus at the start, so the list begins with the
    // control after it and ends with Edit_Age again, proving that the chain wraps. Read-only
    // result boxes are stops too, which lets the keyboard reach them for copying.
    void tabOrder() {
        const QStringList order = {
            u"ComboBox_Sex"_s, u"Edit_Height"_s,  u"Edit_Weight"_s,   u"Edit_Cr"_s,
            u"Edit_CysC"_s,    u"Button_Hantei"_s, u"Button_Clear"_s, u"Edit_eGFR1"_s,
            u"Edit_Byouki1"_s, u"Edit_BSA2"_s,    u"Edit_eGFR2"_s,    u"Edit_eGFRNet2"_s,
            u"Edit_Byouki2"_s, u"Edit_BSA3"_s,    u"Edit_eGFR3"_s,    u"Edit_eGFRNet3"_s,
            u"Edit_Byouki3"_s, u"Edit_eGFR4"_s,   u"Edit_Age"_s};
        QStringList visited;
        for (qsizetype i = 0; i < order.size(); ++i) {
            Press(Qt::Key_Tab);
            visited << FocusName();
        }
        QCOMPARE(visited, order);
        // One step back from Edit_Age must wrap the other way, to the last result box.
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(FocusName(), u"Edit_eGFR4"_s);
    }

    // A whole assessment typed with the Enter key alone, then a second one over the first.
    void enterChain() {
        const QStringList worked = WorkedExampleInputs();  // age, height, weight, Cr, Cys-C
        Type(worked[0]);
        Press(Qt::Key_Return);
        QCOMPARE(FocusName(), u"ComboBox_Sex"_s);
        QCOMPARE(Control<QLineEdit>("Edit_Age")->text(), worked[0]);
        // From index -1 the first press selects the blank item and the second selects 男性 at index
        // 1.
        Press(Qt::Key_Down);
        Press(Qt::Key_Down);
        QCOMPARE(Control<QComboBox>("ComboBox_Sex")->currentIndex(), 1);
        Press(Qt::Key_Return);
        // Age is already typed, which leaves height, weight, Cr and Cys-C. next[i] is where the
        // focus must be after input i: Enter in the height box leads to Edit_Weight, and after
        // Cys-C to the calculate button.
        const QStringList inputs = worked.mid(1);
        const QStringList next = {u"Edit_Weight"_s, u"Edit_Cr"_s, u"Edit_CysC"_s, u"Button_Hantei"_s};
        for (qsizetype i = 0; i < inputs.size(); ++i) {
            Type(inputs[i]);
            Press(Qt::Key_Return);
            QCOMPARE(FocusName(), next[i]);
        }
        // Moving along the chain must not calculate; results appear only once Enter is pressed on
        // the button itself.
        QCOMPARE(ResultTexts(), QStringList(kResultBoxes.size(), QString()));

        Press(Qt::Key_Return);
        QCOMPARE(ResultTexts(), kMaleResults);
        QCOMPARE(FocusName(), u"Edit_Age"_s);
        QCOMPARE(Control<QLineEdit>("Edit_Age")->selectedText(), worked[0]);

        // Each box along the chain offers its whole text, so typing replaces it; keypad Enter
        // and Shift+Enter move on as well.
        Type(u"70"_s);
        QCOMPARE(Control<QLineEdit>("Edit_Age")->text(), u"70"_s);
        Press(Qt::Key_Enter, Qt::KeypadModifier);
        // The combo box still holds 男性 from the first round, so one press moves it to 女性.
        Press(Qt::Key_Down);
        Press(Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(FocusName(), u"Edit_Height"_s);
        QCOMPARE(Control<QLineEdit>("Edit_Height")->selectedText(), worked[1]);
        // Five presses: height, weight, Cr and Cys-C are passed with their old values, and the
        // fifth presses the button, which sends the focus back to age.
        for (int i = 0; i < 5; ++i)
            Press(Qt::Key_Return);
        QCOMPARE(FocusName(), u"Edit_Age"_s);
        // The formula for women applies: (140 - 70) × weight / (72 × Cr) × 0.85.
        QCOMPARE(Control<QLineEdit>("Edit_eGFR1")->text(), u"59.7"_s);
        // 59.7 lies between the printed ranges 30～59 and 60～89; anything below 60 must count as
        // stage 3, so the stage can't be found by rounding to 60 first.
        QCOMPARE(Control<QLineEdit>("Edit_Byouki1")->text(), u"3期"_s);
    }

    void focusSelectsWholeTextExceptByMouse() {
        auto* height = Control<QLineEdit>("Edit_Height");
        height->setText(u"170"_s);
        // The point is inside the 75 by 21 px box, near its left edge. A click places the cursor,
        // and selecting the whole text would undo that.
        QTest::mouseClick(height, Qt::LeftButton, {}, {5, 10});
        QCOMPARE(FocusName(), u"Edit_Height"_s);
        QCOMPARE(height->selectedText(), QString());
        // The letter is accepted as typed, so the box does not filter its input.
        Type(u"x"_s);
        QVERIFY(height->text().contains(u'x'));
        // Leaving and coming back by keyboard gives the focus a reason other than the mouse, and
        // now the whole text must be selected.
        Press(Qt::Key_Tab);
        Press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(height->selectedText(), height->text());
    }

    void workedExample_data() {
        QTest::addColumn<int>("sex");
        QTest::addColumn<QStringList>("results");
        QTest::newRow("male") << 1 << kMaleResults;
        QTest::newRow("female") << 2 << kFemaleResults;
    }

    // Takes the mouse route to the numbers that enterChain() reaches by keyboard; the focus must
    // return to the selected age in both cases.
    void workedExample() {
        QFETCH(int, sex);
        QFETCH(QStringList, results);
        EnterWorkedExample(sex);
        QTest::mouseClick(Control<QPushButton>("Button_Hantei"), Qt::LeftButton);
        QCOMPARE(ResultTexts(), results);
        QCOMPARE(FocusName(), u"Edit_Age"_s);
        QCOMPARE(Control<QLineEdit>("Edit_Age")->selectedText(), WorkedExampleInputs()[0]);
    }

    // Numbers are typed and shown with the locale's decimal separator (run also under a comma locale).
    void decimalSeparatorOfTheLocale() {
        const QString separator = QLocale::system().decimalPoint();
        qInfo("decimal separator: %s", qPrintable(separator));
        EnterWorkedExample(1);
        // Cr and Cys-C are overwritten with text built from the locale's separator, so the test
        // reads 0.9 or 0,9 as the system would write it. The expected results are put together in
        // the same way.
        Control<QLineEdit>("Edit_Cr")->setText(u"0"_s + separator + u"9"_s);
        Control<QLineEdit>("Edit_CysC")->setText(u"0"_s + separator + u"8"_s);
        Control<QPushButton>("Button_Hantei")->click();
        QCOMPARE(Control<QLineEdit>("Edit_eGFR1")->text(), u"80"_s + separator + u"2"_s);
        QCOMPARE(Control<QLineEdit>("Edit_BSA2")->text(), u"1"_s + separator + u"75"_s);
    }

    void clearEmptiesEverything() {
        EnterWorkedExample(1);
        QTest::mouseClick(Control<QPushButton>("Button_Hantei"), Qt::LeftButton);
        QTest::mouseClick(Control<QPushButton>("Button_Clear"), Qt::LeftButton);
        for (QLineEdit* box : form_->findChildren<QLineEdit*>())
            QVERIFY2(box->text().isEmpty(), qPrintable(box->objectName()));
        // Clearing selects the blank item, unlike a new form, where nothing is selected.
        QCOMPARE(Control<QComboBox>("ComboBox_Sex")->currentIndex(), 0);
        QCOMPARE(FocusName(), u"Edit_Age"_s);

        // Nothing typed: nothing to show and nothing to complain about.
        ModalAnswerer noBox([](QDialog&) {});
        QTest::mouseClick(Control<QPushButton>("Button_Hantei"), Qt::LeftButton);
        QCOMPARE(noBox.Seen(), nullptr);
        QCOMPARE(ResultTexts(), QStringList(kResultBoxes.size(), QString()));
    }

    void resultBoxesAreReadOnlyButCopyable() {
        EnterWorkedExample(1);
        Control<QPushButton>("Button_Hantei")->click();
        Control<QLineEdit>("Edit_eGFR1")->setFocus(Qt::TabFocusReason);
        // Typing and Delete are both tried, since a box that blocked just one of them could still
        // lose its result.
        Type(u"9"_s);
        Press(Qt::Key_Delete);
        QCOMPARE(Control<QLineEdit>("Edit_eGFR1")->text(), kMaleResults[0]);
        // Emptied first, so that text left over from earlier can't make the copy look successful.
        QGuiApplication::clipboard()->clear();
        Press(Qt::Key_A, Qt::ControlModifier);
        Press(Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), kMaleResults[0]);
    }

    // A box's context menu is a window of its own, which inherits no font: it must still come in
    // the box's design font, as the design's font sheet gives it.
    void contextMenuInTheBoxFont_data() {
        QTest::addColumn<QString>("box");
        QTest::newRow("input (editing menu)") << u"Edit_Age"_s;
        QTest::newRow("result (read-only menu)") << u"Edit_eGFR1"_s;
    }

    void contextMenuInTheBoxFont() {
        QFETCH(QString, box);
        auto* edit = Control<QLineEdit>(qPrintable(box));
        QContextMenuEvent request(QContextMenuEvent::Keyboard, edit->rect().center(),
                                  edit->mapToGlobal(edit->rect().center()));
        // The event is handled before this call returns and the menu does not block, so it can be
        // picked up as the active popup right afterwards.
        QApplication::sendEvent(edit, &request);
        QWidget* menu = QApplication::activePopupWidget();
        QVERIFY(menu != nullptr);
        // The font is copied and the menu closed before the comparisons: a failing QCOMPARE
        // returns at once and would leave the popup open for later tests, and closing may delete
        // the menu.
        const QFont font = menu->font();
        menu->close();
        QCOMPARE(font.family(), u"ＭＳ ゴシック"_s);
        QCOMPARE(font.pixelSize(), 13);
    }

    // Creatinine 0 divides by zero: each press shows the same stop box and changes nothing,
    // and the next good press calculates correctly under the same floating-point setting.
    void arithmeticFaultIsReportedAndResultsStay() {
        EnterWorkedExample(1);
        auto* calculate = Control<QPushButton>("Button_Hantei");
        // A good calculation comes first, so the boxes hold results that a fault could wrongly
        // change.
        QTest::mouseClick(calculate, Qt::LeftButton);
        Control<QLineEdit>("Edit_Cr")->setText(u"0"_s);
        for (int press = 1; press <= 3; ++press) {
            // These are declared outside the callback because the box has gone when they are
            // compared. For the same reason only the number of buttons is used later, never the
            // pointers themselves.
            QString caption, text;
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            QList<QAbstractButton*> buttons;
            QWidget* owner = nullptr;
            ModalAnswerer answer([&](QDialog& dialog) {
                auto* shown = qobject_cast<QMessageBox*>(&dialog);
                QVERIFY(shown != nullptr);
                QMessageBox& box = *shown;
                caption = box.windowTitle();
                text = box.text();
                icon = box.icon();
                buttons = box.buttons();
                owner = box.parentWidget();
                // value(0) gives a null pointer for an empty list, so a box without buttons fails
                // the comparison instead of crashing.
                QCOMPARE(box.standardButton(buttons.value(0)), QMessageBox::Ok);
                QTest::keyClick(&box, Qt::Key_Return);
            });
            QTest::mouseClick(calculate, Qt::LeftButton);
            QVERIFY2(answer.Seen() != nullptr, qPrintable(u"press %1"_s.arg(press)));
            QCOMPARE(caption, Application().Title());
            QCOMPARE(text, u"0 による浮動小数点数除算."_s);
            QCOMPARE(icon, QMessageBox::Critical);
            QCOMPARE(buttons.size(), 1);
            QCOMPARE(owner, form_.get());
            QCOMPARE(ResultTexts(), kMaleResults);
            // The form must be active again before the focus can be read. After a fault it stays
            // on the calculate button, whereas a successful calculation moves it to age.
            QVERIFY(QTest::qWaitForWindowActive(form_.get()));
            QCOMPARE(FocusName(), u"Button_Hantei"_s);
        }
        Control<QLineEdit>("Edit_Cr")->setText(WorkedExampleInputs()[3]);
        // Switching to female makes the expected numbers differ from those still on display, so
        // results that were merely left standing can't pass.
        Control<QComboBox>("ComboBox_Sex")->setCurrentIndex(2);
        QTest::mouseClick(calculate, Qt::LeftButton);
        QCOMPARE(ResultTexts(), kFemaleResults);
    }

    // A renamed control fails the test that looks it up, and only that one: the binary goes on.
    void missingControlFailsItsTest() {
        // Must come before the lookup whose failure it expects. Continue lets the test go on, and
        // a lookup that passed would itself be reported as a failure.
        QEXPECT_FAIL("", "no control of that name, on purpose", Continue);
        auto* missing = Control<QLineEdit>("Edit_Renamed");
        // The failed lookup still yields a working, hidden line edit rather than null, so a test
        // that goes on using the control does not crash the program.
        missing->setText(u"60"_s);
        QCOMPARE(missing->text(), u"60"_s);
        QVERIFY(missing->isHidden());
    }

private:
    template <typename T>
    T* Control(const char* name, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
        // Without the "::" the call would find this member instead of the shared template. The
        // default arguments pass on the file and line of the calling test, so a missing control is
        // reported there.
        return ::Control<T>(*form_, name, file, line);
    }

    // This wrapper and the next bind the shared helpers to the current form; "::" is needed
    // because the members hide the global functions of the same name.
    void EnterWorkedExample(int sex) { ::EnterWorkedExample(*form_, sex); }
    QStringList ResultTexts() { return ::ResultTexts(*form_); }

    // Replaced for each test and data row, so a pointer to a control must not be kept from one
    // test to the next.
    std::unique_ptr<tovalix::TMainForm> form_;
};

TOVALIX_WINDOW_TEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
