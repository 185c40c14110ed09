// Looks into a running Tovalix window from outside, as the tests need:
//   inspect wait  <window class> [seconds]   waits until the window is shown; exit 1 on timeout
//   inspect gone  <window class> [seconds]   waits until no such window is shown
//   inspect dump  <window class>             its caption, client size, frame kind, enabled
//                                            state and outer rectangle (screen pixels), its
//                                            menus and its controls (in z-order)
//   inspect text  <window class> <id>...     controls' texts, one a line
//   inspect focus <window class>             the identifier of the control with the focus
//   inspect active                           the class and caption of the active window
// Window classes are the designs' class names (TMainForm, TAboutBox); controls are named by
// their identifiers. Output is UTF-8, one record a line, fields separated by tabs; rectangles are
// client coordinates at 96 DPI.
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Write(const std::wstring& text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size,
                        nullptr, nullptr);
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
              &written, nullptr);
}

std::wstring Text(HWND window) {
    // WM_GETTEXT rather than GetWindowText, which does not ask controls of other processes.
    const auto length = SendMessageW(window, WM_GETTEXTLENGTH, 0, 0);
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto copied =
        SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<std::size_t>(copied));
    return text;
}

HWND FindShown(const wchar_t* cls) {
    HWND window = FindWindowW(cls, nullptr);
    return window != nullptr && IsWindowVisible(window) ? window : nullptr;
}

bool WaitFor(const wchar_t* cls, bool shown, double seconds) {
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    do {
        if ((FindShown(cls) != nullptr) == shown)
            return true;
        Sleep(20);
    } while (GetTickCount64() < deadline);
    return false;
}

int To96(int pixels, UINT dpi) { return MulDiv(pixels, 96, static_cast<int>(dpi)); }

void DumpMenu(HMENU menu, const std::wstring& path) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        wchar_t text[256]{};
        GetMenuStringW(menu, static_cast<UINT>(i), text, 256, MF_BYPOSITION);
        const std::wstring item = path.empty() ? text : path + L" > " + text;
        Write(L"menu\t" + item + L"\n");
        if (HMENU sub = GetSubMenu(menu, i))
            DumpMenu(sub, item);
    }
}

struct DumpContext {
    HWND form;
    UINT dpi;
};

BOOL CALLBACK DumpControl(HWND control, LPARAM context) {
    const auto& dump = *reinterpret_cast<const DumpContext*>(context);
    if (GetParent(control) != dump.form)
        return TRUE;  // the combo box's own edit or list
    RECT rect;
    GetWindowRect(control, &rect);
    MapWindowPoints(nullptr, dump.form, reinterpret_cast<POINT*>(&rect), 2);
    wchar_t cls[64]{};
    GetClassNameW(control, cls, 64);
    const auto style = static_cast<DWORD>(GetWindowLongPtrW(control, GWL_STYLE));
    std::wstring flags;
    if (style & WS_TABSTOP)
        flags += L"tabstop,";
    if (_wcsicmp(cls, L"Edit") == 0 && (style & ES_READONLY))
        flags += L"readonly,";
    if (_wcsicmp(cls, L"Button") == 0 && (style & 0x0F) == BS_DEFPUSHBUTTON)
        flags += L"default,";
    std::wstring items;
    if (_wcsicmp(cls, L"ComboBox") == 0) {
        const auto count = SendMessageW(control, CB_GETCOUNT, 0, 0);
        for (WPARAM i = 0; static_cast<LRESULT>(i) < count; ++i) {
            std::wstring item(
                static_cast<std::size_t>(SendMessageW(control, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
            item.resize(static_cast<std::size_t>(
                SendMessageW(control, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
            items += (i == 0 ? L"" : L"|") + item;
        }
        flags += L"selected=" + std::to_wstring(SendMessageW(control, CB_GETCURSEL, 0, 0)) + L",";
    }
    Write(L"control\t" + std::to_wstring(GetDlgCtrlID(control)) + L"\t" + cls + L"\t" +
          std::to_wstring(To96(rect.left, dump.dpi)) + L"\t" +
          std::to_wstring(To96(rect.top, dump.dpi)) + L"\t" +
          std::to_wstring(To96(rect.right - rect.left, dump.dpi)) + L"\t" +
          std::to_wstring(To96(rect.bottom - rect.top, dump.dpi)) + L"\t" + flags + L"\t" +
          Text(control) + L"\t" + items + L"\n");
    return TRUE;
}

int Dump(HWND form) {
    const UINT dpi = GetDpiForWindow(form) != 0 ? GetDpiForWindow(form) : 96;
    RECT client, frame;
    GetClientRect(form, &client);
    GetWindowRect(form, &frame);
    Write(L"form\t" + Text(form) + L"\t" + std::to_wstring(To96(client.right, dpi)) + L"\t" +
          std::to_wstring(To96(client.bottom, dpi)) + L"\t" +
          ((GetWindowLongPtrW(form, GWL_STYLE) & WS_THICKFRAME) ? L"sizable" : L"fixed") + L"\t" +
          (IsWindowEnabled(form) ? L"enabled" : L"disabled") + L"\t" + std::to_wstring(frame.left) +
          L"\t" + std::to_wstring(frame.top) + L"\t" + std::to_wstring(frame.right - frame.left) +
          L"\t" + std::to_wstring(frame.bottom - frame.top) + L"\t" + std::to_wstring(dpi) + L"\n");
    if (HMENU menu = GetMenu(form))
        DumpMenu(menu, L"");
    DumpContext context{form, dpi};
    // Children come in z-order, which is the order the dialog manager tabs through.
    EnumChildWindows(form, DumpControl, reinterpret_cast<LPARAM>(&context));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    // Real pixels, as the window itself sees them, rather than the system's scaled view.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    if (argc < 2)
        return 2;
    const std::wstring command = argv[1];
    if (command == L"active") {
        HWND window = GetForegroundWindow();
        wchar_t cls[64]{};
        GetClassNameW(window, cls, 64);
        Write(std::wstring(cls) + L"\t" + Text(window) + L"\n");
        return 0;
    }
    if (argc < 3)
        return 2;
    const wchar_t* cls = argv[2];
    const double seconds = argc > 3 ? _wtof(argv[3]) : 30;
    if (command == L"wait")
        return WaitFor(cls, true, seconds) ? 0 : 1;
    if (command == L"gone")
        return WaitFor(cls, false, seconds) ? 0 : 1;
    HWND form = FindShown(cls);
    if (form == nullptr)
        return 1;
    if (command == L"dump")
        return Dump(form);
    if (command == L"text" && argc > 3) {
        for (int arg = 3; arg < argc; ++arg)
            Write(Text(GetDlgItem(form, _wtoi(argv[arg]))) + L"\n");
        return 0;
    }
    if (command == L"focus") {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &info);
        Write(std::to_wstring(info.hwndFocus != nullptr ? GetDlgCtrlID(info.hwndFocus) : 0) +
              L"\n");
        return 0;
    }
    return 2;
}
