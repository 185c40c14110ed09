// The About dialog: a fixed frame with a close box, centred once, closed by OK but not by Esc.
#include "About.h"

#include "FormDesigns.h"

#include <algorithm>

namespace tovalix {

TAboutBox::TAboutBox(HINSTANCE instance, HWND mainWindow)
    : FormWindow(forms::kTAboutBox), mainWindow_(mainWindow) {
    Create(instance, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, WS_EX_DLGMODALFRAME,
           mainWindow, nullptr, nullptr, nullptr);
    // Dialogs have no icon in their caption.
    SendMessageW(Handle(), WM_SETICON, ICON_SMALL, 0);
}

void TAboutBox::ShowModal() {
    if (!placed_) {
        PlaceOverMainWindow();
        placed_ = true;
    }
    EnableWindow(mainWindow_, FALSE);
    ShowWindow(Handle(), SW_SHOW);
    FocusControl(Control("OKButton"));
    closing_ = false;
    MSG message;
    while (!closing_) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {  // the program is ending: the main loop has to see that too
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        if (got < 0)
            break;
        if (!TranslateFormMessage(message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // The owner is enabled first, so that the system activates it rather than another program.
    EnableWindow(mainWindow_, TRUE);
    ShowWindow(Handle(), SW_HIDE);
    SetActiveWindow(mainWindow_);
}

void TAboutBox::PlaceOverMainWindow() {
    RECT main{}, dialog{};
    GetWindowRect(mainWindow_, &main);
    GetWindowRect(Handle(), &dialog);
    const int width = dialog.right - dialog.left, height = dialog.bottom - dialog.top;
    int left = main.left + (main.right - main.left - width) / 2;
    int top = main.top + (main.bottom - main.top - height) / 2;
    left = std::max(left, GetSystemMetrics(SM_XVIRTUALSCREEN));
    top = std::max(top, GetSystemMetrics(SM_YVIRTUALSCREEN));
    SetWindowPos(Handle(), nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT TAboutBox::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // OK (clicked, Space, or Enter as the default button) closes; Esc's IDCANCEL does not,
        // since the dialog has no cancel button.
        if (reinterpret_cast<HWND>(lParam) == Control("OKButton") && HIWORD(wParam) == BN_CLICKED)
            closing_ = true;
        return 0;
    case DM_GETDEFID: return MAKELRESULT(GetDlgCtrlID(Control("OKButton")), DC_HASDEFID);
    case WM_CLOSE:  // the close box and Alt+F4: hidden, never destroyed
        closing_ = true;
        return 0;
    default: break;
    }
    return FormWindow::HandleMessage(message, wParam, lParam);
}

}  // namespace tovalix
