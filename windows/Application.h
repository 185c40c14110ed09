// The application object: title, icon, the two windows, the message loop and the error box.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace tovalix {

class TApplication {
public:
    explicit TApplication(HINSTANCE instance);

    // The title every error box is captioned with, from the executable's file name.
    const std::wstring& Title() const { return title_; }

    // Creates the main window, then the hidden About dialog, shows the main window and runs the
    // message loop until it closes; returns the exit code.
    int Run(int showCommand);

    // Shows an error that left an event handler in a stop box owned by the active window; the
    // keyboard focus then goes back where it was.
    void ShowException(const std::exception& error) const;

private:
    HINSTANCE instance_;
    std::wstring title_;
};

// The title rule with Windows' own case mapping.
std::wstring ApplicationTitle(std::wstring_view executablePath);

}  // namespace tovalix
