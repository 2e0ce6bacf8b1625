// Reading and writing PNG files: every kind of file libpng writes reads as the colours it holds,
// and every bad file or failed write is reported as an ImageError naming the file.
#include "imaging/png_image.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "support/file_conditions.h"
#include "tests/platform/imaging/image_test_files.h"

namespace win16::detail {
namespace {

using morvelle_test::RawPng;
using morvelle_test::ScratchFolder;
using ::testing::HasSubstr;

TEST(PngRoundTrip, WrittenPixelsReadBackUnchanged) {
    ScratchFolder folder;
    // The sizes run from a single pixel, through sides that are not round numbers, to a row of the
    // greatest length the reader accepts. They share one file name, so later rounds also
    // overwrite.
    for (auto [width, height] : {std::pair{1, 1}, {3, 2}, {257, 13}, {8192, 1}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        const Surface original = morvelle_test::patterned_surface(width, height);
        const auto path = folder / "round.png";
        write_png(original, path);
        EXPECT_TRUE(read_png(path) == original);
    }
    EXPECT_EQ(folder.names(), std::set<std::string>{"round.png"});
}

// Looks at the file through libpng's simplified API instead of read_png, since read_png returns
// colours and would not show how they were stored.
TEST(PngRoundTrip, WritesEightBitRgbWithoutAlpha) {
    ScratchFolder folder;
    const auto path = folder / "format.png";
    write_png(morvelle_test::patterned_surface(4, 4), path);
    // libpng requires the structure to be zeroed and its version set before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str())) << image.message;
    // Alpha, 16-bit samples or a palette would each set a further flag in the format, so equality
    // with plain RGB rules them out.
    EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_RGB));
    // The read was begun but not finished, so libpng's state has to be released by hand.
    png_image_free(&image);
}

TEST(PngWrite, NewFileIsReadableByAllLessTheUmask) {
    ScratchFolder folder;
    // As for a plain new file, the mode is 0666 without the umask's bits: 022 leaves 0644 and 077
    // leaves 0600. The umask appears in the file name in decimal, so 022 gives mode-18.png.
    for (const auto& [umask, expected] : {std::pair{022u, 0644u}, {077u, 0600u}}) {
        const auto path = folder / ("mode-" + std::to_string(umask) + ".png");
        // Must come before write_png, so that the file is created under this umask.
        const morvelle_test::Umask mask(umask);
        write_png(morvelle_test::patterned_surface(2, 2), path);
        EXPECT_EQ(morvelle_test::mode_of(path), expected) << path;
    }
}

TEST(PngRoundTrip, ReplacesAnExistingFile) {
    ScratchFolder folder;
    const auto path = folder / "again.png";
    write_png(morvelle_test::patterned_surface(5, 5), path);
    // Narrower but taller than the first picture, so a size or pixels left over from the old file
    // would make the comparison fail.
    const Surface second = morvelle_test::patterned_surface(2, 7);
    write_png(second, path);
    EXPECT_TRUE(read_png(path) == second);
}

// One kind of PNG file, and the surface it must read as.
struct KindCase {
    const char* name;
    // Builds the file's contents when the case runs. It and expected are written out separately,
    // so the expected colours do not come from the code under test.
    std::function<RawPng()> file;
    std::function<Surface()> expected;
};

// Colour times alpha in 8-bit values: transparency composited over black.
uint8_t over_black(int channel, int alpha) {
    // Both arguments lie in 0 to 255. Adding 127 rounds to the nearest value instead of down:
    // channel 2 at alpha 102 gives (204 + 127) / 255 = 1, where plain division would give 0.
    return static_cast<uint8_t>((channel * alpha + 127) / 255);
}

// Calls colour for each pixel before it returns, so the lambdas below may safely capture their
// local arrays by reference.
Surface surface_of(int width, int height, std::function<Pixel(int, int)> colour) {
    Surface s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) s.set_pixel(x, y, colour(x, y));
    return s;
}

