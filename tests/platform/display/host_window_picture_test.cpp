// The desktop picture of a window the saver was given: its part of the screen, and the
// picture handed to the next run through a memory file.
#include "display/x11window/host_window_picture.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "display/x11window/picture_handover.h"

using namespace win16::detail;

namespace {

// Every pixel tells where it is: 0x00XXYY.
Surface numbered(int width, int height) {
    Surface surface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) surface.set_pixel(x, y, static_cast<Pixel>(x << 8 | y));
    return surface;
}

// What the window should show at (x, y): the screen's pixel at (sx, sy), or black outside it.
Pixel expected(const Surface& screen, int sx, int sy) {
    if (sx < 0 || sy < 0 || sx >= screen.width() || sy >= screen.height())
        return 0;
    return screen.pixel(sx, sy);
}

TEST(PictureUnderWindow, TakesTheWindowsPartCentresWhatIsSmallerAndBlacksTheRest) {
    const Surface screen = numbered(10, 8);
    struct Case {
        const char* what;
        WindowPlace place;
        int offset_x, offset_y;  // screen position minus window position of each pixel shown
    };
    const Case cases[] = {
        {"inside", {2, 3, 4, 2}, 2, 3},
        {"the whole screen", {0, 0, 10, 8}, 0, 0},
        {"over the right and bottom edges", {7, 6, 5, 4}, 7, 6},
        {"over the left and top edges", {-2, -1, 4, 3}, -2, -1},
        {"entirely off the screen", {20, 20, 3, 3}, 20, 20},
        // Larger than the picture: the picture centred, wherever the window is.
        {"wider and taller", {5, 5, 14, 10}, -2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Surface picture = picture_under_window(screen, c.place);
        ASSERT_EQ(picture.width(), c.place.width);
        ASSERT_EQ(picture.height(), c.place.height);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                ASSERT_EQ(picture.pixel(x, y), expected(screen, x + c.offset_x, y + c.offset_y))
                    << "at " << x << "," << y;
    }
}

TEST(PictureUnderWindow, CentresAlongOneSideAndCropsAlongTheOther) {
    const Surface screen = numbered(10, 8);
    Surface picture = picture_under_window(screen, {3, 2, 12, 4});
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 12; ++x)
            ASSERT_EQ(picture.pixel(x, y), expected(screen, x - 1, y + 2)) << x << "," << y;
}

TEST(PictureHandover, ThePictureArrivesWhole) {
    const Surface sent = numbered(37, 11);
    int fd = hand_over_picture(sent);
    ASSERT_GE(fd, 0);
    const int again = dup(fd);
    std::string problem;
    std::optional<HandedPicture> received = take_handed_picture(fd, problem);
    ASSERT_TRUE(received) << problem;
    Surface pixels = received->surface();
    EXPECT_TRUE(pixels == sent);
    // A write to the received pixels stays the receiver's: the next process is handed the
    // picture as it was sent.
    pixels.set_pixel(3, 4, 0x123456);
    EXPECT_EQ(pixels.pixel(3, 4), 0x123456u);
    std::optional<HandedPicture> next = take_handed_picture(again, problem);
    ASSERT_TRUE(next) << problem;
    EXPECT_TRUE(next->surface() == sent);
    // The descriptor was the reader's to close.
    EXPECT_EQ(fcntl(fd, F_GETFD), -1);
}

// The saver keeps the picture only for repainting the desktop: the pages it gives back after
// the first frame must come back from the file as they were sent.
TEST(PictureHandover, ThePictureReadsTheSameAfterItsPagesAreGivenBack) {
    const Surface sent = numbered(300, 200);  // many pages
    std::string problem;
    std::optional<HandedPicture> received = take_handed_picture(hand_over_picture(sent), problem);
    ASSERT_TRUE(received) << problem;
    ASSERT_TRUE(received->surface() == sent);
    received->drop_resident_pages();
    EXPECT_TRUE(received->surface() == sent);
}

