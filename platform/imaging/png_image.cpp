// PNG files through libpng: the simplified API for reading, the row API for writing straight from
// the surface's rows.
#include "imaging/png_image.h"

#include <png.h>

#include <bit>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>

#include "files/output_file.h"

namespace win16::detail {

namespace {

std::string quoted(const std::filesystem::path& path) {
    return "\"" + path.string() + "\"";
}

[[noreturn]] void fail_read(const std::filesystem::path& path, const std::string& reason) {
    throw ImageError("cannot read PNG image " + quoted(path) + ": " + reason);
}

[[noreturn]] void fail_write(const std::filesystem::path& path, const std::string& reason) {
    throw ImageError("cannot write PNG image " + quoted(path) + ": " + reason);
}

// libpng says "Read Error" both for a file cut short and for one the system cannot read.
std::string explain(const char* libpng_message) {
    if (std::strcmp(libpng_message, "Read Error") == 0)
        return "the file ends too early or cannot be read";
    return libpng_message;
}

// Owns a png_image between begin and finish, so every early exit frees libpng's state.
struct SimplifiedImage {
    png_image image;
    SimplifiedImage() {
        std::memset(&image, 0, sizeof image);
        image.version = PNG_IMAGE_VERSION;
    }
    ~SimplifiedImage() { png_image_free(&image); }
    SimplifiedImage(const SimplifiedImage&) = delete;
    SimplifiedImage& operator=(const SimplifiedImage&) = delete;
};

// libpng reports errors by calling back and expecting the callback not to return. The longjmp
// lands in write_rows below, whose frame holds nothing that needs a destructor; nor do the
// frames of the output callbacks it may jump over.
struct WriteErrorState {
    std::jmp_buf jump;
    char message[256];
};

void on_write_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<WriteErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    std::longjmp(state->jump, 1);
}

void on_write_warning(png_structp, png_const_charp) {}

void write_to_file(png_structp png, png_bytep data, size_t length) {
    auto* file = static_cast<OutputFile*>(png_get_io_ptr(png));
    if (!file->write(data, length))
        png_error(png, file->reason().c_str());
}

// The file is flushed once, when it is committed.
void flush_nothing(png_structp) {}

// Writes the whole PNG stream to `file`; on failure returns false with the reason in `state`.
bool write_rows(OutputFile& file, const Surface& surface, WriteErrorState& state) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_write_error, on_write_warning);
    if (!png) {
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(state.message, sizeof state.message, "out of memory");
        return false;
    }
    if (setjmp(state.jump)) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &file, write_to_file, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(surface.width()),
                 static_cast<png_uint_32>(surface.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // A pixel 0x00RRGGBB sits in memory as B G R 0 on a little-endian machine and as 0 R G B on a
    // big-endian one; libpng reorders and drops the filler byte, so rows go out without a copy.
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(png);
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    } else {
        png_set_filler(png, 0, PNG_FILLER_BEFORE);
    }
    for (int y = 0; y < surface.height(); ++y)
        png_write_row(png, reinterpret_cast<png_const_bytep>(surface.row(y)));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// Channel times alpha, rounded: compositing over black in the file's own (sRGB) values.
inline uint32_t over_black(uint32_t channel, uint32_t alpha) {
    return (channel * alpha + 127) / 255;
}

}  // namespace

Surface read_png(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        fail_read(path, "it is a folder, not a file");
    SimplifiedImage png;
    if (!png_image_begin_read_from_file(&png.image, path.c_str()))
        fail_read(path, explain(png.image.message));
    const png_uint_32 width = png.image.width;
    const png_uint_32 height = png.image.height;
    if (width > static_cast<png_uint_32>(kMaxImageSide) ||
        height > static_cast<png_uint_32>(kMaxImageSide))
        fail_read(path, "the picture is " + std::to_string(width) + "x" + std::to_string(height) +
                            ", larger than the limit of " + std::to_string(kMaxImageSide) + "x" +
                            std::to_string(kMaxImageSide));
    // 16-bit files without colour-space information are far more often plain sRGB than linear.
    png.image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
    // Decode straight into the surface: as a 32-bit word, BGRA on a little-endian machine (ARGB on
    // a big-endian one) is 0xAARRGGBB, the surface's layout plus alpha in the top byte.
    png.image.format =
        std::endian::native == std::endian::little ? PNG_FORMAT_BGRA : PNG_FORMAT_ARGB;
    Surface surface(static_cast<int>(width), static_cast<int>(height));
    if (!png_image_finish_read(&png.image, nullptr, surface.data(), 0, nullptr))
        fail_read(path, explain(png.image.message));
    Pixel* pixels = surface.data();
    for (size_t i = 0, n = surface.pixel_count(); i < n; ++i) {
        const uint32_t p = pixels[i];
        const uint32_t alpha = p >> 24;
        if (alpha == 255) {
            pixels[i] = p & 0xFFFFFF;
        } else {
            pixels[i] = (over_black((p >> 16) & 0xFF, alpha) << 16) |
                        (over_black((p >> 8) & 0xFF, alpha) << 8) | over_black(p & 0xFF, alpha);
        }
    }
    return surface;
}

void write_png(const Surface& surface, const std::filesystem::path& path) {
    if (surface.width() <= 0 || surface.height() <= 0)
        fail_write(path, "the picture is empty");
    OutputFile file;
    if (!file.open(path, kSharedFileMode))
        fail_write(path, file.reason());
    WriteErrorState state{};
    if (!write_rows(file, surface, state))
        fail_write(path, state.message);
    // Committing writes the last buffered bytes, so a full disk may only show here.
    if (!file.commit())
        fail_write(path, file.reason());
}

}  // namespace win16::detail
