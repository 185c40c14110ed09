// Controls from the design table, fonts and DPI scaling.
#include "Win32Forms.h"

#include <commctrl.h>

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>

namespace tovalix::win32 {

namespace {

constexpr wchar_t kPanelClass[] = L"TovalixPanel";
constexpr int kPanelEdgeSlot = 0;

UINT EdgeFlags(forms::PanelEdge edge) {
    switch (edge) {
    case forms::PanelEdge::Raised: return BDR_RAISEDOUTER;
    case forms::PanelEdge::Etched: return EDGE_ETCHED;
    case forms::PanelEdge::None: break;
    }
    return 0;
}

LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        RECT rect;
        GetClientRect(window, &rect);
        FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
        const auto edge = static_cast<UINT>(GetWindowLongPtrW(window, kPanelEdgeSlot));
        if (edge != 0)
            DrawEdge(dc, &rect, edge, BF_RECT);
        EndPaint(window, &paint);
        return 0;
    }
    if (message == WM_NCHITTEST)  // a panel is decoration: clicks go to what lies beneath
        return HTTRANSPARENT;
    return DefWindowProcW(window, message, wParam, lParam);
}

struct ControlClass {
    const wchar_t* className;
    DWORD style;
    DWORD exStyle;
};

ControlClass ClassFor(const forms::ControlSpec& spec) {
    switch (spec.kind) {
    case forms::ControlKind::Label: return {L"STATIC", SS_LEFT | SS_NOPREFIX, 0};
    case forms::ControlKind::Edit:
        return {L"EDIT", ES_LEFT | ES_AUTOHSCROLL | (spec.readOnly ? ES_READONLY : 0u),
                WS_EX_CLIENTEDGE};
    case forms::ControlKind::ComboBox: return {L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL, 0};
    case forms::ControlKind::Button:
        return {L"BUTTON", spec.defaultButton ? DWORD{BS_DEFPUSHBUTTON} : DWORD{BS_PUSHBUTTON}, 0};
    case forms::ControlKind::Panel: return {kPanelClass, 0, 0};
    }
    throw std::logic_error("unknown control kind");
}

bool TakesFocus(const forms::ControlSpec& spec) { return spec.tabIndex >= 0; }

// A control's rectangle in its window at a DPI. A drop-down list's height is its opened list's,
// with room for every entry (its closed field is sized by its item height).
RECT ControlRect(const forms::ControlSpec& spec, UINT dpi) {
    const int left = Scale(spec.rect.left, dpi), top = Scale(spec.rect.top, dpi);
    int height = Scale(spec.rect.height, dpi);
    if (spec.kind == forms::ControlKind::ComboBox)
        height += Scale(16, dpi) * static_cast<int>(spec.items.size() + 1);
    return {left, top, left + Scale(spec.rect.width, dpi), top + height};
}

}  // namespace