// The X server writes the grab straight into the file, the byte above red perhaps set: the
// receiver sees it cleared, and the file stays as the server wrote it for the next receiver.
TEST(PictureHandover, TheReceiverClearsTheByteAboveRedInItsOwnCopy) {
    constexpr int kWidth = 1500, kHeight = 3;  // rows longer than a page
    const Surface sent = numbered(kWidth, kHeight);
    std::vector<Pixel> written(sent.data(), sent.data() + sent.pixel_count());
    written[kWidth + 7] |= 0xFF000000;  // one pixel of the middle row
    written.back() |= 0x80000000;       // and the very last one
    std::optional<PictureFile> file = PictureFile::make(kWidth, kHeight);
    ASSERT_TRUE(file);
    const size_t bytes = written.size() * sizeof(Pixel);
    ASSERT_EQ(pwrite(file->fd(), written.data(), bytes, PictureFile::pixel_offset()),
              static_cast<ssize_t>(bytes));
    const int fd = file->seal();
    ASSERT_GE(fd, 0);
    const int again = dup(fd);
    std::string problem;
    std::optional<HandedPicture> received = take_handed_picture(fd, problem);
    ASSERT_TRUE(received) << problem;
    EXPECT_TRUE(received->surface() == sent);
    std::vector<Pixel> in_file(written.size());
    ASSERT_EQ(pread(again, in_file.data(), bytes, PictureFile::pixel_offset()),
              static_cast<ssize_t>(bytes));
    EXPECT_EQ(in_file, written);
    close(again);
    // Its own cleared pages are kept when it gives back what it read.
    received->drop_resident_pages();
    EXPECT_TRUE(received->surface() == sent);
}

// The supervisor sends the picture on the saver's input socket once it has read the desktop.
TEST(PictureHandover, TheDescriptorComesOnTheSocketBeforeTheInput) {
    int ends[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    const Surface sent = numbered(5, 3);
    const int fd = hand_over_picture(sent);
    ASSERT_TRUE(send_picture(ends[0], fd));
    close(fd);
    const char input[20] = {1};
    ASSERT_EQ(send(ends[0], input, sizeof input, 0), static_cast<ssize_t>(sizeof input));
    std::string problem;
    const int received = receive_picture(ends[1], problem);
    ASSERT_GE(received, 0) << problem;
    EXPECT_EQ(fcntl(received, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    std::optional<HandedPicture> picture = take_handed_picture(received, problem);
    ASSERT_TRUE(picture) << problem;
    EXPECT_TRUE(picture->surface() == sent);
    // The input record after it is left whole for the display.
    char next[64];
    EXPECT_EQ(recv(ends[1], next, sizeof next, 0), static_cast<ssize_t>(sizeof input));

    // No picture to send: the saver is told so instead of waiting; an input record where the
    // picture should be, or a socket that ends, is not taken for one.
    ASSERT_TRUE(send_picture(ends[0], -1));
    EXPECT_EQ(receive_picture(ends[1], problem), -1);
    EXPECT_EQ(problem, "the supervisor has no picture");
    ASSERT_EQ(send(ends[0], input, sizeof input, 0), static_cast<ssize_t>(sizeof input));
    EXPECT_EQ(receive_picture(ends[1], problem), -1);
    EXPECT_EQ(problem, "not a picture's packet");
    close(ends[0]);
    EXPECT_EQ(receive_picture(ends[1], problem), -1);
    EXPECT_EQ(problem, "the supervisor sent no picture");
    close(ends[1]);
}

// A memory file holding `bytes`, as a stranger could hand one over.
int memory_file(const std::string& bytes) {
    int fd = memfd_create("test", 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    return fd;
}

std::string header(uint32_t width, uint32_t height) {
    std::string bytes = "MORVPIC1";
    bytes.append(reinterpret_cast<const char*>(&width), 4);
    bytes.append(reinterpret_cast<const char*>(&height), 4);
    return bytes;
}

TEST(PictureHandover, RefusesWhatIsNotAWholePicture) {
    const std::string four_pixels(16, '\x7f');
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"a short header", "MORVPIC1\x02"},
        {"another kind of file", "PNG\r\n\x1a\n" + header(2, 2).substr(8) + four_pixels},
        {"too few pixels", header(2, 3) + four_pixels},
        {"too many pixels", header(1, 2) + four_pixels},
        {"no pixels at all", header(0, 0)},
        // A size whose pixel count overflows 32 bits must not pass as a small one.
        {"a huge size", header(65536, 65536) + four_pixels},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string problem;
        EXPECT_FALSE(take_handed_picture(memory_file(c.bytes), problem));
        EXPECT_FALSE(problem.empty());
    }
    std::string problem;
    // A whole picture whose sender could still change or shrink it under the reader's mapping.
    EXPECT_FALSE(take_handed_picture(memory_file(header(2, 2) + four_pixels), problem));
    EXPECT_EQ(problem, "a memory file that is not sealed");
    EXPECT_FALSE(take_handed_picture(-1, problem));
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[1]);
    EXPECT_FALSE(take_handed_picture(ends[0], problem));  // a pipe, not a memory file
}

}  // namespace
