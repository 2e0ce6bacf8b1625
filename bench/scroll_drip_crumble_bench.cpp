// The ticks of scroll, drip and crumble, and the whole-frame transfers of the engine, each
// against a reference that moves the same bytes, measured in the same run:
//   scroll tick          / memcpy of one frame
//   drip tick            / the same row moves done with memmove
//   crumble tick         / pixman_blt and pixman_fill of the same blocks
//   BitBlt snapshot->screen, whole frame          / memcpy of one frame
//   BitBlt within the screen, one row down and ten pixels right / memcpy of one frame
// Read the `ratio` counter, e.g.
//   scroll_drip_crumble_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "paired.h"
#include "saver_fixture.h"

using namespace morvelle::bench;

namespace {

// The program's generator, modelled so the references move the very blocks the effect moves.
struct Lcg {
    uint32_t state;
    int mod(int n) {
        state = state * 214013u + 2531011u;
        return static_cast<int>((state >> 16) & 0x7FFF) % n;
    }
};

// What GetPixel answers for a point the context cannot reach.
constexpr COLORREF kNoPixel = 0xFFFFFFFF;

// A tick is only worth timing when the saver's context reaches the far corner of the screen:
// a context clipped to less would make every tick look cheap.
bool DrawsWholeScreen(benchmark::State& state, SaverFixture& saver, int w, int h) {
    bool reached = false;
    saver.tick([&](HDC screen) { reached = GetPixel(screen, w - 1, h - 1) != kNoPixel; });
    if (!reached)
        state.SkipWithError("the saver's context does not reach the whole screen");
    return reached;
}

struct Frame {
    Surface from, to;
    Frame(int w, int h) : from(patterned_surface(w, h, 1)), to(patterned_surface(w, h, 2)) {}
    void copy() { std::memcpy(to.data(), from.data(), from.pixel_count() * sizeof(Pixel)); }
};

void BM_ScrollTick(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    SaverFixture saver(w, h);
    if (!DrawsWholeScreen(state, saver, w, h))
        return;
    Frame frame(w, h);
    EffectScroll(0, 0);
    uint32_t seed = 1;
    run_paired(
        state, [&] { SeedRandom(seed++); }, [&] { frame.copy(); },
        [&] { saver.tick([](HDC screen) { EffectScroll(screen, 1); }); });
}

// The bands a drip tick moves, as the effect draws them.
struct Band {
    int left, right;
};
std::vector<Band> DripBands(uint32_t seed, int w) {
    Lcg lcg{seed};
    std::vector<Band> bands;
    for (int pass = 0; pass < 4; ++pass) {
        int a = lcg.mod(w), b = lcg.mod(w);
        bands.push_back({std::min(a, b), std::max(a, b)});
    }
    return bands;
}

void BM_DripTick(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    SaverFixture saver(w, h);
    if (!DrawsWholeScreen(state, saver, w, h))
        return;
    Surface copy = patterned_surface(w, h, 3);
    uint32_t seed = 1;
    std::vector<Band> bands;
    run_paired(
        state,
        [&] {
            SeedRandom(seed);
            bands = DripBands(seed++, w);
        },
        [&] {
            for (const Band& band : bands) {
                const size_t bytes = static_cast<size_t>(band.right - band.left) * sizeof(Pixel);
                for (int y = h - 2; y >= 0; --y)
                    std::memmove(copy.row(y + 1) + band.left, copy.row(y) + band.left, bytes);
                std::memset(copy.row(0) + band.left, 0, bytes);
            }
        },
        [&] { saver.tick([](HDC screen) { EffectDrip(screen); }); });
}

// The blocks of one crumble tick, as the effect draws them.
struct Block {
    int x, y, w, h, drop;
};
std::vector<Block> CrumbleBlocks(uint32_t seed, int w, int h) {
    Lcg lcg{seed};
    int bw = lcg.mod(16) + 24, bh = lcg.mod(16) + 24;
    std::vector<Block> blocks;
    for (int i = 0; i < 250; ++i) {
        int x = lcg.mod(bw + w) - (bw >> 1);
        int y = lcg.mod(h) - bh;
        blocks.push_back({x, y, bw, bh, bh >> 1});
    }
    return blocks;
}

void BM_CrumbleTick(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    SaverFixture saver(w, h);
    if (!DrawsWholeScreen(state, saver, w, h))
        return;
    Surface copy = patterned_surface(w, h, 3);
    auto* bits = reinterpret_cast<uint32_t*>(copy.data());
    const int stride = w;  // in 32-bit units, as pixman wants it
    uint32_t seed = 1;
    std::vector<Block> blocks;
    run_paired(
        state,
        [&] {
            SeedRandom(seed);
            blocks = CrumbleBlocks(seed++, w, h);
        },
        [&] {
            // pixman does no clipping of its own, so each block is cut to the screen first.
            // pixman_blt copies the rows top-down, so where a block overlaps itself its lower
            // half gets rows that were already moved. It still reads and writes the same lines
            // as the effect, and top-down is if anything a little faster than the bottom-up
            // order the effect needs, so the reference is not made slow by it.
            for (const Block& b : blocks) {
                int dy = b.y + b.drop;
                int left = std::max(b.x, 0), right = std::min(b.x + b.w, w);
                if (b.y < 0) {
                    int top = std::max(dy, 0), bottom = std::min(dy + b.h, h);
                    if (left < right && top < bottom)
                        pixman_fill(bits, stride, 32, left, top, right - left, bottom - top, 0);
                    continue;
                }
                int bottom = std::min(dy + b.h, h);
                if (left < right && dy < bottom)
                    pixman_blt(bits, bits, stride, stride, 32, 32, left, b.y, left, dy,
                               right - left, bottom - dy);
            }
        },
        [&] { saver.tick([](HDC screen) { EffectCrumble(screen); }); });
}

void BM_BitBltFrameFromSnapshot(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    SaverFixture saver(w, h);
    if (!DrawsWholeScreen(state, saver, w, h))
        return;
    Frame frame(w, h);
    run_paired(
        state, [] {}, [&] { frame.copy(); },
        [&] {
            saver.tick([&](HDC screen) {
                HDC memory = CreateCompatibleDC(screen);
                HGDIOBJ first = SelectObject(memory, desktopSnapshot);
                BitBlt(screen, 0, 0, w, h, memory, 0, 0, SRCCOPY);
                SelectObject(memory, first);
                DeleteDC(memory);
            });
        });
}

// The screen one row down and ten pixels right, as the model of that BitBlt: every pixel moved
// from the copy of the screen taken before it, the pixels above and left of the moved block
// kept.
constexpr int kShiftX = 10;
constexpr int kShiftY = 1;
Surface ShiftedModel(const Surface& before) {
    Surface after = before.clone();
    const size_t moved_bytes = static_cast<size_t>(before.width() - kShiftX) * sizeof(Pixel);
    for (int y = kShiftY; y < before.height(); ++y)
        std::memcpy(after.row(y) + kShiftX, before.row(y - kShiftY), moved_bytes);
    return after;
}

void BM_BitBltFrameShiftedWithinScreen(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    SaverFixture saver(w, h);
    if (!DrawsWholeScreen(state, saver, w, h))
        return;
    // A copy that overwrites its source as it reads is timed only once it is seen right.
    const Surface expected = ShiftedModel(saver.screen());
    saver.tick([&](HDC screen) { BitBlt(screen, kShiftX, kShiftY, w, h, screen, 0, 0, SRCCOPY); });
    if (!(saver.screen() == expected)) {
        state.SkipWithError("the shifted BitBlt differs from the shifted screen");
        return;
    }
    Frame frame(w, h);
    run_paired(
        state, [] {}, [&] { frame.copy(); },
        [&] {
            saver.tick(
                [&](HDC screen) { BitBlt(screen, kShiftX, kShiftY, w, h, screen, 0, 0, SRCCOPY); });
        });
}

#define SIZES \
    ->Args({1920, 1080})->Args({3840, 2160})->UseManualTime()->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_ScrollTick) SIZES;
BENCHMARK(BM_DripTick) SIZES;
BENCHMARK(BM_CrumbleTick) SIZES;
BENCHMARK(BM_BitBltFrameFromSnapshot) SIZES;
BENCHMARK(BM_BitBltFrameShiftedWithinScreen) SIZES;

}  // namespace

BENCHMARK_MAIN();
