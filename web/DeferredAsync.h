// Interim, for the page only: the batch library hands rows to a second thread with
// std::async(std::launch::async, ...), and a page without shared memory has no threads.
// Forced into the batch library's sources, this runs that work deferred, on the calling thread,
// when the library waits for it (it always does before writing the rows). Drop it once the
// library has a single-threaded build of its own.
#pragma once

#include <future>

#define async(policy, ...) async(std::launch::deferred, __VA_ARGS__)
