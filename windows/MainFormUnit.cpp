// The main window's handlers: the two actions, the Enter chain and the menu.
#include "MainFormUnit.h"

#include "About.h"
#include "FormDesigns.h"

#include <commctrl.h>

#include <string>

namespace tovalix {

// The chain (ui/MainFormUnit.ui) runs Age, Sex, Height, Weight, Cr, Cys-C and ends on the
// Calculate button, where the next Enter presses it as a focused push button.
const std::array<TMainForm::KeyPressRoute, 6> TMainForm::kKeyPressRoutes = {{
    {"Edit_Age", &TMainForm::Edit_AgeKeyPress},
    {"ComboBox_Sex", &TMainForm::ComboBox_SexKeyPress},
    {"Edit_Height", &TMainForm::Edit_HeightKeyPress},
    {"Edit_Weight", &TMainForm::Edit_WeightKeyPress},
    {"Edit_Cr", &TMainForm::Edit_CrKeyPress},
    {"Edit_CysC", &TMainForm::Edit_CysCKeyPress},
}};

TMainForm::TMainForm(HINSTANCE instance, HICON icon, HICON smallIcon)
    : FormWindow(forms::kTMainForm) {
    Create(instance, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, nullptr,
           win32::CreateMenuBar(forms::kTMainForm), icon, smallIcon);
    for (std::size_t route = 0; route < kKeyPressRoutes.size(); ++route)
        SetWindowSubclass(Control(kKeyPressRoutes[route].control), KeyPressProc, route,
                          reinterpret_cast<DWORD_PTR>(this));
    ReadDecimalSeparator();
    taskbarCreated_ = RegisterWindowMessageW(L"TaskbarCreated");
    FormCreate();
}

void TMainForm::FormCreate() { FocusControl(Box(EditBox::Edit_Age)); }

std::string TMainForm::Text(EditBox box) const {
    return win32::Narrow(win32::WindowText(Box(box)));
}

void TMainForm::SetText(EditBox box, std::string_view text) {
    SetWindowTextW(Box(box), win32::Widen(text).c_str());
}

int TMainForm::SexIndex() const {
    const auto index = SendMessageW(Control("ComboBox_Sex"), CB_GETCURSEL, 0, 0);
    return index == CB_ERR ? kSexNone : static_cast<int>(index);
}

void TMainForm::SetSexIndex(int index) {
    SendMessageW(Control("ComboBox_Sex"), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void TMainForm::ActivateControl(EditBox box) { FocusControl(Box(box)); }

// An arithmetic fault leaves through here to the window's message dispatch, which reports it.
void TMainForm::Button_HanteiClick() { Calculate(assessment_, *this, decimalSeparator_); }

void TMainForm::Button_ClearClick() { Clear(assessment_, *this); }

void TMainForm::Exit1Click() { SendMessageW(Handle(), WM_CLOSE, 0, 0); }

void TMainForm::About1Click() {
    if (aboutBox_ != nullptr)
        aboutBox_->ShowModal();
}

// The next control is the design's (its enterNext property), as in the Qt window and the page.
void TMainForm::MoveFocusOnEnter(wchar_t& key, std::string_view from) {
    if (key != L'\r')
        return;
    for (const forms::ControlSpec& spec : forms::kTMainForm.controls) {
        if (spec.name == from && !spec.enterNext.empty()) {
            FocusControl(Control(spec.enterNext));
            key = 0;
        }
    }
}

void TMainForm::Edit_AgeKeyPress(wchar_t& key) { MoveFocusOnEnter(key, "Edit_Age"); }
void TMainForm::ComboBox_SexKeyPress(wchar_t& key) { MoveFocusOnEnter(key, "ComboBox_Sex"); }
void TMainForm::Edit_HeightKeyPress(wchar_t& key) { MoveFocusOnEnter(key, "Edit_Height"); }
void TMainForm::Edit_WeightKeyPress(wchar_t& key) { MoveFocusOnEnter(key, "Edit_Weight"); }
void TMainForm::Edit_CrKeyPress(wchar_t& key) { MoveFocusOnEnter(key, "Edit_Cr"); }
void TMainForm::Edit_CysCKeyPress(wchar_t& key) { MoveFocusOnEnter(key, "Edit_CysC"); }

LRESULT CALLBACK TMainForm::KeyPressProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR route, DWORD_PTR form) {
    auto& self = *reinterpret_cast<TMainForm*>(form);
    if (message == WM_GETDLGCODE && lParam != 0) {
        // Enter comes to the control as a character rather than to the dialog manager, which
        // would take it for the default button.
        const auto* queued = reinterpret_cast<const MSG*>(lParam);
        const bool dropped = SendMessageW(control, CB_GETDROPPEDSTATE, 0, 0) != 0;
        if (!dropped && ((queued->message == WM_KEYDOWN && queued->wParam == VK_RETURN) ||
                         (queued->message == WM_CHAR && queued->wParam == L'\r')))
            return DefSubclassProc(control, message, wParam, lParam) | DLGC_WANTALLKEYS;
    } else if (message == WM_CHAR) {
        auto key = static_cast<wchar_t>(wParam);
        try {
            (self.*kKeyPressRoutes[route].handler)(key);
        } catch (...) {
            // Moving the focus cannot fail; nothing may unwind into the system's code.
        }
        if (key == 0)
            return 0;
        wParam = key;
    }
    return DefSubclassProc(control, message, wParam, lParam);
}

LRESULT TMainForm::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND: {
        const int id = LOWORD(wParam);
        if (lParam == 0 && HIWORD(wParam) == 0) {  // a menu item
            const std::string_view item = win32::MenuItemName(forms::kTMainForm, id);
            if (item == "Exit1")
                Exit1Click();
            else if (item == "About1")
                About1Click();
            return 0;
        }
        if (HIWORD(wParam) == BN_CLICKED) {
            const auto control = reinterpret_cast<HWND>(lParam);
            if (control == Control("Button_Hantei"))
                Button_HanteiClick();
            else if (control == Control("Button_Clear"))
                Button_ClearClick();
        }
        // IDOK and IDCANCEL from the dialog manager (Enter on a result box, Esc) do nothing.
        return 0;
    }
    case DM_GETDEFID: {
        // Enter presses the push button that has the focus, and nothing elsewhere.
        HWND focus = GetFocus();
        const forms::ControlSpec* spec = focus != nullptr ? Controls().Spec(focus) : nullptr;
        if (spec != nullptr && spec->kind == forms::ControlKind::Button)
            return MAKELRESULT(GetDlgCtrlID(focus), DC_HASDEFID);
        return 0;
    }
    case WM_SETTINGCHANGE:
        if (lParam != 0 && std::wstring_view(reinterpret_cast<const wchar_t*>(lParam)) == L"intl")
            ReadDecimalSeparator();
        break;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default:
        if (message == taskbarCreated_ && message != 0)
            ReadDecimalSeparator();
        break;
    }
    return FormWindow::HandleMessage(message, wParam, lParam);
}

void TMainForm::ReadDecimalSeparator() { decimalSeparator_ = win32::UserDecimalSeparator(); }

}  // namespace tovalix
