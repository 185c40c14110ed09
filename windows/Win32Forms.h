// The small Win32 layer under the windows: a form's controls created from its design table, with
// their fonts, laid out for the window's DPI; text conversion is WindowsText.h's.
#pragma once

#include "FormTable.h"
#include "WindowsText.h"

#include <windows.h>

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tovalix::win32 {

// A window's text, of any length.
std::wstring WindowText(HWND window);

// Design pixels (96 DPI) at a window's DPI.
int Scale(int designPixels, UINT dpi);

// The DPI a window is shown at; 96 where the system cannot tell.
UINT WindowDpi(HWND window);

// Readies the window classes the forms' controls use, once before the first form: common
// controls 6's standard classes, and the class that draws the design's panels (a bevelled frame,
// no text).
void RegisterFormClasses(HINSTANCE instance);

// Creates an overlapped or popup window whose client area is the design's size at the DPI of the
// monitor it lands on.
SIZE FrameSizeForClient(const forms::FormSpec& form, DWORD style, DWORD exStyle, bool hasMenu,
                        UINT dpi);

// The controls of one design inside their form window. Controls are created in Tab order, which
// the dialog manager follows, then the rest in design order; their identifiers follow the
// table (forms::kFirstControlId + place).
class FormControls {
public:
    FormControls(const forms::FormSpec& form, HWND window);
    ~FormControls();
    FormControls(const FormControls&) = delete;
    FormControls& operator=(const FormControls&) = delete;

    HWND Handle(std::string_view name) const;
    const forms::ControlSpec* Spec(HWND control) const;
    const forms::FormSpec& Form() const { return form_; }

    // Moves every control and gives it its font for a new DPI.
    void Layout(UINT dpi);

private:
    // Gives the control at `place` its font for `dpi` and, when `move`, puts it where the design
    // has it (a drop-down list is always sized again, to fit its field to the font).
    void Fit(std::size_t place, UINT dpi, bool move);
    HFONT FontFor(const forms::FontSpec& font, UINT dpi);
    void ReleaseFonts();

    const forms::FormSpec& form_;
    HWND window_;
    std::vector<HWND> controls_;  // by place in the design table
    struct CachedFont {
        const wchar_t* face;
        int pixels;
        HFONT font;
    };
    std::vector<CachedFont> fonts_;
};

// A top-level window laid out from a design: creates its controls, keeps them at the window's
// DPI, paints labels on the button face and read-only boxes in the info colour, keeps the
// keyboard focus across deactivation, and hands errors that leave a handler to the reporter.
class FormWindow {
public:
    using ErrorReporter = std::function<void(const std::exception&)>;

    virtual ~FormWindow();
    FormWindow(const FormWindow&) = delete;
    FormWindow& operator=(const FormWindow&) = delete;

    HWND Handle() const { return window_; }

    // Where an error that leaves an event handler goes; one for the whole program.
    static void SetErrorReporter(ErrorReporter reporter);

    // Gives a queued message to the form it belongs to (its key handling and the dialog manager's
    // Tab, Enter and Esc keys); true when it was used up there.
    static bool TranslateFormMessage(MSG& message);

    // Reads and dispatches the thread's messages, the forms' first (TranslateFormMessage), until
    // WM_QUIT; its exit code, or 1 where reading the queue failed.
    static int RunMessageLoop();

protected:
    explicit FormWindow(const forms::FormSpec& form);

    void Create(HINSTANCE instance, DWORD style, DWORD exStyle, HWND owner, HMENU menu, HICON icon,
                HICON smallIcon);
    HWND Control(std::string_view name) const { return controls_->Handle(name); }
    const FormControls& Controls() const { return *controls_; }

    // Keyboard focus to a control; edit boxes take their whole text, as from the Tab key.
    void FocusControl(HWND control);

    virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    virtual bool PreTranslate(MSG&) { return false; }

private:
    static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void FitToDpi(UINT dpi);

    const forms::FormSpec& form_;
    HWND window_ = nullptr;
    std::unique_ptr<FormControls> controls_;
    HWND focus_ = nullptr;  // the control that had the focus when the window was last active
};

// Builds the menu bar of a design; item identifiers are forms::kFirstMenuId + their place.
HMENU CreateMenuBar(const forms::FormSpec& form);
// The design name of a menu item identifier, or an empty view.
std::string_view MenuItemName(const forms::FormSpec& form, int id);

}  // namespace tovalix::win32
