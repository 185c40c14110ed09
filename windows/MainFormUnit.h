// TMainForm: the main window; its buttons run the engine's Calculate and Clear actions.
#pragma once

#include "Actions.h"
#include "RenalAssessment.h"
#include "Win32Forms.h"

#include <array>

namespace tovalix {

class TAboutBox;

class TMainForm final : public win32::FormWindow, public AssessmentView {
public:
    TMainForm(HINSTANCE instance, HICON icon, HICON smallIcon);

    // The dialog Help > About shows; it is created after this window, so it is attached later.
    void SetAboutBox(TAboutBox& aboutBox) { aboutBox_ = &aboutBox; }

    // AssessmentView: the actions' way to the boxes and the sex list.
    std::string Text(EditBox box) const override;
    void SetText(EditBox box, std::string_view text) override;
    int SexIndex() const override;
    void SetSexIndex(int index) override;
    void ActivateControl(EditBox box) override;

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void FormCreate();
    void Button_HanteiClick();
    void Button_ClearClick();
    void Exit1Click();
    void About1Click();

    // The Enter chain through the inputs: each may replace the typed character by 0 (used up).
    void Edit_AgeKeyPress(wchar_t& key);
    void ComboBox_SexKeyPress(wchar_t& key);
    void Edit_HeightKeyPress(wchar_t& key);
    void Edit_WeightKeyPress(wchar_t& key);
    void Edit_CrKeyPress(wchar_t& key);
    void Edit_CysCKeyPress(wchar_t& key);
    void MoveFocusOnEnter(wchar_t& key, std::string_view from);

    static LRESULT CALLBACK KeyPressProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR route, DWORD_PTR form);
    void ReadDecimalSeparator();
    HWND Box(EditBox box) const { return Control(EditBoxName(box)); }

    struct KeyPressRoute {
        const char* control;
        void (TMainForm::*handler)(wchar_t&);
    };
    static const std::array<KeyPressRoute, 6> kKeyPressRoutes;

    TAboutBox* aboutBox_ = nullptr;
    TRenalAssessment assessment_;
    char32_t decimalSeparator_ = U'.';
    UINT taskbarCreated_ = 0;
};

}  // namespace tovalix
