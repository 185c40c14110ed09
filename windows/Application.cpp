// Start-up, the message loop and error reporting.
#include "Application.h"

#include "About.h"
#include "ApplicationTitleRule.h"
#include "FloatFault.h"
#include "MainFormUnit.h"
#include "Win32Forms.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace tovalix {

namespace {

// Starts with MAX_PATH characters and doubles the buffer until the whole path fits, so long paths
// are not cut short.
std::wstring ExecutablePath() {
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A path that fits returns its length without the terminator, at most 259 for the first
        // buffer of 260; a result equal to the buffer size means truncation. Failure returns 0,
        // which also passes this test and gives an empty string.
        if (length < path.size())
            return std::wstring(path.data(), length);
        path.resize(path.size() * 2);
    }
}

// Copies nothing: the result points into the caller's characters and is valid only as long as they
// are.
std::wstring_view View(std::u16string_view text) {
    return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

}  // namespace

std::wstring ApplicationTitle(std::wstring_view executablePath) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    const ApplicationTitleParts parts = SplitApplicationTitle(
        {reinterpret_cast<const char16_t*>(executablePath.data()), executablePath.size()}, u"\\/");
    std::wstring rest(View(parts.rest));
    // LCMapStringEx rejects a source length of 0, so an empty rest skips the mapping.
    if (!rest.empty()) {
        const int size = static_cast<int>(rest.size());
        // The first call, with no destination, only measures. Because the source length is passed
        // explicitly, the count has no terminator in it and the string gets no stray null at its
        // end.
        std::wstring lower(static_cast<std::size_t>(
                               LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, rest.c_str(),
                                             size, nullptr, 0, nullptr, nullptr, 0)),
                           L'\0');
        LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, rest.c_str(), size, lower.data(),
                      static_cast<int>(lower.size()), nullptr, nullptr, 0);
        rest = std::move(lower);
    }
    return std::wstring(View(parts.first)) + rest;
}

TApplication::TApplication(HINSTANCE instance)
    : instance_(instance), title_(ApplicationTitle(ExecutablePath())) {
    win32::RegisterFormClasses(instance);
    win32::FormWindow::SetErrorReporter(
        [this](const std::exception& error) { ShowException(error); });
}

int TApplication::Run(int showCommand) {
    auto* icon = static_cast<HICON>(LoadImageW(instance_, L"MAINICON", IMAGE_ICON,
                                               GetSystemMetrics(SM_CXICON),
                                               GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
    auto* smallIcon = static_cast<HICON>(
        LoadImageW(instance_, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                   GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
    TMainForm mainForm(instance_, icon, smallIcon);
    ShowWindow(mainForm.Handle(), showCommand);
    UpdateWindow(mainForm.Handle());
    // The hidden About dialog is made once the main window is on the screen, which it would
    // otherwise wait for; no message is read before it exists.
    TAboutBox aboutBox(instance_, mainForm.Handle());
    mainForm.SetAboutBox(aboutBox);

    // The windows go in reverse order of creation, as the objects above leave scope.
    return win32::FormWindow::RunMessageLoop();
}

namespace {

// Windows' own message box copies its caption and text on Ctrl+C, so that the message can be
// pasted into a report; wine's does not. The error box's Ctrl+C is therefore done here, in the
// same layout, which on Windows only writes the same text once more.
struct ErrorBoxCopy {
    const std::wstring* caption;
    const std::wstring* text;
};
// A hook procedure gets no context argument, so the strings reach it through here. They are
// borrowed from ShowException, and a null text means that no error box is up.
thread_local ErrorBoxCopy errorBoxCopy{};

void PutOnClipboard(HWND owner, const std::wstring& text) {
    if (!OpenClipboard(owner))
        return;
    EmptyClipboard();
    // The extra character is the terminator CF_UNICODETEXT requires: "abc" takes 4 characters, 8
    // bytes. Once SetClipboardData succeeds the system owns the block, so it is freed here only on
    // failure.
    if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
        std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
        GlobalUnlock(memory);
        if (SetClipboardData(CF_UNICODETEXT, memory) == nullptr)
            GlobalFree(memory);
    }
    CloseClipboard();
}

LRESULT CALLBACK CopyOnCtrlC(int code, WPARAM wParam, LPARAM lParam) {
    const auto* message = reinterpret_cast<const MSG*>(lParam);
    // PM_REMOVE limits this to messages really taken off the queue; one that is merely peeked at
    // would otherwise be copied twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == WM_KEYDOWN &&
        message->wParam == 'C' && GetKeyState(VK_CONTROL) < 0 && errorBoxCopy.text != nullptr) {
        const std::wstring rule = L"---------------------------\r\n";
        PutOnClipboard(GetAncestor(message->hwnd, GA_ROOT),
                       rule + *errorBoxCopy.caption + L"\r\n" + rule + *errorBoxCopy.text +
                           L"\r\n" + rule + L"OK   \r\n" + rule);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

void TApplication::ShowException(const std::exception& error) const {
    HWND owner = GetActiveWindow();
    HWND focus = GetFocus();
    const std::wstring text = win32::Widen(WithFinalPeriod(error.what()));
    // Filled before the hook is installed and cleared after it is removed, since the text is a
    // local of this function.
    errorBoxCopy = {&title_, &text};
    HHOOK copy = SetWindowsHookExW(WH_GETMESSAGE, CopyOnCtrlC, nullptr, GetCurrentThreadId());
    MessageBoxW(owner, text.c_str(), title_.c_str(), MB_ICONSTOP | MB_OK);
    if (copy != nullptr)
        UnhookWindowsHookEx(copy);
    errorBoxCopy = {};
    // The box runs its own message loop, during which the control that had the focus may have been
    // destroyed.
    if (focus != nullptr && IsWindow(focus))
        SetFocus(focus);
}

}  // namespace tovalix
