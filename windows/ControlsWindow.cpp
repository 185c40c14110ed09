// The start-up benchmark's second yardstick: the main window's design with every one of its
// controls, made by the same code as Tovalix.exe's (FormWindow, FormControls) and with the same
// manifest, but no menu, icon, engine or handlers. Beside the empty window it shows what the
// system charges for the design's controls alone, which no change to the program can take off
// while they stay windows of their own. bench/windows_startup_bench.sh starts all three.
#include "FormDesigns.h"
#include "Win32Forms.h"

namespace {

class ControlsWindow : public tovalix::win32::FormWindow {
public:
    explicit ControlsWindow(HINSTANCE instance) : FormWindow(tovalix::forms::kTMainForm) {
        Create(instance, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, nullptr, nullptr, nullptr,
               nullptr);
        SetWindowTextW(Handle(), L"Controls window");
    }

protected:
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_DESTROY)
            PostQuitMessage(0);
        return FormWindow::HandleMessage(message, wParam, lParam);
    }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    tovalix::win32::RegisterFormClasses(instance);
    ControlsWindow window(instance);
    ShowWindow(window.Handle(), showCommand);
    UpdateWindow(window.Handle());
    return tovalix::win32::FormWindow::RunMessageLoop();
}
