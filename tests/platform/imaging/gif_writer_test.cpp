// Animated GIF output, read back with giflib's decoder and played frame by frame.
#include "imaging/gif_writer.h"

#include <gif_lib.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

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
    std::vector<Surface> screens;
    std::vector<int> delays;
    bool loops = false;
};

Played play(const std::filesystem::path& path) {
    Played played;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) {
        ADD_FAILURE() << "giflib cannot open " << path << ": " << GifErrorString(error);
        return played;
    }
    if (DGifSlurp(gif) != GIF_OK) {
        ADD_FAILURE() << "giflib cannot read " << path << ": " << GifErrorString(gif->Error);
        DGifCloseFile(gif, &error);
        return played;
    }
    played.width = gif->SWidth;
    played.height = gif->SHeight;
    played.image_count = gif->ImageCount;
    for (int e = 0; e < gif->ExtensionBlockCount; ++e) {
        const ExtensionBlock& block = gif->ExtensionBlocks[e];
        if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
            std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0)
            played.loops = true;
    }
    Surface screen(gif->SWidth, gif->SHeight);
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        const GifImageDesc& desc = image.ImageDesc;
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        EXPECT_NE(map, nullptr) << "frame " << i << " has no colours";
        EXPECT_FALSE(desc.Interlace);
        for (int y = 0; y < desc.Height && map; ++y) {
            for (int x = 0; x < desc.Width; ++x) {
                const int index = image.RasterBits[y * desc.Width + x];
                EXPECT_LT(index, map->ColorCount);
                const GifColorType c = map->Colors[index];
                screen.set_pixel(desc.Left + x, desc.Top + y, rgb_pixel(c.Red, c.Green, c.Blue));
            }
        }
        GraphicsControlBlock control{};
        EXPECT_EQ(DGifSavedExtensionToGCB(gif, i, &control), GIF_OK);
        // Every frame is drawn over the one before and left in place.
        EXPECT_NE(control.DisposalMode, DISPOSE_BACKGROUND);
        EXPECT_NE(control.DisposalMode, DISPOSE_PREVIOUS);
        EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
        played.delays.push_back(control.DelayTime);
        played.screens.push_back(screen.clone());
    }
    DGifCloseFile(gif, &error);
    return played;
}

// A frame of a few colours: a background and a square that moves with `step`.
Surface few_colour_frame(int width, int height, int step) {
    Surface s(width, height);
    fill_rect(s, s.bounds(), 0x008080, s.bounds());
    fill_rect(s, {step * 3, 2, step * 3 + 8, 10}, 0xFF0000, s.bounds());
    fill_rect(s, {0, height - 4, width, height}, step % 2 ? 0xFFFFFF : 0x000080, s.bounds());
    s.set_pixel(width - 1, 0, 0x123456);
    return s;
}

// A frame with thousands of colours: a smooth gradient.
Surface gradient_frame(int width, int height, int shift) {
    Surface s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.set_pixel(x, y, rgb_pixel(static_cast<uint8_t>(x * 255 / (width - 1)),
                                        static_cast<uint8_t>(y * 255 / (height - 1)),
                                        static_cast<uint8_t>((x + y + shift) * 2)));
    return s;
}

TEST(GifWriter, FewColourFramesPlayBackExactly) {
    ScratchFolder folder;
    const auto path = folder / "few.gif";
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
    EXPECT_EQ(played.image_count, 4);
    EXPECT_EQ(played.delays, delays);
    EXPECT_TRUE(played.loops);
    ASSERT_EQ(played.screens.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i)
        EXPECT_TRUE(played.screens[i] == frames[i]) << "frame " << i;
    EXPECT_EQ(folder.names(), std::set<std::string>{"few.gif"});
}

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

TEST(GifWriter, ManyColourFramesAreCloseToTheOriginal) {
    ScratchFolder folder;
    const auto path = folder / "many.gif";
    std::vector<Surface> frames = {gradient_frame(64, 48, 0), gradient_frame(64, 48, 40)};
    GifWriter writer;
    writer.open(path, 64, 48);
    for (const Surface& f : frames) writer.add_frame(f, 4);
    writer.close();
    const Played played = play(path);
    ASSERT_EQ(played.screens.size(), 2u);
    for (size_t i = 0; i < frames.size(); ++i) {
        // With 256 well-chosen colours and dithering, no channel strays far on average.
        double total = 0;
        int worst = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                const Pixel a = frames[i].pixel(x, y);
                const Pixel b = played.screens[i].pixel(x, y);
                for (int shift : {0, 8, 16}) {
                    const int d = std::abs(static_cast<int>((a >> shift) & 0xFF) -
                                           static_cast<int>((b >> shift) & 0xFF));
                    total += d;
                    worst = std::max(worst, d);
                }
            }
        }
        EXPECT_LT(total / (64 * 48 * 3), 4.0) << "frame " << i;
        EXPECT_LT(worst, 48) << "frame " << i;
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
        EXPECT_FALSE(writer.is_open());
    }
    {
        GifWriter writer;
        EXPECT_THROW(writer.open(folder / "zero.gif", 0, 10), ImageError);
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
        EXPECT_EQ(play(path).image_count, 1);
    }
    {
        const auto path = folder / "empty.gif";
        GifWriter writer;
        writer.open(path, 5, 5);
        EXPECT_THROW(writer.close(), ImageError);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    EXPECT_EQ(folder.names(), std::set<std::string>{"sizes.gif"});
}

}  // namespace
}  // namespace win16::detail
