// Block transfers checked pixel for pixel against a plain model written here: every destination
// pixel is decided on its own from a snapshot of the source taken before anything is written.
#include "gdi/surface.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace win16::detail {
namespace {

// No clipping at all, whatever the coordinates.
constexpr Rect kNoClip{INT_MIN, INT_MIN, INT_MAX, INT_MAX};

// Every pixel of every surface in a test is different, so a pixel from the wrong place, the wrong
// surface or nowhere shows.
Surface patterned(int w, int h, uint32_t tag) {
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.set_pixel(x, y,
                        tag << 24 | static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x));
    return s;
}

// What copy_rect must produce. `source` is read only, so passing a snapshot of the destination
// models a copy within one surface.
Surface model_copy(const Surface& destination, int dx, int dy, int w, int h, const Surface& source,
                   int sx, int sy, const Rect& clip) {
    Surface out = destination.clone();
    for (int y = 0; y < destination.height(); ++y)
        for (int x = 0; x < destination.width(); ++x) {
            const int64_t i = int64_t{x} - dx, j = int64_t{y} - dy;
            if (i < 0 || i >= w || j < 0 || j >= h || !clip.contains(x, y))
                continue;
            const int64_t u = sx + i, v = sy + j;
            if (u < 0 || u >= source.width() || v < 0 || v >= source.height())
                continue;
            out.set_pixel(x, y, source.pixel(static_cast<int>(u), static_cast<int>(v)));
        }
    return out;
}

Surface model_fill(const Surface& destination, const Rect& area, Pixel colour, const Rect& clip) {
    Surface out = destination.clone();
    for (int y = 0; y < destination.height(); ++y)
        for (int x = 0; x < destination.width(); ++x)
            if (area.contains(x, y) && clip.contains(x, y))
                out.set_pixel(x, y, colour);
    return out;
}

std::string hex(Pixel p) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08x", p);
    return text;
}

