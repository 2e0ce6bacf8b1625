// Animated GIF output, read back with giflib's decoder and played frame by frame.
#include "imaging/gif_writer.h"

#include <gif_lib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "support/file_conditions.h"
#include "tests/platform/imaging/image_test_files.h"

namespace win16::detail {
namespace {

using morvelle_test::ScratchFolder;
using ::testing::HasSubstr;

// A GIF as a viewer shows it: the screen after each frame, and each frame's delay.
struct Played {
    int width = 0;
    int height = 0;
    int image_count = 0;
    // One full-size copy of the canvas for each image in the file, so a frame that repeats its
    // predecessor still has its own entry.
    std::vector<Surface> screens;
    // In the unit the graphics control block stores, hundredths of a second; the same unit
    // add_frame is given in these tests.
    std::vector<int> delays;
    bool loops = false;
};

// Decodes the file with giflib and composes the frames by hand. A file that cannot be opened or
// read adds a test failure and returns an empty result, so callers check the number of screens
// with ASSERT before they index into them.
Played play(const std::filesystem::path& path) {
    Played played;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        ADD_FAILURE() << "giflib cannot open " << path << ": " << GifErrorString(error);
        return played;
    }
    // DGifSlurp reads the whole file into gif->SavedImages, which belongs to gif. The handle
    // therefore stays open until the last frame has been copied out, and the failure path has to
    // close it too.
    if (DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "giflib cannot read " << path << ": " << GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return played;
    }
    played.width = gif->SWidth;
    played.height = gif->SHeight;
    played.image_count = gif->ImageCount;
    // giflib files the extensions read before an image with that image.
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            // The looping extension opens with an 11-byte block: an 8-byte application name and a
            // 3-byte code. The length is compared first so that memcmp cannot read past a shorter
            // block. The repeat count that follows is not looked at.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0)
                played.loops = true;
        }
    }
    // One canvas serves the whole animation and is not cleared between images. A frame that covers
    // just part of it keeps the earlier pixels around it, as in a viewer.
    Surface screen(gif->SWidth, gif->SHeight);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        // A frame's own colour table takes precedence over the file's shared one. With neither,
        // map is null and the pixel loop below is skipped after the failure is recorded.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        EXPECT_NE(map, nullptr) << "frame " << i << " has no colours";
        EXPECT_FALSE(desc.Interlace);
        for (int y = 0; y < desc.Height && map; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                // The raster holds just the frame's own rectangle, so a row is desc.Width long,
                // not the canvas width; Left and Top move the pixel to its place on the canvas.
                const int index = image.RasterBits[y * desc.Width + x];
                EXPECT_LT(index, map->ColorCount);
                const GifColorType c = map->Colors[index];
                screen.set_pixel(desc.Left + x, desc.Top + y, rgb_pixel(c.Red, c.Green, c.Blue));
            }
        }
        // The call fails for an image without a graphics control block, so this also demands that
        // each frame carries one.
        GraphicsControlBlock control{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        // Every frame is drawn over the one before and left in place.
        EXPECT_NE(control.DisposalMode, DISPOSE_BACKGROUND);
        EXPECT_NE(control.DisposalMode, DISPOSE_PREVIOUS);
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
        played.delays.push_back(control.DelayTime);
        // A copy is stored because later frames go on drawing over the same canvas.
        played.screens.push_back(screen.clone());
    }
    DGifCloseFile(gif, &error);
    return played;
}

// A frame of a few colours: a background and a square that moves with `step`.
Surface few_colour_frame(int width, int height, int step) {
    // Step 1 puts the square's left edge at x = 3 and makes the bottom bar white; step 2 moves it
    // to x = 6 and makes the bar dark blue. The corner pixel is set last, a colour used once that
    // a palette must not drop.
    Surface s(width, height);
    fill_rect(s, s.bounds(), 0x008080, s.bounds());
    fill_rect(s, {step * 3, 2, step * 3 + 8, 10}, 0xFF0000, s.bounds());
    fill_rect(s, {0, height - 4, width, height}, step % 2 ? 0xFFFFFF : 0x000080, s.bounds());
    s.set_pixel(width - 1, 0, 0x123456);
    return s;
}

