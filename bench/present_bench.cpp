// The presenting path without an X server: changed rectangles go through the pending record's
// merge and take, then a stand-in of the server copies each taken rectangle out of a
// shared-memory image into its framebuffer, as Xvfb does for XShmPutImage. The reference is a
// memcpy of the bytes that changed in one block, so that pixels sent beyond those count
// against the path; "sent/changed" says how many more it sends.
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

#include "display/sdl/pending_changes.h"
#include "paired.h"

namespace {

using win16::detail::PendingChanges;
using win16::detail::Pixel;
using win16::detail::Rect;

// An image in a System V shared-memory segment, as the XShm presenter makes it.
class SharedImage {
  public:
    SharedImage(int width, int height) : m_width(width), m_height(height) {
        const size_t bytes = static_cast<size_t>(width) * height * sizeof(Pixel);
        int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            throw std::runtime_error("no shared memory");
        void* address = shmat(id, nullptr, 0);
        shmctl(id, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1))
            throw std::runtime_error("cannot attach shared memory");
        m_pixels = static_cast<Pixel*>(address);
        std::memset(m_pixels, 0x5a, bytes);
    }
    ~SharedImage() { shmdt(m_pixels); }
    SharedImage(const SharedImage&) = delete;
    SharedImage& operator=(const SharedImage&) = delete;
    Pixel* row(int y) { return m_pixels + static_cast<size_t>(y) * m_width; }
    size_t bytes() const { return static_cast<size_t>(m_width) * m_height * sizeof(Pixel); }

  private:
    int m_width, m_height;
    Pixel* m_pixels;
};

// What the server does with one frame: each rectangle row by row into its framebuffer.
void server_copy(std::vector<Pixel>& framebuffer, int width, SharedImage& image,
                 const std::vector<Rect>& rects) {
    for (const Rect& r : rects)
        for (int y = r.top; y < r.bottom; ++y)
            std::memcpy(framebuffer.data() + static_cast<size_t>(y) * width + r.left,
                        image.row(y) + r.left, static_cast<size_t>(r.width()) * sizeof(Pixel));
}

// One frame's changes: two ticks of crumbling blocks, or a whole screen as scroll makes.
std::vector<std::vector<Rect>> frame_changes(const std::string& kind, int width, int height,
                                             std::mt19937& random) {
    if (kind == "screen")
        return {{{0, 0, width, height}}};
    std::vector<std::vector<Rect>> ticks;
    std::uniform_int_distribution<int> side(24, 39), x(-20, width), y(-20, height);
    for (int tick = 0; tick < 2; ++tick) {
        const int w = side(random), h = side(random);
        std::vector<Rect> blocks;
        for (int i = 0; i < 250; ++i) {
            int left = x(random), top = y(random);
            blocks.push_back({left, top, left + w, top + h});
        }
        ticks.push_back(blocks);
    }
    return ticks;
}

void present(benchmark::State& state, const std::string& kind, bool server_copies = true) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    SharedImage image(width, height);
    std::vector<Pixel> framebuffer(static_cast<size_t>(width) * height, 0);
    std::vector<Pixel> reference_from(framebuffer.size(), 1), reference_to(framebuffer.size(), 2);
    PendingChanges pending(width, height);
    std::mt19937 random(5);
    std::vector<std::vector<Rect>> ticks;
    size_t changed_bytes = 0, sent_bytes = 0;
    morvelle::bench::run_paired(
        state,
        [&] {
            ticks = frame_changes(kind, width, height, random);
            // The bytes that changed, and those the path sends, by a dry run on a record of
            // its own: a single add of every tick counts what they cover together.
            PendingChanges dry(width, height);
            std::vector<Rect> all;
            for (const auto& tick : ticks) all.insert(all.end(), tick.begin(), tick.end());
            changed_bytes = dry.add(all) * sizeof(Pixel);
            sent_bytes = win16::detail::area_of(dry.take(UINT64_MAX)) * sizeof(Pixel);
        },
        [&] { std::memcpy(reference_to.data(), reference_from.data(), changed_bytes); },
        [&] {
            for (const auto& tick : ticks) pending.add(tick);
            const std::vector<Rect>& taken = pending.take(UINT64_MAX);
            if (server_copies)
                server_copy(framebuffer, width, image, taken);
        });
    state.counters["changed_bytes"] = static_cast<double>(changed_bytes);
    state.counters["sent/changed"] =
        static_cast<double>(sent_bytes) / static_cast<double>(std::max<size_t>(changed_bytes, 1));
}

void BM_PresentCrumbleFrame(benchmark::State& state) {
    present(state, "crumble");
}
// The record's own part of it: the ticks added, the frame taken, nothing copied.
void BM_PendingCrumbleFrame(benchmark::State& state) {
    present(state, "crumble", false);
}
void BM_PresentWholeScreen(benchmark::State& state) {
    present(state, "screen");
}

BENCHMARK(BM_PresentCrumbleFrame)->Args({1920, 1080})->Args({3840, 2160})->UseManualTime();
BENCHMARK(BM_PendingCrumbleFrame)->Args({1920, 1080})->UseManualTime();
BENCHMARK(BM_PresentWholeScreen)->Args({1920, 1080})->Args({3840, 2160})->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
