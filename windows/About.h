// TAboutBox: the modal About dialog naming the program, its version and the cystatin C source.
#pragma once

#include "Win32Forms.h"

namespace tovalix {

class TAboutBox final : public win32::FormWindow {
public:
    // Created hidden; `mainWindow` owns it and is the window it is centred over the first time.
    TAboutBox(HINSTANCE instance, HWND mainWindow);

    // Shows the dialog with its owner disabled and returns when it closes.
    void ShowModal();

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void PlaceOverMainWindow();

    HWND mainWindow_;
    bool placed_ = false;
    bool closing_ = false;
};

}  // namespace tovalix