std::wstring WindowText(HWND window) {
    std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<std::size_t>(
        GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

int Scale(int designPixels, UINT dpi) {
    return MulDiv(designPixels, static_cast<int>(dpi), USER_DEFAULT_SCREEN_DPI);
}

UINT WindowDpi(HWND window) {
    const UINT dpi = GetDpiForWindow(window);
    return dpi != 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

void RegisterFormClasses(HINSTANCE instance) {
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    WNDCLASSEXW panel{};
    panel.cbSize = sizeof panel;
    panel.lpfnWndProc = PanelProc;
    panel.cbWndExtra = sizeof(LONG_PTR);
    panel.hInstance = instance;
    panel.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    panel.lpszClassName = kPanelClass;
    RegisterClassExW(&panel);
}

SIZE FrameSizeForClient(const forms::FormSpec& form, DWORD style, DWORD exStyle, bool hasMenu,
                        UINT dpi) {
    RECT rect{0, 0, Scale(form.clientWidth, dpi), Scale(form.clientHeight, dpi)};
    AdjustWindowRectExForDpi(&rect, style, hasMenu, exStyle, dpi);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

FormControls::FormControls(const forms::FormSpec& form, HWND window)
    : form_(form), window_(window), controls_(form.controls.size(), nullptr) {
    // The dialog manager tabs through the controls in the order they were created.
    std::vector<std::size_t> order(form.controls.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const forms::ControlSpec &x = form.controls[a], &y = form.controls[b];
        if (TakesFocus(x) != TakesFocus(y))
            return TakesFocus(x);
        return TakesFocus(x) && x.tabIndex < y.tabIndex;
    });
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(window, GWLP_HINSTANCE));
    // Each control is made where the design puts it at the window's DPI and given its font at
    // once: made anywhere and then moved, the controls took as long again to start (under wine).
    const UINT dpi = WindowDpi(window);
    for (const std::size_t place : order) {
        const forms::ControlSpec& spec = form.controls[place];
        const ControlClass cls = ClassFor(spec);
        const DWORD style =
            WS_CHILD | WS_VISIBLE | cls.style | (TakesFocus(spec) ? WS_TABSTOP : 0u);
        const RECT rect = ControlRect(spec, dpi);
        HWND control = CreateWindowExW(
            cls.exStyle, cls.className, spec.text, style, rect.left, rect.top,
            rect.right - rect.left, rect.bottom - rect.top, window,
            reinterpret_cast<HMENU>(
                static_cast<INT_PTR>(forms::kFirstControlId + static_cast<int>(place))),
            instance, nullptr);
        if (control == nullptr)
            throw std::runtime_error("the control " + std::string(spec.name) +
                                     " could not be created (error " +
                                     std::to_string(GetLastError()) + ")");
        if (spec.kind == forms::ControlKind::Panel)
            SetWindowLongPtrW(control, kPanelEdgeSlot, static_cast<LONG_PTR>(EdgeFlags(spec.edge)));
        for (const wchar_t* item : spec.items)
            SendMessageW(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
        controls_[place] = control;
        Fit(place, dpi, false);
    }
    // Panels stay below the labels that the design puts on them.
    for (std::size_t place = 0; place < controls_.size(); ++place)
        if (form.controls[place].kind == forms::ControlKind::Panel)
            SetWindowPos(controls_[place], HWND_BOTTOM, 0, 0, 0, 0,
                         SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

FormControls::~FormControls() { ReleaseFonts(); }

HWND FormControls::Handle(std::string_view name) const {
    for (std::size_t place = 0; place < controls_.size(); ++place)
        if (form_.controls[place].name == name)
            return controls_[place];
    throw std::logic_error("the design has no control of that name");
}

const forms::ControlSpec* FormControls::Spec(HWND control) const {
    const auto found = std::find(controls_.begin(), controls_.end(), control);
    return found == controls_.end()
               ? nullptr
               : &form_.controls[static_cast<std::size_t>(found - controls_.begin())];
}

void FormControls::Layout(UINT dpi) {
    // The old fonts go once every control has its new one.
    std::vector<CachedFont> previous = std::move(fonts_);
    fonts_.clear();
    for (std::size_t place = 0; place < controls_.size(); ++place)
        Fit(place, dpi, true);
    for (const CachedFont& cached : previous)
        DeleteObject(cached.font);
}

void FormControls::Fit(std::size_t place, UINT dpi, bool move) {
    const forms::ControlSpec& spec = form_.controls[place];
    HWND control = controls_[place];
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(spec.font, dpi)), FALSE);
    if (spec.kind == forms::ControlKind::ComboBox) {
        // A drop-down list's window rectangle is its closed field, whose height follows the
        // field's item height plus borders that differ between systems and styles: set a first
        // guess, measure, and correct by the difference. It is moved after its font in every
        // case, as the list measures its parts when it is sized.
        const RECT rect = ControlRect(spec, dpi);
        MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   TRUE);
        const int height = Scale(spec.rect.height, dpi);
        SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - 6);
        RECT field;
        GetWindowRect(control, &field);
        const int error = field.bottom - field.top - height;
        if (error != 0)
            SendMessageW(control, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), height - 6 - error);
    } else if (move) {
        const RECT rect = ControlRect(spec, dpi);
        MoveWindow(control, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                   TRUE);
    }
}

HFONT FormControls::FontFor(const forms::FontSpec& font, UINT dpi) {
    for (const CachedFont& cached : fonts_)
        if (cached.face == font.face && cached.pixels == font.pixels)
            return cached.font;
    // A negative height asks for the character height (the em), which is what the design gives.
    HFONT created = CreateFontW(-Scale(font.pixels, dpi), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                                DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, font.face);
    fonts_.push_back({font.face, font.pixels, created});
    return created;
}

void FormControls::ReleaseFonts() {
    // Runs after the form window, and so its controls, are gone.
    for (const CachedFont& cached : fonts_)
        DeleteObject(cached.font);
    fonts_.clear();
}

}  // namespace tovalix::win32
