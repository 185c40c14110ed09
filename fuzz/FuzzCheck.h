// The check every fuzz target uses for its properties: print what broke, then abort.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tovalix::fuzz {

// A byte string with everything outside printable ASCII escaped, for failure messages.
inline std::string Printable(std::string_view bytes) {
    std::string out;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F && u != '\\') {
            out += c;
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", u);
            out += buf;
        }
    }
    return out;
}

[[noreturn]] inline void Fail(const char* file, int line, const char* condition,
                              const std::string& detail) {
    std::fprintf(stderr, "%s:%d: property violated: %s\n  %s\n", file, line, condition,
                 detail.c_str());
    std::fflush(stderr);
    std::abort();
}

}  // namespace tovalix::fuzz

// Active in every build type: the Release build defines NDEBUG, so assert() would vanish.
#define FUZZ_CHECK(condition, detail)                                                   \
    do {                                                                                \
        if (!(condition)) ::tovalix::fuzz::Fail(__FILE__, __LINE__, #condition, (detail)); \
    } while (false)