std::vector<KindCase> kind_cases() {
    std::vector<KindCase> cases;
    // The expected surfaces below repeat these entries as 0xRRGGBB values; the last, 250, 240, 10,
    // is 0xFAF00A.
    const std::vector<png_color> four = {{255, 0, 0}, {0, 128, 0}, {0, 0, 255}, {250, 240, 10}};
    cases.push_back({"palette, 8 bits",
                     [four] {
                         RawPng png{3, 2, PNG_COLOR_TYPE_PALETTE, 8};
                         png.palette = four;
                         png.rows = {{0, 1, 2}, {3, 2, 1}};
                         return png;
                     },
                     [] {
                         const Pixel c[] = {0xFF0000, 0x008000, 0x0000FF, 0xFAF00A};
                         const int index[2][3] = {{0, 1, 2}, {3, 2, 1}};
                         return surface_of(3, 2, [&](int x, int y) { return c[index[y][x]]; });
                     }});
    cases.push_back({"palette, 2 bits packed",
                     [four] {
                         // Five pixels in two bytes: indices 3 0 1 2 | 3.
                         RawPng png{5, 1, PNG_COLOR_TYPE_PALETTE, 2};
                         png.palette = four;
                         png.rows = {{0b11000110, 0b11000000}};
                         return png;
                     },
                     [] {
                         // The five indices already looked up in the palette. The low six bits of
                         // the second byte are padding and must not become pixels.
                         const Pixel c[] = {0xFAF00A, 0xFF0000, 0x008000, 0x0000FF, 0xFAF00A};
                         return surface_of(5, 1, [&](int x, int) { return c[x]; });
                     }});
    cases.push_back(
        {"palette with transparency",
         [four] {
             RawPng png{3, 1, PNG_COLOR_TYPE_PALETTE, 8};
             png.palette = four;
             // Three alpha values for four palette entries. PNG treats entries beyond the end of
             // the tRNS list as opaque, so index 3 keeps its full colour, while index 0 turns
             // black and index 1 has its green of 128 reduced to 64.
             png.palette_alpha = {0, 128, 255};
             png.rows = {{0, 1, 3}};
             return png;
         },
         [] {
             const Pixel c[] = {0x000000, rgb_pixel(0, over_black(128, 128), 0), 0xFAF00A};
             return surface_of(3, 1, [&](int x, int) { return c[x]; });
         }});
    cases.push_back({"grey, 8 bits",
                     [] {
                         RawPng png{4, 1, PNG_COLOR_TYPE_GRAY, 8};
                         png.rows = {{0, 1, 128, 255}};
                         return png;
                     },
                     [] {
                         const uint8_t v[] = {0, 1, 128, 255};
                         return surface_of(4, 1,
                                           [&](int x, int) { return rgb_pixel(v[x], v[x], v[x]); });
                     }});
    cases.push_back({"grey, 1 bit",
                     [] {
                         RawPng png{10, 1, PNG_COLOR_TYPE_GRAY, 1};
                         // The highest bit is the leftmost pixel. Ten pixels use the first byte
                         // and the top two bits of the second; the other six bits are padding.
                         png.rows = {{0b10110000, 0b01000000}};
                         return png;
                     },
                     [] {
                         const bool on[] = {1, 0, 1, 1, 0, 0, 0, 0, 0, 1};
                         return surface_of(10, 1,
                                           [&](int x, int) { return on[x] ? 0xFFFFFFu : 0u; });
                     }});
    cases.push_back({"grey with alpha",
                     [] {
                         RawPng png{3, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8};
                         // Pairs of grey and alpha: the same grey 200 opaque, fully transparent
                         // and at alpha 51, which must read as 200, 0 and 200 * 51 / 255 = 40.
                         png.rows = {{200, 255, 200, 0, 200, 51}};
                         return png;
                     },
                     [] {
                         const uint8_t v[] = {200, 0, over_black(200, 51)};
                         return surface_of(3, 1,
                                           [&](int x, int) { return rgb_pixel(v[x], v[x], v[x]); });
                     }});
    cases.push_back({"RGB with alpha",
                     [] {
                         RawPng png{3, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8};
                         // Four bytes a pixel. The first is opaque and keeps its colour, the
                         // second is fully transparent and turns black, and the third at alpha 102
                         // becomes 102, 51, 1.
                         png.rows = {{10, 20, 30, 255, 200, 100, 50, 0, 255, 128, 2, 102}};
                         return png;
                     },
                     [] {
                         const Pixel c[] = {0x0A141E, 0x000000,
                                            rgb_pixel(over_black(255, 102), over_black(128, 102),
                                                      over_black(2, 102))};
                         return surface_of(3, 1, [&](int x, int) { return c[x]; });
                     }});
    cases.push_back({"RGB with a comment before the pixels",
                     [] {
                         RawPng png{2, 1, PNG_COLOR_TYPE_RGB, 8};
                         // Puts a text chunk between the header and the image data, which the
                         // reader has to get past without disturbing the pixels.
                         png.comment = "made for a test";
                         png.rows = {{1, 2, 3, 250, 240, 230}};
                         return png;
                     },
                     [] {
                         return surface_of(
                             2, 1, [](int x, int) { return x == 0 ? 0x010203u : 0xFAF0E6u; });
                     }});
    cases.push_back(
        {"RGB, 16 bits",
         [] {
             // Each 16-bit sample is an 8-bit value times 257, which maps back exactly.
             RawPng png{2, 1, PNG_COLOR_TYPE_RGB, 16};
             // Samples are stored high byte first, so an 8-bit value times 257 is simply its byte
             // written twice: 0x80 becomes 0x8080.
             png.rows = {{0x80, 0x80, 0xFF, 0xFF, 0x12, 0x12, 0x00, 0x00, 0x01, 0x01, 0xC8, 0xC8}};
             return png;
         },
         [] {
             const Pixel c[] = {0x80FF12, 0x0001C8};
             return surface_of(2, 1, [&](int x, int) { return c[x]; });
         }});
    cases.push_back(
        {"RGB with alpha, 16 bits",
         [] {
             RawPng png{2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16};
             // Both pixels hold the same colour and differ in alpha alone, 0xFFFF against 0, so
             // the second reads as black purely because of its transparency.
             png.rows = {{0x40, 0x40, 0x80, 0x80, 0xC0, 0xC0, 0xFF, 0xFF,  //
                          0x40, 0x40, 0x80, 0x80, 0xC0, 0xC0, 0x00, 0x00}};
             return png;
         },
         [] { return surface_of(2, 1, [](int x, int) { return x == 0 ? 0x4080C0u : 0u; }); }});
    cases.push_back({"interlaced RGB",
                     [] {
                         // Neither side is a multiple of 8, so the 8x8 Adam7 pattern is cut off at
                         // the right and bottom edges. The rows are given in normal order;
                         // png_write_image splits them into passes. The largest values, 12 * 19 =
                         // 228 and 10 * 23 = 230, still fit a byte.
                         RawPng png{13, 11, PNG_COLOR_TYPE_RGB, 8, true};
                         for (int y = 0; y < 11; ++y) {
                             std::vector<uint8_t> row;
                             for (int x = 0; x < 13; ++x)
                                 row.insert(row.end(), {static_cast<uint8_t>(x * 19),
                                                        static_cast<uint8_t>(y * 23),
                                                        static_cast<uint8_t>(x ^ y)});
                             png.rows.push_back(row);
                         }
                         return png;
                     },
                     [] {
                         return surface_of(13, 11, [](int x, int y) {
                             return rgb_pixel(static_cast<uint8_t>(x * 19),
                                              static_cast<uint8_t>(y * 23),
                                              static_cast<uint8_t>(x ^ y));
                         });
                     }});
    cases.push_back({"interlaced RGB, 16 bits",
                     [] {
                         // Each sample is an 8-bit value times 257, which maps back exactly.
                         RawPng png{9, 10, PNG_COLOR_TYPE_RGB, 16, true};
                         for (int y = 0; y < 10; ++y) {
                             std::vector<uint8_t> row;
                             // Each value goes in twice to form one 16-bit sample. The largest are
                             // 8 * 29 = 232 and 9 * 25 = 225, and the mixed third channel stays
                             // below 128, so the casts lose nothing.
                             for (int x = 0; x < 9; ++x)
                                 for (int value : {x * 29, y * 25, (x * 7) ^ (y * 13)})
                                     row.insert(row.end(), 2, static_cast<uint8_t>(value));
                             png.rows.push_back(row);
                         }
                         return png;
                     },
                     [] {
                         return surface_of(9, 10, [](int x, int y) {
                             return rgb_pixel(static_cast<uint8_t>(x * 29),
                                              static_cast<uint8_t>(y * 25),
                                              static_cast<uint8_t>((x * 7) ^ (y * 13)));
                         });
                     }});
    return cases;
}

