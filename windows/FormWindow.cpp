// Top-level windows laid out from a design, and their menus.
#include "Win32Forms.h"

#include <commctrl.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace tovalix::win32 {

namespace {

constexpr wchar_t kFormProperty[] = L"TovalixForm";

FormWindow::ErrorReporter& Reporter() {
    static FormWindow::ErrorReporter reporter;
    return reporter;
}

std::wstring ClassName(const forms::FormSpec& form) { return Widen(form.className); }

}  // namespace

FormWindow::FormWindow(const forms::FormSpec& form) : form_(form) {}

FormWindow::~FormWindow() {
    if (window_ != nullptr) {
        RemovePropW(window_, kFormProperty);
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

void FormWindow::SetErrorReporter(ErrorReporter reporter) { Reporter() = std::move(reporter); }

void FormWindow::Create(HINSTANCE instance, DWORD style, DWORD exStyle, HWND owner, HMENU menu,
                        HICON icon, HICON smallIcon) {
    const std::wstring className = ClassName(form_);
    WNDCLASSEXW cls{};
    cls.cbSize = sizeof cls;
    cls.lpfnWndProc = Proc;
    cls.hInstance = instance;
    cls.hIcon = icon;
    cls.hIconSm = smallIcon;
    cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = className.c_str();
    RegisterClassExW(&cls);

    if (CreateWindowExW(exStyle | WS_EX_CONTROLPARENT, className.c_str(), form_.caption, style,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, menu,
                        instance, this) == nullptr)
        throw std::runtime_error("the window " + std::string(form_.className) +
                                 " could not be created (error " + std::to_string(GetLastError()) +
                                 ")");
    // Sized before it has controls, which a resize would otherwise visit.
    FitToDpi(WindowDpi(window_));
    controls_ = std::make_unique<FormControls>(form_, window_);
}

void FormWindow::FitToDpi(UINT dpi) {
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_STYLE));
    const auto exStyle = static_cast<DWORD>(GetWindowLongPtrW(window_, GWL_EXSTYLE));
    const SIZE frame = FrameSizeForClient(form_, style, exStyle, GetMenu(window_) != nullptr, dpi);
    SetWindowPos(window_, nullptr, 0, 0, frame.cx, frame.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // The frame's estimate can miss what the window really has (a menu bar whose height follows
    // another DPI, or one that wraps): the client area is measured and the difference put right.
    RECT client;
    GetClientRect(window_, &client);
    const int dx = Scale(form_.clientWidth, dpi) - client.right;
    const int dy = Scale(form_.clientHeight, dpi) - client.bottom;
    if (dx != 0 || dy != 0)
        SetWindowPos(window_, nullptr, 0, 0, frame.cx + dx, frame.cy + dy,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormWindow::FocusControl(HWND control) {
    // Also where the focus goes when the window is next activated. Before the window is first
    // shown that is the only effect wanted: SetFocus would activate the hidden window, and
    // showing it activates it again.
    focus_ = control;
    if (IsWindowVisible(window_))
        SetFocus(control);
    if (const forms::ControlSpec* spec = controls_->Spec(control);
        spec != nullptr && spec->kind == forms::ControlKind::Edit)
        SendMessageW(control, EM_SETSEL, 0, -1);
}

LRESULT FormWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CTLCOLORSTATIC:
        if (controls_ != nullptr) {
            // Read-only edit boxes ask here too: they are the result boxes, in the info colour.
            const forms::ControlSpec* spec = controls_->Spec(reinterpret_cast<HWND>(lParam));
            const int colour = spec != nullptr && spec->kind == forms::ControlKind::Edit
                                   ? COLOR_INFOBK
                                   : COLOR_BTNFACE;
            auto dc = reinterpret_cast<HDC>(wParam);
            SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(colour));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(colour));
        }
        break;
    case WM_DPICHANGED: {
        const auto* suggested = reinterpret_cast<const RECT*>(lParam);
        SetWindowPos(window_, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        controls_->Layout(HIWORD(wParam));
        return 0;
    }
    case WM_ACTIVATE:
        // A plain window hands the keyboard to itself when it is activated again; the control
        // that had it is where it belongs.
        if (LOWORD(wParam) == WA_INACTIVE) {
            if (HWND focus = GetFocus(); focus != nullptr && IsChild(window_, focus))
                focus_ = focus;
        } else if (focus_ != nullptr && IsWindow(focus_)) {
            SetFocus(focus_);
            return 0;
        }
        break;
    case WM_SETFOCUS:
        if (focus_ != nullptr && IsWindow(focus_))
            SetFocus(focus_);
        return 0;
    default: break;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

LRESULT CALLBACK FormWindow::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* form =
            static_cast<FormWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        form->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(form));
        SetPropW(window, kFormProperty, form);
    }
    auto* form = reinterpret_cast<FormWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (form == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    // No exception may unwind into the system's code that called this.
    try {
        return form->HandleMessage(message, wParam, lParam);
    } catch (const std::exception& error) {
        if (Reporter())
            Reporter()(error);
    }
    return 0;
}

bool FormWindow::TranslateFormMessage(MSG& message) {
    if (message.hwnd == nullptr)
        return false;
    HWND root = GetAncestor(message.hwnd, GA_ROOT);
    auto* form = static_cast<FormWindow*>(GetPropW(root, kFormProperty));
    if (form == nullptr)
        return false;
    return form->PreTranslate(message) || IsDialogMessageW(root, &message);
}

int FormWindow::RunMessageLoop() {
    MSG message{};
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        if (TranslateFormMessage(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return got < 0 ? 1 : static_cast<int>(message.wParam);
}

HMENU CreateMenuBar(const forms::FormSpec& form) {
    HMENU bar = CreateMenu();
    int id = forms::kFirstMenuId;
    for (const forms::MenuSpec& menu : form.menus) {
        HMENU popup = CreatePopupMenu();
        for (const forms::MenuItemSpec& item : menu.items)
            AppendMenuW(popup, MF_STRING, static_cast<UINT_PTR>(id++), item.text);
        AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), menu.text);
    }
    return bar;
}

std::string_view MenuItemName(const forms::FormSpec& form, int id) {
    int next = forms::kFirstMenuId;
    for (const forms::MenuSpec& menu : form.menus)
        for (const forms::MenuItemSpec& item : menu.items)
            if (next++ == id)
                return item.name;
    return {};
}

}  // namespace tovalix::win32
