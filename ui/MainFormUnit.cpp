// The main window's handlers: the two actions, the Enter chain, select-on-focus and the menu.
#include "MainFormUnit.h"

#include "About.h"
#include "Actions.h"
#include "DesignFonts.h"
#include "NumberText.h"
#include "WidgetAssessmentView.h"
#include "ui_MainFormUnitBuild.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMenuBar>
#include <QPalette>

#include <utility>

namespace tovalix {

namespace {

constexpr int kClientWidth = 795;
constexpr int kClientHeight = 680;

// The keys that type a carriage return: Enter on the main block or the keypad, alone or with Shift.
bool IsEnterCharacter(const QKeyEvent& key) {
    const Qt::KeyboardModifiers others =
        key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) && others == 0;
}

// The chain is the design's: each box names the next in its dynamic property enterNext, which
// the Windows window and the web page read from the same file.
bool MoveFocusOnEnter(const QKeyEvent& key, const QWidget& from) {
    if (!IsEnterCharacter(key))
        return false;  // every other key: no look-up of the chain
    const QString next = from.property("enterNext").toString();
    QWidget* target = next.isEmpty() ? nullptr : from.window()->findChild<QWidget*>(next);
    if (target == nullptr)
        return false;
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

// An edit box takes its whole text when the focus arrives from the keyboard or the program, but
// not from a mouse click (which places the caret), nor when a window, menu or popup gives it back.
bool SelectsAllOnFocus(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
}

}  // namespace

TMainForm::TMainForm(ErrorReporter reportError, QWidget* parent)
    : QMainWindow(parent), ui_(std::make_unique<Ui::TMainForm>()),
      reportError_(std::move(reportError)) {
    MapDesignFonts();
    {
        const DesignFontsAsBuilt designFonts;
        ui_->setupUi(this);
    }
    resize(kClientWidth, kClientHeight + menuBar()->heightForWidth(kClientWidth));

    view_ = std::make_unique<WidgetAssessmentView>(*ui_->ClientArea, *ui_->ComboBox_Sex);
    PaintResultBoxesInInfoColour();
    ReadDecimalSeparator();

    keyPressRoutes_ = {{
        {ui_->Edit_Age, &TMainForm::Edit_AgeKeyPress},
        {ui_->ComboBox_Sex, &TMainForm::ComboBox_SexKeyPress},
        {ui_->Edit_Height, &TMainForm::Edit_HeightKeyPress},
        {ui_->Edit_Weight, &TMainForm::Edit_WeightKeyPress},
        {ui_->Edit_Cr, &TMainForm::Edit_CrKeyPress},
        {ui_->Edit_CysC, &TMainForm::Edit_CysCKeyPress},
    }};
    // Key presses reach the Enter chain, focus arrivals the select-on-focus rule and new context
    // menus their box's font through here.
    ui_->ComboBox_Sex->installEventFilter(this);
    for (QLineEdit* edit : ui_->ClientArea->findChildren<QLineEdit*>())
        edit->installEventFilter(this);

    connect(ui_->Button_Hantei, &QPushButton::clicked, this, &TMainForm::Button_HanteiClick);
    connect(ui_->Button_Clear, &QPushButton::clicked, this, &TMainForm::Button_ClearClick);
    connect(ui_->Exit1, &QAction::triggered, this, &TMainForm::Exit1Click);
    connect(ui_->About1, &QAction::triggered, this, &TMainForm::About1Click);

    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate() { ui_->Edit_Age->setFocus(Qt::OtherFocusReason); }

void TMainForm::Button_HanteiClick() {
    try {
        Calculate(assessment_, *view_, decimalSeparator_);
    } catch (const std::exception& error) {
        // Only arithmetic faults are expected here; none may unwind through the event dispatch.
        reportError_(error);
    }
}

void TMainForm::Button_ClearClick() { Clear(assessment_, *view_); }

void TMainForm::Exit1Click() { close(); }

void TMainForm::About1Click() {
    // The program attaches the dialog it makes at start-up (app/main.cpp); a window without one
    // makes its own when first asked, which belongs to this window from then on.
    if (aboutBox_ == nullptr)
        aboutBox_ = new TAboutBox(this);
    aboutBox_->exec();
    // Back to this window, as on window systems that do not hand the keyboard back themselves.
    activateWindow();
}

// The chain ends on the Calculate button, where the next Enter presses it: both buttons are
// autoDefault in the design, which outside a dialog is what makes a push button take Enter.
bool TMainForm::Edit_AgeKeyPress(const QKeyEvent& key) {
    return MoveFocusOnEnter(key, *ui_->Edit_Age);
}

bool TMainForm::ComboBox_SexKeyPress(const QKeyEvent& key) {
    return MoveFocusOnEnter(key, *ui_->ComboBox_Sex);
}

bool TMainForm::Edit_HeightKeyPress(const QKeyEvent& key) {
    return MoveFocusOnEnter(key, *ui_->Edit_Height);
}

bool TMainForm::Edit_WeightKeyPress(const QKeyEvent& key) {
    return MoveFocusOnEnter(key, *ui_->Edit_Weight);
}

bool TMainForm::Edit_CrKeyPress(const QKeyEvent& key) {
    return MoveFocusOnEnter(key, *ui_->Edit_Cr);
}

bool TMainForm::Edit_CysCKeyPress(const QKeyEvent& key) {
    return MoveFocusOnEnter(key, *ui_->Edit_CysC);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    PassFontToPopups(*watched, *event);
    if (event->type() == QEvent::KeyPress) {
        for (const KeyPressRoute& route : keyPressRoutes_) {
            if (watched == route.control)
                return (this->*route.handler)(static_cast<const QKeyEvent&>(*event));
        }
    } else if (event->type() == QEvent::FocusIn) {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (edit != nullptr && SelectsAllOnFocus(static_cast<QFocusEvent*>(event)->reason()))
            edit->selectAll();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LocaleChange)
        ReadDecimalSeparator();
    else if (event->type() == QEvent::PaletteChange && view_ != nullptr)
        PaintResultBoxesInInfoColour();
    QMainWindow::changeEvent(event);
}

void TMainForm::ReadDecimalSeparator() {
    decimalSeparator_ = DecimalSeparatorFromSetting(QLocale::system().decimalPoint().toStdString());
}

void TMainForm::PaintResultBoxesInInfoColour() {
    for (const EditBox box : kResultBoxes) {
        QLineEdit& edit = view_->Box(box);
        QPalette palette = edit.palette();
        palette.setColor(QPalette::Base, palette.color(QPalette::ToolTipBase));
        edit.setPalette(palette);
    }
}

}  // namespace tovalix
