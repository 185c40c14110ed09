// TMainForm: the main window; its buttons run the engine's Calculate and Clear actions.
#pragma once

#include "RenalAssessment.h"

#include <QMainWindow>

#include <array>
#include <exception>
#include <functional>
#include <memory>

class QKeyEvent;
class QWidget;

namespace Ui {
class TMainForm;
}

namespace tovalix {

class TAboutBox;
class WidgetAssessmentView;

// Shows an error that left an event handler; supplied by the application object.
using ErrorReporter = std::function<void(const std::exception&)>;

class TMainForm final : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainForm(ErrorReporter reportError, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The dialog Help > About shows; without one attached, the first showing makes its own.
    void SetAboutBox(TAboutBox& aboutBox) { aboutBox_ = &aboutBox; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate();
    void Button_HanteiClick();
    void Button_ClearClick();
    void Exit1Click();
    void About1Click();

    // The Enter chain through the inputs; each returns true when it used the key up.
    bool Edit_AgeKeyPress(const QKeyEvent& key);
    bool ComboBox_SexKeyPress(const QKeyEvent& key);
    bool Edit_HeightKeyPress(const QKeyEvent& key);
    bool Edit_WeightKeyPress(const QKeyEvent& key);
    bool Edit_CrKeyPress(const QKeyEvent& key);
    bool Edit_CysCKeyPress(const QKeyEvent& key);

    void ReadDecimalSeparator();
    void PaintResultBoxesInInfoColour();

    struct KeyPressRoute {
        QWidget* control;
        bool (TMainForm::*handler)(const QKeyEvent&);
    };

    std::unique_ptr<Ui::TMainForm> ui_;
    std::unique_ptr<WidgetAssessmentView> view_;
    std::array<KeyPressRoute, 6> keyPressRoutes_{};
    ErrorReporter reportError_;
    TAboutBox* aboutBox_ = nullptr;
    TRenalAssessment assessment_;
    char32_t decimalSeparator_ = U'.';
};

}  // namespace tovalix
