// Text between the program and Windows, for both Windows programs (Tovalix.exe and
// tovalix-batch.exe): UTF-8 and the system's UTF-16, and the user's decimal separator.
#pragma once

#include <string>
#include <string_view>

namespace tovalix::win32 {

// UTF-8 to UTF-16 and back; an empty text, or one the system cannot convert, gives an empty one.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// The decimal separator of the user's locale (Region settings), read as the engine reads a
// setting (DecimalSeparatorFromSetting): "." when it cannot be read.
char32_t UserDecimalSeparator();

}  // namespace tovalix::win32
