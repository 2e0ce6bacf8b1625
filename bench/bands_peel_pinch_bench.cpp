// The ticks of falling bands, peel and pinch in a real saver run on the headless display, each
// against references that move the same bytes, timed in the same run:
//   ratio              falling bands and pinch: the tick / one memcpy of the bytes it moves
//                      (target: within 1.3x); peel: the tick / its very copies repeated with
//                      memmove, since its ten passes move rows of one column that the cache
//                      still holds from the pass before, which one long memcpy would not
//   ratio_same_places  falling bands and pinch: the tick / its very copies repeated with memmove
//                      on surfaces shaped like the saver's, whole rows as one block and other
//                      rectangles row by row; this shows what the platform adds to the copies
//   ratio_memcpy       peel: the tick / one memcpy of the bytes it moves
//
// A tick is timed from the end of one drawing-tick call-back to the start of the next, so it
// holds all the engine does for it: the timer message, the contexts, the effect, the
// bookkeeping of what changed. What the coming tick will move is worked out from the effect's
// state beforehand; the references are timed just before their tick and just after it in
// turn, and the median of the per-tick ratios is reported. Read them with, e.g.
//   bands_peel_pinch_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "effects/effects.h"
#include "shell/shell.h"
#include "support/headless_run.h"
#include "support/lcg_model.h"

using namespace morvelle::testing;

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

