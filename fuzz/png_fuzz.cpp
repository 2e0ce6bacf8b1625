// Fuzzes the desktop picture from a file: any bytes either read as a PNG and fit the screen, or
// are refused with an ImageError naming the file; anything else thrown, or a crash, is a fault.
//
// Input: two bytes for the screen (width and height, 1 to 256 each), then the file.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "desktop/image/desktop_image.h"
#include "imaging/png_image.h"

using win16::detail::ImageError;
using win16::detail::load_desktop_picture;
using win16::detail::read_png;
using win16::detail::Surface;

namespace {

void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "png_fuzz: %s\n", what);
        std::abort();
    }
}

const std::filesystem::path& folder();

void remove_folder() {
    std::error_code error;
    std::filesystem::remove_all(folder(), error);
}

// A folder of this run's own for the file under test, removed at exit.
const std::filesystem::path& folder() {
    static const std::filesystem::path made = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "png-fuzz-XXXXXX").string();
        check(::mkdtemp(pattern.data()) != nullptr, "no temporary folder");
        return std::filesystem::path(pattern);
    }();
    // Registered once the path is made, so that it runs before the path is destroyed.
    static const bool removed_at_exit = std::atexit(remove_folder) == 0;
    check(removed_at_exit, "the folder cannot be removed at exit");
    return made;
}

// The source pixel under the centre of a destination pixel, worked out in floating point, apart
// from the integer arithmetic of the scaler.
int nearest(int at, int source_size, int size) {
    return static_cast<int>((at + 0.5) * source_size / size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int width = 1 + data[0];
    const int height = 1 + data[1];
    const std::filesystem::path path = folder() / "desktop.png";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 2), static_cast<std::streamsize>(size - 2));
        check(out.good(), "the picture could not be written");
    }

    Surface picture;
    try {
        picture = read_png(path);
    } catch (const ImageError& error) {
        check(std::string_view(error.what()).find(path.string()) != std::string_view::npos,
              "an error that does not name the file");
        try {
            load_desktop_picture(path, width, height);
        } catch (const ImageError&) {
            return 0;
        }
        check(false, "a file that does not read fits the screen");
    }
    check(picture.width() >= 1 && picture.height() >= 1, "an empty picture was read");
    check(picture.width() <= win16::detail::kMaxImageSide &&
              picture.height() <= win16::detail::kMaxImageSide,
          "a picture over the size limit was read");
    for (size_t i = 0; i < picture.pixel_count(); ++i)
        check((picture.data()[i] >> 24) == 0, "a pixel has bits above its colour");

    const Surface screen = load_desktop_picture(path, width, height);
    check(screen.width() == width && screen.height() == height, "the picture does not fit");
    for (int y = 0; y < height; ++y) {
        const int source_y = nearest(y, picture.height(), height);
        for (int x = 0; x < width; ++x) {
            check(screen.pixel(x, y) == picture.pixel(nearest(x, picture.width(), width), source_y),
                  "a pixel is not the picture's nearest one");
        }
    }
    return 0;
}