TEST(PngRead, EveryKindOfFileReadsAsItsColours) {
    ScratchFolder folder;
    for (const KindCase& kind : kind_cases()) {
        SCOPED_TRACE(kind.name);
        const auto path = folder / "kind.png";
        morvelle_test::write_raw_png(path, kind.file());
        const Surface got = read_png(path);
        const Surface want = kind.expected();
        // The sizes are asserted first, because the loop below takes its bounds from want and
        // would index outside a smaller got.
        ASSERT_EQ(got.width(), want.width());
        ASSERT_EQ(got.height(), want.height());
        for (int y = 0; y < want.height(); ++y)
            for (int x = 0; x < want.width(); ++x)
                EXPECT_EQ(got.pixel(x, y), want.pixel(x, y)) << "at " << x << "," << y;
    }
}

TEST(PngRead, AcceptsTheLargestAllowedSide) {
    ScratchFolder folder;
    // Each row's colour is its own row number, so the check on the last pixel shows that the final
    // row was read and landed in its place.
    const auto path = folder / "tall.png";
    morvelle_test::write_rgb_png(path, 1, kMaxImageSide,
                                 [](int, int y) { return static_cast<Pixel>(y); });
    const Surface s = read_png(path);
    ASSERT_EQ(s.height(), kMaxImageSide);
    EXPECT_EQ(s.pixel(0, kMaxImageSide - 1), static_cast<Pixel>(kMaxImageSide - 1));
}

