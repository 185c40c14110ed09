// What tovalix-batch needs of the operating system, behind one seam: the entry point and its
// arguments, the standard streams, the input file and the locale's decimal separator.
// One implementation per platform, chosen by CMake: PlatformPosix.cpp, PlatformWindows.cpp.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace tovalix::batch {

// The program itself (main.cpp), given its arguments as UTF-8, the program's name first. The
// platform's entry point (main or wmain) prepares the streams and calls it.
int BatchMain(const std::vector<std::string>& arguments);

// The table's streams: bytes exactly as they are, no newline translation.
std::istream& TableInput();
std::ostream& TableOutput();
// The program's own words (UTF-8): messages on standard error, and --help and --version on
// standard output. A console gets them in its own terms; a file or pipe gets UTF-8.
std::ostream& MessageOutput();
std::ostream& TextOutput();

// The user's locale's decimal separator as the engine reads a setting (DecimalSeparatorFromSetting):
// its only character, or "." when it is empty, unreadable or longer than one character.
char32_t LocaleDecimalSeparator();

// An input file opened for reading in binary mode, or why it could not be.
struct OpenedInput {
    std::unique_ptr<std::istream> stream;  // null when it could not be opened
    bool isDirectory = false;
    int error = 0;  // errno's value when it could not be opened, 0 when unknown
};
// `path` is UTF-8; on Windows it is opened by its UTF-16 name, so any name works.
OpenedInput OpenInputFile(const std::string& path);

}  // namespace tovalix::batch
