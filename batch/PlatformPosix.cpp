// The platform seam on POSIX systems (glibc, musl, emscripten's node programs).
#include "Platform.h"

#include "NumberText.h"

#include <cerrno>
#include <clocale>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace tovalix::batch {

std::istream& TableInput() { return std::cin; }
std::ostream& TableOutput() { return std::cout; }
std::ostream& MessageOutput() { return std::cerr; }
std::ostream& TextOutput() { return std::cout; }

char32_t LocaleDecimalSeparator() {
    std::setlocale(LC_ALL, "");
    const std::lconv* numeric = std::localeconv();
    return DecimalSeparatorFromSetting(
        numeric != nullptr && numeric->decimal_point != nullptr ? numeric->decimal_point : "");
}

OpenedInput OpenInputFile(const std::string& path) {
    OpenedInput opened;
    // A directory opens for reading on some systems and only fails at the first read.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        opened.isDirectory = true;
        return opened;
    }
    errno = 0;
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file) {
        opened.error = errno;
        return opened;
    }
    opened.stream = std::move(file);
    return opened;
}

}  // namespace tovalix::batch

int main(int argc, char** argv) {
    // The streams are not shared with C stdio: unsynchronised, they buffer, which is faster.
    std::ios::sync_with_stdio(false);
    return tovalix::batch::BatchMain(std::vector<std::string>(argv, argv + argc));
}