// A Unix socket bound at `path`; the socket file stays when the descriptor is closed.
void bind_socket(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. Requiring the path to be strictly shorter leaves room for
    // the terminating null that strcpy writes.
    ASSERT_LT(path.string().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, path.c_str());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}

// Each way a file can be bad, made in the scratch folder; all must throw ImageError naming it.
TEST(PngRead, BadFilesThrowImageErrorNamingTheFile) {
    ScratchFolder folder;
    const auto good = folder / "good.png";
    morvelle_test::write_rgb_png(good, 64, 64,
                                 [](int x, int y) { return static_cast<Pixel>(x * y * 977); });
    // The bytes of a valid file, from which the truncated, cut and damaged cases are made. The
    // lambdas refer to it, so it has to outlive the list of cases.
    const std::string bytes = morvelle_test::read_bytes(good);

    struct BadCase {
        const char* name;
        // Puts the bad file, or whatever stands in its place, at the given path; the missing case
        // deliberately creates nothing.
        std::function<void(const std::filesystem::path&)> make;
        const char* reason;  // a word the message must hold besides the file name
    };
    const std::vector<BadCase> cases = {
        {"missing", [](const std::filesystem::path&) {}, "No such file"},
        {"truncated",
         [&](const auto& p) { morvelle_test::write_bytes(p, bytes.substr(0, bytes.size() / 2)); },
         "ends too early"},
        {"cut inside the header",
         [&](const auto& p) { morvelle_test::write_bytes(p, bytes.substr(0, 20)); }, ""},
        {"empty", [](const auto& p) { morvelle_test::write_bytes(p, ""); }, ""},
        {"not a PNG",
         [](const auto& p) {
             morvelle_test::write_bytes(p, "GIF89a this is not a PNG file at all");
         },
         "Not a PNG"},
        {"damaged data",
         [&](const auto& p) {
             // Works on a copy, since the other cases need the original bytes.
             std::string damaged = bytes;
             // Flips bits in 16 bytes from the middle on. XOR with a non-zero value is certain to
             // change each byte, and the length stays the same, so this tests corruption and not
             // truncation.
             for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 16; ++i)
                 damaged[i] ^= 0x5A;
             morvelle_test::write_bytes(p, damaged);
         },
         ""},
        {"too wide",
         [](const auto& p) {
             // One pixel past the limit on one side, with the other kept tiny, so the side alone
             // causes the refusal. The message has to give the size, here 8193x1.
             morvelle_test::write_rgb_png(p, kMaxImageSide + 1, 1, [](int, int) { return 0u; });
         },
         "8193x1"},
        {"too tall",
         [](const auto& p) {
             morvelle_test::write_rgb_png(p, 2, kMaxImageSide + 1, [](int, int) { return 0u; });
         },
         "2x8193"},
        {"a folder", [](const auto& p) { std::filesystem::create_directory(p); }, "folder"},
        {"a FIFO", [](const auto& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "FIFO"},
        {"a socket", [](const auto& p) { bind_socket(p); }, "socket"},
        {"a device", [](const auto& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "character device"},
    };
    // Opening a FIFO that no one writes waits for ever; the alarm ends the test instead.
    ::alarm(60);
    for (const BadCase& bad : cases) {
        SCOPED_TRACE(bad.name);
        // Each case has its own file name, so a folder, FIFO or link made by one is not in the way
        // of the next.
        const auto path = folder / (std::string(bad.name) + ".png");
        bad.make(path);
        try {
            (void)read_png(path);
            ADD_FAILURE() << "no error";
        } catch (const ImageError& error) {
            EXPECT_THAT(error.what(), HasSubstr(path.string()));
            EXPECT_THAT(error.what(), HasSubstr(bad.reason));
        }
    }
}

// The most memory this process has held at once so far.
long peak_resident_bytes() {
    // ru_maxrss is a high-water mark that does not go down when memory is freed. Linux reports it
    // in kilobytes, hence the factor of 1024.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024L;
}

// A chunk whose length field claims almost 2 GB, put after the header of a small valid file that
// then ends: the read fails without allocating what the length claims.
TEST(PngRead, ChunkClaimingAHugeLengthCostsNoMemory) {
    // 64 MiB leaves room for what an ordinary read needs, yet is about a thirty-second of the
    // length the chunk claims.
    constexpr long kAllowedGrowth = 64L << 20;
    // IHDR takes 25 bytes: 4 of length, 4 of type, 13 of data and 4 of checksum. Cutting the good
    // file at 33 bytes thus leaves a complete, valid header.
    constexpr size_t kAfterHeader = 8 + 25;  // the signature, then the IHDR chunk
    ScratchFolder folder;
    const auto good = folder / "good.png";
    morvelle_test::write_rgb_png(good, 4, 4,
                                 [](int x, int y) { return static_cast<Pixel>(x * y); });
    const std::string bytes = morvelle_test::read_bytes(good);
    // Chunks of variable length that may stand before the image data, so the reader meets the
    // false length before it reaches any pixels.
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT"}) {
        SCOPED_TRACE(type);
        // Length, type, then the first few data bytes. The length 0x7FFFFFFF is 2147483647, the
        // largest PNG permits. The explicit 6 keeps the three null bytes, which a string built
        // from the bare literal would lose.
        const std::string claim =
            std::string("\x7F\xFF\xFF\xFF") + type + std::string("key\0\0\0", 6);
        const auto path = folder / "claim.png";
        morvelle_test::write_bytes(path, bytes.substr(0, kAfterHeader) + claim);
        // Taken right before the read, so the difference afterwards is what this read added to the
        // peak.
        const long before = peak_resident_bytes();
        try {
            (void)read_png(path);
            ADD_FAILURE() << "no error";
        } catch (const ImageError& error) {
            EXPECT_THAT(error.what(), HasSubstr(path.string()));
        }
        EXPECT_LT(peak_resident_bytes() - before, kAllowedGrowth);
    }
}

