// Timing an operation against its reference in the same run. Each iteration times both, in
// alternating order, and the median of the per-iteration ratios is reported as the counter
// `ratio`: the machine is shared and noisy, pairing keeps a burst of noise from landing on one
// side only, and the median drops the pairs it spoiled.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace morvelle::bench {

template <typename F>
double seconds(F&& f) {
    auto start = std::chrono::steady_clock::now();
    f();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// `prepare` runs before each pair, outside the timings; the iteration's time is the operation's
// (register the benchmark with UseManualTime()).
template <typename Prepare, typename Reference, typename Operation>
void run_paired(benchmark::State& state, Prepare&& prepare, Reference&& reference,
                Operation&& operation) {
    std::vector<double> ratios;
    bool reference_first = true;
    for (auto _ : state) {
        prepare();
        double ref = 0, op = 0;
        if (reference_first) {
            ref = seconds(reference);
            op = seconds(operation);
        } else {
            op = seconds(operation);
            ref = seconds(reference);
        }
        reference_first = !reference_first;
        state.SetIterationTime(op);
        ratios.push_back(op / ref);
    }
    state.counters["ratio"] = median(ratios);
}

}  // namespace morvelle::bench