// A frame with many thousands of colours: smooth gradients in all three channels.
Surface gradient_frame(int width, int height, int shift) {
    // Width and height must be at least 2, as the red and green ramps divide by one less. Blue
    // stays in range for shifts up to 40: at the last pixel of a 64x48 frame with shift 40 it is
    // 150 * 255 / 152 = 251.
    Surface s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.set_pixel(
                x, y,
                rgb_pixel(static_cast<uint8_t>(x * 255 / (width - 1)),
                          static_cast<uint8_t>(y * 255 / (height - 1)),
                          static_cast<uint8_t>((x + y + shift) * 255 / (width + height + 40))));
    return s;
}

TEST(GifWriter, FewColourFramesPlayBackExactly) {
    ScratchFolder folder;
    const auto path = folder / "few.gif";
    // Zero and a long delay are included to show that neither is raised, capped or rounded on the
    // way through the file.
    const std::vector<int> delays = {5, 10, 0, 250};
    std::vector<Surface> frames;
    for (int i = 0; i < 4; ++i) frames.push_back(few_colour_frame(40, 30, i));
    frames[2] = frames[1].clone();  // a frame without change must still count and keep its delay
    {
        GifWriter writer;
        writer.open(path, 40, 30);
        for (size_t i = 0; i < frames.size(); ++i) writer.add_frame(frames[i], delays[i]);
        writer.close();
    }
    const Played played = play(path);
    EXPECT_EQ(played.width, 40);
    EXPECT_EQ(played.height, 30);
    // Frames 1 and 2 are identical, so a count of 4 shows they were not merged into one image.
    EXPECT_EQ(played.image_count, 4);
    EXPECT_EQ(played.delays, delays);
    EXPECT_TRUE(played.loops);
    ASSERT_EQ(played.screens.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(played.screens[i] == frames[i]) << "frame " << i;
    // The finished file is alone in the folder: no temporary file remains beside it.
    EXPECT_EQ(folder.names(), std::set<std::string>{"few.gif"});
}

// 256 entries is the largest colour table GIF allows, so this is the last case that can be exact.
// The red value i makes each colour distinct; i = 17 lands at (1, 1) as red 17, green 238, blue
// 119.
TEST(GifWriter, ExactlyTwoHundredFiftySixColoursStayExact) {
    ScratchFolder folder;
    const auto path = folder / "256.gif";
    Surface frame(16, 16);
    for (int i = 0; i < 256; ++i)
        frame.set_pixel(i % 16, i / 16,
                        rgb_pixel(static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                  static_cast<uint8_t>(i * 7)));
    GifWriter writer;
    writer.open(path, 16, 16);
    writer.add_frame(frame, 1);
    writer.close();
    const Played played = play(path);
    ASSERT_EQ(played.screens.size(), 1u);
    EXPECT_TRUE(played.screens[0] == frame);
}

// Dithering trades each pixel's error for the right colour on average over a small area, so the
// comparison is of the mean colours of 4x4 blocks.
struct BlockError {
    double mean = 0;
    double worst = 0;
};

// Compares whole 4x4 blocks, one channel at a time, so a block counts three times towards the
// mean. Leftover columns and rows are ignored. The surfaces must be at least 4x4, or the mean is
// divided by zero, and b must be no smaller than a.
BlockError block_error(const Surface& a, const Surface& b) {
    constexpr int kBlock = 4;
    BlockError error;
    int blocks = 0;
    for (int by = 0; by + kBlock <= a.height(); by += kBlock) {
        for (int bx = 0; bx + kBlock <= a.width(); bx += kBlock) {
            for (int shift : {0, 8, 16}) {
                int sum_a = 0;
                int sum_b = 0;
                for (int y = by; y < by + kBlock; ++y) {
                    for (int x = bx; x < bx + kBlock; ++x) {
                        sum_a += static_cast<int>((a.pixel(x, y) >> shift) & 0xFF);
                        sum_b += static_cast<int>((b.pixel(x, y) >> shift) & 0xFF);
                    }
                }
                // The sums are subtracted before the absolute value is taken, so errors of
                // opposite sign within a block cancel. Sums of 1600 and 1520 differ by 80, which
                // is 5 levels per pixel.
                const double d = std::abs(sum_a - sum_b) / double{kBlock * kBlock};
                error.mean += d;
                error.worst = std::max(error.worst, d);
                ++blocks;
            }
        }
    }
    error.mean /= blocks;
    return error;
}

TEST(GifWriter, ManyColourFramesAreCloseToTheOriginal) {
    ScratchFolder folder;
    for (auto [width, height] : {std::pair{64, 48}, {1200, 900}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        // Both sizes use the same name, so the second round also replaces a finished file.
        const auto path = folder / "many.gif";
        std::vector<Surface> frames;
        frames.push_back(gradient_frame(width, height, 0));
        frames.push_back(gradient_frame(width, height, 40));
        GifWriter writer;
        writer.open(path, width, height);
        for (const Surface& f : frames) writer.add_frame(f, 4);
        writer.close();
        const Played played = play(path);
        ASSERT_EQ(played.screens.size(), 2u);
        for (size_t i = 0; i < frames.size(); ++i) {
            const BlockError error = block_error(frames[i], played.screens[i]);
            // A median-cut palette without dithering: a few levels off on average, and no
            // block far from its colour.
            EXPECT_LT(error.mean, 8.0) << "frame " << i;
            EXPECT_LT(error.worst, 64.0) << "frame " << i;
        }
    }
}

TEST(GifWriter, NewAnimationIsReadableByAllLessTheUmask) {
    ScratchFolder folder;
    // The expected mode is 0666 without the umask's bits: 0666 less 022 is 0644, and less 077 is
    // 0600. The file names carry the umask in decimal, mode-18.gif and mode-63.gif.
    for (const auto& [umask, expected] : {std::pair{022u, 0644u}, {077u, 0600u}}) {
        const auto path = folder / ("mode-" + std::to_string(umask) + ".gif");
        const morvelle_test::Umask mask(umask);
        GifWriter writer;
        writer.open(path, 4, 4);
        writer.add_frame(few_colour_frame(4, 4, 0), 1);
        writer.close();
        EXPECT_EQ(morvelle_test::mode_of(path), expected) << path;
    }
}

TEST(GifWriter, NothingAppearsUntilClosed) {
    ScratchFolder folder;
    const auto path = folder / "unfinished.gif";
    {
        GifWriter writer;
        writer.open(path, 10, 10);
        writer.add_frame(few_colour_frame(10, 10, 0), 3);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // The writer went out of scope without close(), so its unfinished output must be gone under
    // any name, not just the final one.
    EXPECT_TRUE(folder.names().empty());
}

TEST(GifWriter, MisuseAndFailuresThrowImageError) {
    ScratchFolder folder;
    {
        const auto path = folder / "no-such-folder" / "x.gif";
        GifWriter writer;
        try {
            writer.open(path, 10, 10);
            ADD_FAILURE() << "no error";
        } catch (const ImageError& error) {
            EXPECT_THAT(error.what(), HasSubstr(path.string()));
        }
        // A failed open must leave the writer closed, not half open.
        EXPECT_FALSE(writer.is_open());
    }
    {
        GifWriter writer;
        EXPECT_THROW(writer.open(folder / "zero.gif", 0, 10), ImageError);
        // GIF stores the canvas sides in 16 bits, so 65535 is the largest that fits. After both
        // refusals the writer is still not open, which is why add_frame and close must throw as
        // well.
        EXPECT_THROW(writer.open(folder / "huge.gif", 65536, 10), ImageError);
        EXPECT_THROW(writer.add_frame(few_colour_frame(10, 10, 0), 1), ImageError);
        EXPECT_THROW(writer.close(), ImageError);
    }
    {
        const auto path = folder / "sizes.gif";
        GifWriter writer;
        writer.open(path, 20, 12);
        try {
            writer.add_frame(few_colour_frame(21, 12, 0), 1);
            ADD_FAILURE() << "no error";
        } catch (const ImageError& error) {
            EXPECT_THAT(error.what(), HasSubstr("21x12"));
        }
        // A frame of the wrong size is refused without spoiling the animation.
        writer.add_frame(few_colour_frame(20, 12, 1), 1);
        writer.close();
        // One image, because the refused 21x12 frame left nothing in the file.
        EXPECT_EQ(play(path).image_count, 1);
    }
    {
        const auto path = folder / "empty.gif";
        GifWriter writer;
        writer.open(path, 5, 5);
        // An animation needs at least one frame; closing without any is an error and must not
        // produce a file.
        EXPECT_THROW(writer.close(), ImageError);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // The cases share one folder, so this one check covers leftovers from each failure above.
    EXPECT_EQ(folder.names(), std::set<std::string>{"sizes.gif"});
}

}  // namespace
}  // namespace win16::detail
