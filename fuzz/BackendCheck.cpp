// Linked into every fuzz program: each is built over one arithmetic backend on purpose
// (TOVALIX_FUZZ_BACKEND), and stops at start-up when the engine it got is the other one, before
// a single input could be fuzzed or replayed against the wrong arithmetic.
#include "FloatFault.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

[[maybe_unused]] const bool kBackendChecked = [] {
    const std::string_view expected = TOVALIX_FUZZ_BACKEND;
    if (tovalix::ArithmeticBackend() != expected) {
        std::fprintf(stderr, "fuzz program built for the %s arithmetic runs over the %.*s engine\n",
                     TOVALIX_FUZZ_BACKEND, static_cast<int>(tovalix::ArithmeticBackend().size()),
                     tovalix::ArithmeticBackend().data());
        std::abort();
    }
    return true;
}();

}  // namespace