::testing::AssertionResult same_pixels(const Surface& got, const Surface& want) {
    if (got.width() != want.width() || got.height() != want.height())
        return ::testing::AssertionFailure() << "size " << got.width() << "x" << got.height()
                                             << ", want " << want.width() << "x" << want.height();
    long wrong = 0;
    int first_x = 0, first_y = 0;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            if (got.pixel(x, y) != want.pixel(x, y) && wrong++ == 0) {
                first_x = x;
                first_y = y;
            }
    if (wrong == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << wrong << " pixels differ, the first at (" << first_x << ", " << first_y
           << "): " << hex(got.pixel(first_x, first_y)) << ", want "
           << hex(want.pixel(first_x, first_y));
}

struct CopyCase {
    const char* name;
    int dx, dy, w, h, sx, sy;
    Rect clip = kNoClip;
};

std::ostream& operator<<(std::ostream& os, const CopyCase& c) {
    return os << c.name << ": dest (" << c.dx << ", " << c.dy << ") size " << c.w << "x" << c.h
              << " source (" << c.sx << ", " << c.sy << ") clip {" << c.clip.left << ", "
              << c.clip.top << ", " << c.clip.right << ", " << c.clip.bottom << "}";
}

::testing::AssertionResult copies_like_model(Surface& destination, const Surface& source,
                                             const CopyCase& c) {
    const Surface want = model_copy(destination, c.dx, c.dy, c.w, c.h, source, c.sx, c.sy, c.clip);
    copy_rect(destination, c.dx, c.dy, c.w, c.h, source, c.sx, c.sy, c.clip);
    return same_pixels(destination, want);
}

// The same copy within one surface: the model reads from a snapshot.
::testing::AssertionResult moves_like_model(Surface& surface, const CopyCase& c) {
    const Surface before = surface.clone();
    const Surface want = model_copy(before, c.dx, c.dy, c.w, c.h, before, c.sx, c.sy, c.clip);
    copy_rect(surface, c.dx, c.dy, c.w, c.h, surface, c.sx, c.sy, c.clip);
    return same_pixels(surface, want);
}

// Copies between two different surfaces on 10x10 and smaller.
const CopyCase kCopyCases[] = {
    {"whole surface", 0, 0, 10, 10, 0, 0},
    {"inside", 2, 3, 4, 5, 1, 1},
    {"one pixel at the far corner", 9, 9, 1, 1, 0, 0},
    {"from the source's far corner", 0, 0, 1, 1, 9, 9},
    {"over the right edge", 7, 2, 6, 3, 0, 0},
    {"over the bottom edge", 2, 8, 3, 6, 0, 0},
    {"over the left edge", -3, 2, 6, 3, 0, 0},
    {"over the top edge", 2, -4, 3, 6, 0, 0},
    {"over every edge", -5, -5, 30, 30, -2, -1},
    {"from over the source's right edge", 0, 0, 6, 3, 6, 0},
    {"from over the source's bottom edge", 0, 0, 3, 6, 0, 7},
    {"from negative source coordinates", 2, 2, 5, 5, -3, -2},
    {"both corners negative", -2, -2, 5, 5, -1, -3},
    {"right of the destination", 10, 0, 3, 3, 0, 0},
    {"left of the destination", -3, 0, 3, 3, 0, 0},
    {"below the destination", 0, 10, 3, 3, 0, 0},
    {"above the destination", 0, -3, 3, 3, 0, 0},
    {"right of the source", 0, 0, 3, 3, 10, 0},
    {"above the source", 0, 0, 3, 3, 0, -3},
    {"source and destination both cut", 6, -2, 8, 7, -3, 5},
    {"zero width", 0, 0, 0, 5, 0, 0},
    {"zero height", 0, 0, 5, 0, 0, 0},
    {"negative width", 5, 5, -3, 2, 0, 0},
    {"negative height", 5, 5, 2, -1, 0, 0},
    {"clip inside", 0, 0, 10, 10, 0, 0, {2, 3, 7, 8}},
    {"clip over the edges", -1, -1, 12, 12, 0, 0, {-5, 6, 4, 40}},
    {"clip cuts a shifted copy", 3, 1, 6, 6, 0, 2, {4, 0, 6, 10}},
    {"empty clip", 0, 0, 10, 10, 0, 0, {3, 3, 3, 8}},
    {"inverted clip", 0, 0, 10, 10, 0, 0, {6, 6, 2, 2}},
    {"clip outside the surface", 0, 0, 10, 10, 0, 0, {20, 20, 30, 30}},
    {"clip beside the copy", 0, 0, 4, 4, 0, 0, {5, 0, 10, 10}},
};

// The destination is 10x10 and the source is either the same size, so that whole rows lie end to
// end in both, or a different shape, so that the two row strides differ.
struct SurfacePair {
    const char* name;
    int dw, dh, sw, sh;
};
const SurfacePair kPairs[] = {
    {"same size", 10, 10, 10, 10},
    {"narrow tall source", 10, 10, 7, 13},
    {"wide short source", 10, 10, 14, 6},
};

TEST(CopyRect, BetweenSurfacesMatchesModel) {
    for (const auto& pair : kPairs)
        for (const auto& c : kCopyCases) {
            SCOPED_TRACE(std::string(pair.name) + ", " + ::testing::PrintToString(c));
            Surface destination = patterned(pair.dw, pair.dh, 1);
            const Surface source = patterned(pair.sw, pair.sh, 2);
            EXPECT_TRUE(copies_like_model(destination, source, c));
        }
}

// The model could share a mistake with the code, so the simplest facts are also stated outright.
TEST(CopyRect, CopiesNothingForEmptySizesOrClips) {
    const CopyCase nothing[] = {
        {"zero width", 0, 0, 0, 10, 0, 0},
        {"negative height", 0, 0, 10, -10, 0, 0},
        {"both negative", 0, 0, INT_MIN, INT_MIN, 0, 0},
        {"empty clip", 0, 0, 10, 10, 0, 0, {5, 5, 5, 5}},
        {"inverted clip", 0, 0, 10, 10, 0, 0, {10, 10, 0, 0}},
        {"source entirely outside", 0, 0, 10, 10, -10, 0},
    };
    const Surface source = patterned(10, 10, 2);
    for (const auto& c : nothing) {
        SCOPED_TRACE(::testing::PrintToString(c));
        Surface destination = patterned(10, 10, 1);
        copy_rect(destination, c.dx, c.dy, c.w, c.h, source, c.sx, c.sy, c.clip);
        EXPECT_TRUE(same_pixels(destination, patterned(10, 10, 1)));
    }
}

TEST(CopyRect, WholeSurfaceBecomesTheSource) {
    const Surface source = patterned(10, 10, 2);
    Surface destination = patterned(10, 10, 1);
    copy_rect(destination, 0, 0, 10, 10, source, 0, 0, kNoClip);
    EXPECT_TRUE(same_pixels(destination, source));
}

TEST(CopyRect, OnePixelSurfaces) {
    const CopyCase cases[] = {
        {"exactly", 0, 0, 1, 1, 0, 0},
        {"larger rectangle", -1, -1, 3, 3, -1, -1},
        {"oversized", 0, 0, 5, 5, 0, 0},
        {"destination beside", 1, 0, 1, 1, 0, 0},
        {"source beside", 0, 0, 1, 1, 0, 1},
        {"source before", 0, 0, 1, 1, -1, 0},
        {"clipped away", 0, 0, 1, 1, 0, 0, {1, 0, 2, 1}},
    };
    const Surface source = patterned(1, 1, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        Surface destination = patterned(1, 1, 1);
        EXPECT_TRUE(copies_like_model(destination, source, c));
        Surface alone = patterned(1, 1, 3);
        EXPECT_TRUE(moves_like_model(alone, c));
    }
}

TEST(CopyRect, EmptySurfacesAreNeitherReadNorWritten) {
    Surface empty(0, 0);
    Surface none;
    Surface destination = patterned(10, 10, 1);
    copy_rect(destination, 0, 0, 10, 10, empty, 0, 0, kNoClip);
    copy_rect(destination, 0, 0, 10, 10, none, 0, 0, kNoClip);
    EXPECT_TRUE(same_pixels(destination, patterned(10, 10, 1)));
    copy_rect(empty, 0, 0, 10, 10, destination, 0, 0, kNoClip);
    copy_rect(none, 0, 0, 10, 10, destination, 0, 0, kNoClip);
    EXPECT_EQ(empty.width(), 0);
    EXPECT_EQ(none.width(), 0);
}

// Coordinates and sizes at the ends of int: the clipping must not overflow (the sanitizer build
// turns an overflow into a failure).
TEST(CopyRect, ExtremeCoordinates) {
    const CopyCase cases[] = {
        {"huge size from the origin", 0, 0, INT_MAX, INT_MAX, 0, 0},
        {"huge size from far left", INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MIN, INT_MIN},
        {"destination at the far right", INT_MAX - 2, 0, 100, 5, 0, 0},
        {"source at the far right", 0, 0, 100, 5, INT_MAX - 2, 0},
        {"far apart", INT_MAX, INT_MAX, INT_MAX, INT_MAX, INT_MIN, INT_MIN},
        {"far apart the other way", INT_MIN, INT_MIN, INT_MAX, INT_MAX, INT_MAX, INT_MAX},
        {"source far left, huge size", 0, 0, INT_MAX, INT_MAX, INT_MIN + 5, INT_MIN + 5},
        {"negative source, lands inside", 3, 3, INT_MAX, INT_MAX, -INT_MAX, -INT_MAX},
        {"clip at the ends",
         -4,
         -4,
         INT_MAX,
         INT_MAX,
         -2,
         -3,
         {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
    };
    const Surface source = patterned(10, 10, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        Surface destination = patterned(10, 10, 1);
        EXPECT_TRUE(copies_like_model(destination, source, c));
        Surface alone = patterned(10, 10, 3);
        EXPECT_TRUE(moves_like_model(alone, c));
    }
}

// The eight directions a block can move within its own surface, and staying put.
struct Direction {
    int x, y;
};
const Direction kDirections[] = {{0, -1}, {1, -1}, {1, 0},   {1, 1}, {0, 1},
                                 {-1, 1}, {-1, 0}, {-1, -1}, {0, 0}};

TEST(CopyRect, WithinOneSurfaceReadsTheWholeSourceFirst) {
    // Each region is moved by each direction times each distance; the distances overlap the
    // source by most of it, by little of it, and not at all.
    const CopyCase regions[] = {
        {"whole surface", 0, 0, 10, 10, 0, 0},
        {"inside", 2, 3, 5, 4, 2, 3},
        {"whole rows", 0, 3, 10, 4, 0, 3},
        {"whole columns", 3, 0, 4, 10, 3, 0},
        {"one row", 1, 5, 8, 1, 1, 5},
        {"over the edges", -2, -2, 14, 14, -2, -2},
        {"clipped", 0, 0, 10, 10, 0, 0, {1, 2, 8, 7}},
    };
    for (const auto& region : regions)
        for (const auto& d : kDirections)
            for (int distance : {1, 3, 6}) {
                CopyCase c = region;
                c.dx += d.x * distance;
                c.dy += d.y * distance;
                SCOPED_TRACE(::testing::PrintToString(c) + " moved by (" +
                             std::to_string(d.x * distance) + ", " +
                             std::to_string(d.y * distance) + ")");
                Surface surface = patterned(10, 10, 1);
                EXPECT_TRUE(moves_like_model(surface, c));
            }
}

// Random rectangles, surfaces and clips, between surfaces and within one.
TEST(CopyRect, RandomCopiesMatchModel) {
    std::mt19937 random(20240611);
    auto in = [&](int lo, int hi) { return std::uniform_int_distribution(lo, hi)(random); };
    for (int n = 0; n < 20000; ++n) {
        const int dw = in(0, 12), dh = in(0, 12), sw = in(0, 12), sh = in(0, 12);
        CopyCase c{"random",   in(-8, 16), in(-8, 16), in(-3, 18),
                   in(-3, 18), in(-8, 16), in(-8, 16)};
        if (in(0, 2) > 0)
            c.clip = {in(-4, 12), in(-4, 12), in(-4, 14), in(-4, 14)};
        const bool within_one = in(0, 1) == 1;
        Surface destination = patterned(dw, dh, 1);
        const Surface source = patterned(sw, sh, 2);
        ::testing::AssertionResult result = within_one ? moves_like_model(destination, c)
                                                       : copies_like_model(destination, source, c);
        ASSERT_TRUE(result) << "case " << n << ", " << c << ", destination " << dw << "x" << dh
                            << (within_one
                                    ? " (within one surface)"
                                    : ", source " + std::to_string(sw) + "x" + std::to_string(sh));
    }
}

// Copies between surfaces w x h, and w + 5 x h + 1 as source, each checked against the model.
void check_large_copies(int w, int h) {
    const CopyCase cases[] = {
        {"whole frame", 0, 0, w, h, 0, 0},
        {"destination off line alignment", 3, 0, w - 3, h, 0, 0},
        {"source off line alignment", 0, 1, w - 1, h - 1, 1, 0},
        {"both shifted", 5, 2, w, h, 17, 1},
        {"over every edge", -7, -3, w + 20, h + 10, -2, 0},
        {"clipped", 0, 0, w, h, 0, 0, {5, 7, w - 9, h - 2}},
        {"narrow rows", 0, 0, 37, h, 11, 0},
    };
    const SurfacePair pairs[] = {
        {"same size", w, h, w, h},
        {"wider source", w, h, w + 5, h + 1},
    };
    for (const auto& pair : pairs)
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(pair.name) + ", " + ::testing::PrintToString(c) + ", " +
                         std::to_string(w) + "x" + std::to_string(h));
            Surface destination = patterned(pair.dw, pair.dh, 1);
            const Surface source = patterned(pair.sw, pair.sh, 2);
            EXPECT_TRUE(copies_like_model(destination, source, c));
        }
}

// Surfaces large enough that a copy between two of them is shared out among threads (from
// 4 MiB), and large enough that it streams past the cache too. An odd width puts most rows off
// the cache lines; each height leaves every case but the narrow one at least that size after
// cutting, and its rows do not split evenly among the threads.
TEST(CopyRect, LargeCopiesBetweenSurfacesMatchModel) {
    const int w = 1283;
    const size_t row_bytes = w * sizeof(Pixel);
    for (const size_t bytes : {size_t{5} << 20, streaming_copy_bytes()})
        check_large_copies(w, static_cast<int>(bytes / row_bytes) + 41);
}

// A whole screen moved within itself, as a scrolling effect does it.
TEST(CopyRect, LargeMoveWithinOneSurface) {
    for (const auto& d : kDirections)
        for (const Direction distance : {Direction{10, 1}, Direction{1, 10}}) {
            CopyCase c{"whole frame", d.x * distance.x, d.y * distance.y, 1920, 1080, 0, 0};
            SCOPED_TRACE(::testing::PrintToString(c));
            Surface surface = patterned(1920, 1080, 1);
            EXPECT_TRUE(moves_like_model(surface, c));
        }
}

struct FillCase {
    const char* name;
    Rect area;
    Rect clip = kNoClip;
};

// The last-level cache is read from a sysfs cache folder as the kernel writes it: the highest
// level that holds data, whatever the order of the entries and however the size is written.
TEST(LastLevelCache, ReadFromTheCacheFolder) {
    struct Entry {
        const char* level;
        const char* type;
        const char* size;
    };
    struct Case {
        const char* name;
        std::vector<Entry> entries;
        size_t expected;
    };
    const Case cases[] = {
        {"three levels",
         {{"1", "Data", "48K"},
          {"1", "Instruction", "32K"},
          {"2", "Unified", "1024K"},
          {"3", "Unified", "8192K"}},
         size_t{8} << 20},
        {"an instruction cache is no data cache",
         {{"2", "Unified", "2048K"}, {"3", "Instruction", "65536K"}},
         size_t{2} << 20},
        {"sizes in M and bare bytes",
         {{"2", "Unified", "1048576"}, {"3", "Unified", "16M"}},
         size_t{16} << 20},
        {"an unreadable size is skipped",
         {{"3", "Unified", "lots"}, {"2", "Data", "512K"}},
         size_t{512} << 10},
        {"none listed", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto folder = std::filesystem::temp_directory_path() /
                            ("morvelle-cache-" + std::to_string(::getpid()));
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        int index = 0;
        for (const Entry& e : c.entries) {
            const auto entry = folder / ("index" + std::to_string(index++));
            std::filesystem::create_directory(entry);
            std::ofstream(entry / "level") << e.level << "\n";
            std::ofstream(entry / "type") << e.type << "\n";
            std::ofstream(entry / "size") << e.size << "\n";
        }
        // Other entries of the folder (uevent, power) are no caches.
        std::ofstream(folder / "uevent") << "\n";
        EXPECT_EQ(last_level_cache_bytes(folder.string()), c.expected);
        std::filesystem::remove_all(folder);
    }
    EXPECT_EQ(last_level_cache_bytes("/nonexistent/cache"), 0u);
}

TEST(FillRect, MatchesModel) {
    const FillCase cases[] = {
        {"whole surface", {0, 0, 10, 10}},
        {"inside", {2, 3, 5, 9}},
        {"whole rows", {0, 4, 10, 6}},
        {"one pixel", {9, 0, 10, 1}},
        {"over every edge", {-3, -3, 13, 13}},
        {"over the right and bottom", {7, 8, 20, 20}},
        {"negative corner", {-5, -5, 2, 3}},
        {"outside", {10, 0, 12, 10}},
        {"above", {0, -5, 10, 0}},
        {"empty", {4, 4, 4, 9}},
        {"inverted", {8, 8, 2, 2}},
        {"clipped", {0, 0, 10, 10}, {3, 1, 6, 9}},
        {"clip over the edges", {1, 1, 9, 9}, {-4, 5, 40, 40}},
        {"empty clip", {0, 0, 10, 10}, {5, 5, 2, 9}},
        {"clip beside", {0, 0, 4, 4}, {4, 0, 10, 10}},
        {"ends of int", {INT_MIN, INT_MIN, INT_MAX, INT_MAX}},
    };
    constexpr Pixel kColour = 0x00ABCDEF;
    for (const auto& c : cases)
        for (const auto& size : {Direction{10, 10}, Direction{1, 1}, Direction{7, 3}}) {
            SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(size.x) + "x" +
                         std::to_string(size.y));
            Surface surface = patterned(size.x, size.y, 1);
            const Surface want = model_fill(surface, c.area, kColour, c.clip);
            fill_rect(surface, c.area, kColour, c.clip);
            EXPECT_TRUE(same_pixels(surface, want));
        }
}

TEST(FillRect, LargeSurface) {
    for (const Rect area :
         {Rect{0, 0, 1920, 1080}, Rect{0, 5, 1920, 1000}, Rect{3, 1, 1917, 1080}}) {
        Surface surface = patterned(1920, 1080, 1);
        const Surface want = model_fill(surface, area, 0x123456, kNoClip);
        fill_rect(surface, area, 0x123456, kNoClip);
        EXPECT_TRUE(same_pixels(surface, want));
    }
}

TEST(Surface, StartsBlackAndClonesIndependently) {
    Surface surface(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(surface.pixel(x, y), kBlack);
    surface.set_pixel(1, 2, 0x00FF00);
    Surface copy = surface.clone();
    EXPECT_EQ(copy, surface);
    copy.set_pixel(3, 0, 0x0000FF);
    EXPECT_FALSE(copy == surface);
    EXPECT_EQ(surface.pixel(3, 0), kBlack);
    EXPECT_EQ(copy.pixel(1, 2), 0x00FF00u);
}

// A surface over memory it does not own draws into that memory, row after row, and leaves it
// to its owner when it goes; its clone owns a copy.
TEST(Surface, OverOuterMemoryDrawsThereAndLeavesIt) {
    std::vector<Pixel> memory(6 * 4, 0x123456);
    Surface clone;
    {
        Surface outer = Surface::over(memory.data(), 6, 4);
        EXPECT_EQ(outer.data(), memory.data());
        fill_rect(outer, {1, 2, 3, 4}, 0xABCDEF, outer.bounds());
        clone = outer.clone();
    }
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) {
            const Pixel want = (x >= 1 && x < 3 && y >= 2) ? 0xABCDEF : 0x123456;
            EXPECT_EQ(memory[static_cast<size_t>(y) * 6 + x], want) << x << "," << y;
            EXPECT_EQ(clone.pixel(x, y), want);
        }
    EXPECT_NE(clone.data(), memory.data());
}

TEST(Surface, NegativeSizeIsEmpty) {
    Surface surface(-3, 5);
    EXPECT_EQ(surface.width(), 0);
    EXPECT_EQ(surface.pixel_count(), 0u);
    EXPECT_TRUE(surface.bounds().empty());
}

}  // namespace
}  // namespace win16::detail
