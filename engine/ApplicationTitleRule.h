// The application title rule, without the case mapping, which each front end takes from its
// platform: the executable's file name without its directory and without everything from its
// first "." on; the first character stays as it is and the rest goes to lower case.
#pragma once

#include <string_view>

namespace tovalix {

struct ApplicationTitleParts {
    std::u16string_view first;  // the first character (two units for a surrogate pair)
    std::u16string_view rest;   // to be turned to lower case
};

// `separators` are the characters that end a directory: "/" on Linux, "\\/" on Windows.
ApplicationTitleParts SplitApplicationTitle(std::u16string_view executablePath,
                                            std::u16string_view separators);

}  // namespace tovalix
