// Block transfers against a plain memory copy of the same bytes, timed in the same run (see
// paired.h); the counter `ratio` is the figure. Run with repetitions and read the median rows:
//   blit_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "gdi/surface.h"
#include "paired.h"

namespace {

using win16::detail::copy_rect;
using win16::detail::fill_rect;
using win16::detail::Pixel;
using win16::detail::Rect;
using win16::detail::Surface;

// A surface whose every page has been written, so page faults stay out of the timings.
Surface patterned(int w, int h, uint32_t seed) {
    Surface s(w, h);
    for (size_t i = 0; i < s.pixel_count(); ++i)
        s.data()[i] = static_cast<Pixel>((i * 2654435761u + seed) & 0xFFFFFF);
    return s;
}

// Times `baseline` and `operation` in turn and counts the bytes the operation moves.
template <typename Baseline, typename Operation>
void time_against(benchmark::State& state, Baseline&& baseline, Operation&& operation,
                  size_t bytes) {
    morvelle::bench::run_paired(
        state, [] {}, baseline, operation);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// std::memcpy of one frame between two distinct, pre-touched buffers.
struct FrameMemcpy {
    Surface from, to;
    FrameMemcpy(int w, int h) : from(patterned(w, h, 1)), to(patterned(w, h, 2)) {}
    void operator()() { std::memcpy(to.data(), from.data(), from.pixel_count() * sizeof(Pixel)); }
};

// A whole frame from one surface to another.
void BM_CopyFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    FrameMemcpy baseline(w, h);
    Surface source = patterned(w, h, 3);
    Surface destination = patterned(w, h, 4);
    copy_rect(destination, 0, 0, w, h, source, 0, 0, destination.bounds());
    if (!(destination == source)) {
        state.SkipWithError("copy differs from its source");
        return;
    }
    time_against(
        state, baseline,
        [&] { copy_rect(destination, 0, 0, w, h, source, 0, 0, destination.bounds()); },
        source.pixel_count() * sizeof(Pixel));
    // Whether this copy went past the cache, by the threshold this machine's cache gave.
    state.counters["streams"] =
        source.pixel_count() * sizeof(Pixel) >= win16::detail::streaming_copy_bytes();
    state.counters["llc_mib"] =
        static_cast<double>(win16::detail::streaming_copy_bytes() * 2) / (1 << 20);
}

// The whole frame within one surface, one row down and ten pixels right: the source is
// overwritten as it is read.
constexpr int kShiftX = 10;
constexpr int kShiftY = 1;

bool shifted_correctly(const Surface& before, const Surface& after) {
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            bool moved = x >= kShiftX && y >= kShiftY;
            Pixel want = moved ? before.pixel(x - kShiftX, y - kShiftY) : before.pixel(x, y);
            if (after.pixel(x, y) != want)
                return false;
        }
    return true;
}

void BM_CopyOverlappingFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    FrameMemcpy baseline(w, h);
    Surface surface = patterned(w, h, 5);
    Surface before = surface.clone();
    copy_rect(surface, kShiftX, kShiftY, w, h, surface, 0, 0, surface.bounds());
    if (!shifted_correctly(before, surface)) {
        state.SkipWithError("overlapping copy is wrong");
        return;
    }
    time_against(
        state, baseline,
        [&] { copy_rect(surface, kShiftX, kShiftY, w, h, surface, 0, 0, surface.bounds()); },
        surface.pixel_count() * sizeof(Pixel));
}

// A whole frame filled with one colour, against std::memset of the same bytes.
void BM_FillFrame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    Surface plain = patterned(w, h, 6);
    Surface surface = patterned(w, h, 7);
    const size_t bytes = surface.pixel_count() * sizeof(Pixel);
    int colour = 0;
    time_against(
        state, [&] { std::memset(plain.data(), ++colour & 0xFF, bytes); },
        [&] { fill_rect(surface, surface.bounds(), static_cast<Pixel>(colour), surface.bounds()); },
        bytes);
}

// One tick of a small-block effect: many 24..39 px squares, each moved a few pixels within the
// screen so that it overlaps itself. The baseline moves the same rows with memmove and nothing
// else, so the ratio shows what clipping and dispatch add per call.
struct SmallMove {
    int x, y, size, dx, dy;
};

constexpr int kMovesPerTick = 250;

void BM_SmallOverlappingCopies(benchmark::State& state) {
    const int w = 1920, h = 1080;
    Surface surface = patterned(w, h, 8);
    std::mt19937 random(12345);
    std::vector<SmallMove> moves;
    for (int i = 0; i < kMovesPerTick; ++i) {
        int size = std::uniform_int_distribution(24, 39)(random);
        moves.push_back({std::uniform_int_distribution(8, w - size - 8)(random),
                         std::uniform_int_distribution(8, h - size - 8)(random), size,
                         std::uniform_int_distribution(-3, 3)(random),
                         std::uniform_int_distribution(-3, 3)(random)});
    }
    size_t bytes = 0;
    for (const auto& m : moves) bytes += static_cast<size_t>(m.size) * m.size * sizeof(Pixel);
    const Rect clip = surface.bounds();
    time_against(
        state,
        [&] {
            for (const auto& m : moves) {
                const size_t row_bytes = static_cast<size_t>(m.size) * sizeof(Pixel);
                const bool downward = m.dy > 0;
                for (int j = 0; j < m.size; ++j) {
                    int r = downward ? m.size - 1 - j : j;
                    std::memmove(surface.row(m.y + m.dy + r) + m.x + m.dx,
                                 surface.row(m.y + r) + m.x, row_bytes);
                }
            }
        },
        [&] {
            for (const auto& m : moves)
                copy_rect(surface, m.x + m.dx, m.y + m.dy, m.size, m.size, surface, m.x, m.y, clip);
        },
        bytes);
}

void frame_sizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})->Args({3840, 2160});
    b->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_CopyFrame)->Apply(frame_sizes);
BENCHMARK(BM_CopyOverlappingFrame)->Apply(frame_sizes);
BENCHMARK(BM_FillFrame)->Apply(frame_sizes);
BENCHMARK(BM_SmallOverlappingCopies)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