template <typename F>
double seconds(F&& f) {
    auto start = Clock::now();
    f();
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A surface whose every page has been written, so page faults stay out of the timings.
Surface Touched(int w, int h, uint32_t seed) {
    Surface s(w, h);
    for (size_t i = 0; i < s.pixel_count(); ++i)
        s.data()[i] = static_cast<Pixel>((i * 2654435761u + seed) & 0xFFFFFF) | 0x010101;
    return s;
}

// --- What a tick moves -----------------------------------------------------------------------

enum class Place { Screen, Snapshot, StripH, StripV };

// Surfaces shaped like the saver's screen, snapshot and strips, on which the references repeat
// a tick's copies.
struct Mirror {
    Mirror(int w, int h)
        : screen(Touched(w, h, 3)),
          snapshot(Touched(w, h, 4)),
          strip_h(Touched(w, std::max(3 * (h >> 5), 1), 5)),
          strip_v(Touched(std::max(3 * (w >> 5), 1), h, 6)) {}
    Surface& at(Place place) {
        switch (place) {
            case Place::Screen:
                return screen;
            case Place::Snapshot:
                return snapshot;
            case Place::StripH:
                return strip_h;
            case Place::StripV:
                return strip_v;
        }
        return screen;
    }
    Surface screen, snapshot, strip_h, strip_v;
};

// One rectangle copied, already cut to where its destination and its source lie on their
// surfaces.
struct Copy {
    Place to, from;
    int dx, dy, w, h, sx, sy;
};

// What the coming tick copies. A tick whose copies cannot be told beforehand (they depend on
// a number not yet drawn) or that copies nothing is not timed.
struct Plan {
    bool known = false;
    size_t bytes = 0;
    std::vector<Copy> copies;

    void add(Mirror& mirror, Place to, Place from, int dx, int dy, int w, int h, int sx, int sy) {
        const Surface &d = mirror.at(to), &s = mirror.at(from);
        const int i0 = std::max({0, -dx, -sx}), i1 = std::min({w, d.width() - dx, s.width() - sx});
        const int j0 = std::max({0, -dy, -sy}),
                  j1 = std::min({h, d.height() - dy, s.height() - sy});
        if (i1 <= i0 || j1 <= j0)
            return;
        copies.push_back({to, from, dx + i0, dy + j0, i1 - i0, j1 - j0, sx + i0, sy + j0});
        bytes += static_cast<size_t>(i1 - i0) * (j1 - j0) * sizeof(Pixel);
        known = true;
    }
};

// --- References ------------------------------------------------------------------------------

// One memcpy of a plan's bytes between two distinct, pre-touched buffers.
struct MemcpyBytes {
    explicit MemcpyBytes(size_t pixels)
        : from(Touched(static_cast<int>(pixels), 1, 1)),
          to(Touched(static_cast<int>(pixels), 1, 2)) {}
    void operator()(const Plan& plan) { std::memcpy(to.data(), from.data(), plan.bytes); }
    Surface from, to;
};

// A plan's copies repeated with memmove on the mirror: rows that lie end to end in both
// surfaces as one block, other rectangles row by row, the rows of a rectangle that moves down
// within its surface taken from the bottom so that none is overwritten before it is read.
struct SamePlaces {
    explicit SamePlaces(Mirror& mirror) : mirror(mirror) {}
    void operator()(const Plan& plan) {
        for (const Copy& c : plan.copies) {
            Surface& d = mirror.at(c.to);
            Surface& s = mirror.at(c.from);
            if (c.w == d.width() && c.w == s.width()) {
                std::memmove(d.row(c.dy), s.row(c.sy),
                             static_cast<size_t>(c.w) * c.h * sizeof(Pixel));
                continue;
            }
            const size_t row_bytes = static_cast<size_t>(c.w) * sizeof(Pixel);
            const bool bottom_up = &d == &s && c.dy > c.sy;
            for (int k = 0; k < c.h; ++k) {
                const int j = bottom_up ? c.h - 1 - k : k;
                std::memmove(d.row(c.dy + j) + c.dx, s.row(c.sy + j) + c.sx, row_bytes);
            }
        }
    }
    Mirror& mirror;
};

using Reference = std::pair<std::string, std::function<void(const Plan&)>>;

// The ticks skipped before timing starts, while caches and branch predictors settle.
constexpr long kWarmupTicks = 5;
// Enough ticks for any benchmark here to find its timed ticks.
constexpr long kMaxTicks = 200000;

// Runs a saver started at `clock` on a w x h screen and times as many ticks as the benchmark has
// iterations, each against every reference of what `plan` said the tick would copy.
void TimeTicks(benchmark::State& state, uint32_t clock, int w, int h,
               const std::function<Plan()>& plan, const std::vector<Reference>& references) {
    HeadlessRun run(HeadlessRun::Options{w, h, clock});
    run.write_control_ini("[ScreenSaver.Morvelle]\nRestart=0\n");
    const size_t wanted = static_cast<size_t>(state.max_iterations);
    std::vector<double> ticks;
    std::vector<std::vector<double>> ratios(references.size());
    std::vector<double> reference_times(references.size());
    size_t bytes = 0;
    Plan next;
    bool references_first = true;
    Clock::time_point tick_start;
    auto time_references = [&] {
        for (size_t r = 0; r < references.size(); ++r)
            reference_times[r] = seconds([&] { references[r].second(next); });
    };
    run.run_saver_ticks(kMaxTicks, [&](long tick) {
        const auto tick_end = Clock::now();
        if (tick > kWarmupTicks && next.known) {
            const double t = std::chrono::duration<double>(tick_end - tick_start).count();
            if (!references_first)
                time_references();
            for (size_t r = 0; r < references.size(); ++r)
                ratios[r].push_back(t / reference_times[r]);
            ticks.push_back(t);
            bytes += next.bytes;
            references_first = !references_first;
        }
        if (ticks.size() >= wanted) {
            run.platform().windows().destroy_window(saverWindow);
            return;
        }
        next = plan();
        if (next.known && references_first)
            time_references();
        tick_start = Clock::now();
    });
    if (ticks.size() < wanted) {
        state.SkipWithError("the run ended before enough ticks were timed");
        return;
    }
    size_t i = 0;
    for (auto _ : state) state.SetIterationTime(ticks[i++]);
    for (size_t r = 0; r < references.size(); ++r)
        state.counters[references[r].first] = median(ratios[r]);
    state.counters["bytes_per_tick"] = static_cast<double>(bytes) / static_cast<double>(wanted);
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

// --- Falling bands ---------------------------------------------------------------------------

// The one block transfer of the coming tick: a band taken into the strip or the strip put on
// the screen; the tick that ends a phase copies nothing. Ticks of the other orientation are not
// timed.
Plan PlanBands(Mirror& mirror, int w, int h, bool vertical) {
    Plan plan;
    const bool v = bandOrient == 1;
    if (v != vertical)
        return plan;
    const int L = v ? w : h, a = L >> 5, b = L >> 4;
    const Place strip = v ? Place::StripV : Place::StripH;
    const bool take = bandPhase == 1 ? bandPos > L : L - bandStep * b - a < bandPos;
    if (take) {
        const int p = L - (bandStep + 1) * b;
        const Place from = bandPhase == 1 ? Place::Screen : Place::Snapshot;
        if (v)
            plan.add(mirror, strip, from, a, 0, b, h, p, 0);
        else
            plan.add(mirror, strip, from, 0, a, w, b, 0, p);
    } else if (bandStep < 17) {
        if (v)
            plan.add(mirror, Place::Screen, strip, bandPos, 0, 3 * a, h, 0, 0);
        else
            plan.add(mirror, Place::Screen, strip, 0, bandPos, w, 3 * a, 0, 0);
    }
    return plan;
}

// Arguments: width, height, 1 for bands in columns.
void BM_FallingBandsTick(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const bool vertical = state.range(2) == 1;
    // A start whose first two phases run in the wanted orientation.
    std::optional<uint32_t> clock;
    for (uint32_t c = 0; c < 200 && !clock; ++c) {
        LcgModel m(seed_for_clock(c));
        if (m.next() % 7 == kEffectFallingBands && (m.next() % 2 == 1) == vertical &&
            (m.next() % 2 == 1) == vertical)
            clock = c;
    }
    if (!clock) {
        state.SkipWithError("no start clock gives this orientation twice");
        return;
    }
    Mirror mirror(w, h);
    MemcpyBytes memcpy_bytes(static_cast<size_t>(w) * h);
    TimeTicks(state, *clock, w, h, [&] { return PlanBands(mirror, w, h, vertical); },
              {{"ratio", std::ref(memcpy_bytes)}, {"ratio_same_places", SamePlaces(mirror)}});
}

// --- Peel ------------------------------------------------------------------------------------

// Ten passes, each moving y rows of the column two rows down and taking one row from the
// snapshot; the end of a cycle puts the whole snapshot back and takes a random column, so a
// tick that goes on after it is not timed.
Plan PlanPeel(Mirror& mirror, int w, int h) {
    Plan plan;
    const int c = w >> 4;
    int column = peelColumn, row = peelRow;
    bool cycle_ended = false;
    for (int pass = 0; pass < 10; ++pass) {
        if (cycle_ended)
            return Plan{};
        const int x = c * column, y = ++row;
        plan.add(mirror, Place::Screen, Place::Screen, x, y + 1, c, y, x, y - 1);
        plan.add(mirror, Place::Screen, Place::Snapshot, x, y, c, 1, x, y);
        if (row > h) {
            row = 0;
            column = (column + 9) % 16;
            if (column == (peelLastColumn + 9) % 16) {
                plan.add(mirror, Place::Screen, Place::Snapshot, 0, 0, w, h, 0, 0);
                cycle_ended = true;
            }
        }
    }
    return plan;
}

void BM_PeelTick(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Mirror mirror(w, h);
    // Room for the passes and a whole frame.
    MemcpyBytes memcpy_bytes(static_cast<size_t>(w) * h * 2);
    TimeTicks(state, clock_choosing(kEffectPeel), w, h, [&] { return PlanPeel(mirror, w, h); },
              {{"ratio", SamePlaces(mirror)}, {"ratio_memcpy", std::ref(memcpy_bytes)}});
}

// --- Pinch -----------------------------------------------------------------------------------

// The 32 squares of the coming four passes. A tick that takes a new centre, which is random,
// is not timed.
Plan PlanPinch(Mirror& mirror) {
    if (pinchRadius + 3 > 150)
        return Plan{};
    Plan plan;
    const int cx = pinchX, cy = pinchY;
    for (int pass = 0; pass < 4; ++pass) {
        const int r = pinchRadius + pass + 1, t = r / 3, s = 2 * r / 3;
        // Destination and the step to the source, in the effect's order.
        const int squares[8][4] = {{cx - t, cy - r, 0, -1},  {cx - r, cy - t, -1, 0},
                                   {cx + t, cy - t, 1, 0},   {cx - t, cy + t, 0, 1},
                                   {cx - r, cy - r, -1, -1}, {cx + t, cy - r, 1, -1},
                                   {cx - r, cy + t, -1, 1},  {cx + t, cy + t, 1, 1}};
        for (const auto& q : squares)
            plan.add(mirror, Place::Screen, Place::Screen, q[0], q[1], s, s, q[0] + q[2],
                     q[1] + q[3]);
    }
    return plan;
}

void BM_PinchTick(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Mirror mirror(w, h);
    // The squares of four passes, at most 100 pixels a side, fit in a frame.
    MemcpyBytes memcpy_bytes(static_cast<size_t>(w) * h);
    TimeTicks(state, clock_choosing(kEffectPinch), w, h, [&] { return PlanPinch(mirror); },
              {{"ratio", std::ref(memcpy_bytes)}, {"ratio_same_places", SamePlaces(mirror)}});
}

BENCHMARK(BM_FallingBandsTick)
    ->ArgNames({"w", "h", "vertical"})
    ->Args({1920, 1080, 0})
    ->Args({1920, 1080, 1})
    ->Args({3840, 2160, 0})
    ->Args({3840, 2160, 1})
    ->Iterations(500)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PeelTick)
    ->ArgNames({"w", "h"})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Iterations(600)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PinchTick)
    ->ArgNames({"w", "h"})
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Iterations(400)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
