// The yardstick of the start-up benchmark: the least a Win32 program does to put Japanese text on
// the screen, an empty top-level window with one label in the designs' Japanese face (without it
// the label would show boxes). bench/windows_startup_bench.sh starts it beside Tovalix.exe.
#include <windows.h>

static LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int showCommand) {
    WNDCLASSW cls{};
    cls.lpfnWndProc = Proc;
    cls.hInstance = instance;
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    cls.lpszClassName = L"EmptyWindow";
    RegisterClassW(&cls);
    HWND window = CreateWindowW(L"EmptyWindow", L"Empty window", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                CW_USEDEFAULT, 795, 680, nullptr, nullptr, instance, nullptr);
    HWND label = CreateWindowW(L"STATIC", L"\u814E\u6A5F\u80FD" /* 腎機能 */,
                               WS_CHILD | WS_VISIBLE | SS_LEFT, 16, 16, 120, 16, window, nullptr,
                               instance, nullptr);
    HFONT font = CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE,
                             L"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF" /* ＭＳ ゴシック */);
    SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    ShowWindow(window, showCommand);
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    DeleteObject(font);
    return static_cast<int>(message.wParam);
}