TEST(PngWrite, FailureNamesTheFileAndLeavesNothingBehind) {
    ScratchFolder folder;
    const Surface picture = morvelle_test::patterned_surface(8, 8);

    // Nowhere to put the file.
    const auto nowhere = folder / "missing-folder" / "out.png";
    try {
        write_png(picture, nowhere);
        ADD_FAILURE() << "no error";
    } catch (const ImageError& error) {
        EXPECT_THAT(error.what(), HasSubstr(nowhere.string()));
    }

    // The final name is taken by a folder, so the finished file cannot be moved there.
    const auto blocked = folder / "blocked.png";
    std::filesystem::create_directory(blocked);
    // Gives the folder some content, so the last check can show that the failed write did not
    // remove or replace it.
    std::filesystem::create_directory(blocked / "inside");
    EXPECT_THROW(write_png(picture, blocked), ImageError);
    // Covers both failures above: neither left a temporary file in the folder, and missing-folder
    // was not created.
    EXPECT_EQ(folder.names(), std::set<std::string>{"blocked.png"});
    EXPECT_TRUE(std::filesystem::is_directory(blocked / "inside"));
}

TEST(PngWrite, FailedWriteKeepsTheOldFile) {
    // A small picture fails only when the file is committed, a big one in the middle of writing.
    for (const int size : {4, 300}) {
        SCOPED_TRACE(size);
        ScratchFolder folder;
        const auto path = folder / "kept.png";
        const Surface old = morvelle_test::patterned_surface(6, 3);
        write_png(old, path);
        try {
            // The limit is set after the old file has been written and lasts only to the end of
            // the try block, so it is gone before the checks that follow.
            const morvelle_test::FileSizeLimit full_disk(64);
            write_png(morvelle_test::patterned_surface(size, size), path);
            ADD_FAILURE() << "no error";
        } catch (const ImageError& error) {
            EXPECT_THAT(error.what(), HasSubstr(path.string()));
            // EFBIG is the system's error for a file growing past its limit. Its text in the
            // message shows that the real cause was reported and that the write did not fail for
            // some other reason.
            EXPECT_THAT(error.what(), HasSubstr(std::strerror(EFBIG)));
        }
        // The old picture must still read back whole, which rules out writing the new one over it
        // in place.
        EXPECT_TRUE(read_png(path) == old);
        EXPECT_EQ(folder.names(), std::set<std::string>{"kept.png"});
    }
}

TEST(PngWrite, EmptySurfaceIsAnError) {
    ScratchFolder folder;
    // PNG does not allow a width or height of zero, so the surface must be refused, and without
    // leaving an empty file behind.
    EXPECT_THROW(write_png(Surface(0, 5), folder / "empty.png"), ImageError);
    EXPECT_TRUE(folder.names().empty());
}

}  // namespace
}  // namespace win16::detail
