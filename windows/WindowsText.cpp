// UTF-8 and UTF-16 through the system's converter, and the locale's decimal separator.
#include "WindowsText.h"

#include "NumberText.h"

#include <windows.h>

#include <iterator>

namespace tovalix::win32 {

std::wstring Widen(std::string_view utf8) {
    if (utf8.empty())
        return {};
    const int length = static_cast<int>(utf8.size());
    const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, out.data(), size);
    return out;
}

std::string Narrow(std::wstring_view utf16) {
    if (utf16.empty())
        return {};
    const int length = static_cast<int>(utf16.size());
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, out.data(), size, nullptr, nullptr);
    return out;
}

char32_t UserDecimalSeparator() {
    wchar_t setting[8]{};  // the longest the setting may be is four characters
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, setting,
                                       static_cast<int>(std::size(setting)));
    // The length counts the terminating NUL; 0 is a failure, which gives an empty setting.
    return DecimalSeparatorFromSetting(
        Narrow(std::wstring_view(setting, length > 1 ? static_cast<std::size_t>(length - 1) : 0)));
}

}  // namespace tovalix::win32
