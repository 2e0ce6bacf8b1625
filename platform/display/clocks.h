// The clocks a display measures itself by: steady micro- and milliseconds for its own waits and
// pacing, and CLOCK_MONOTONIC nanoseconds for the moment of the first frame, which the benchmark
// compares with its own readings.
#pragma once

#include <chrono>
#include <cstdint>
#include <ctime>

namespace win16::detail {

inline uint64_t steady_us() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

inline uint64_t steady_ms() {
    return steady_us() / 1000;
}

inline int64_t monotonic_ns() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace win16::detail
