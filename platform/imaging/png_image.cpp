// PNG files through libpng's row API: reading with limits on what a file can make it allocate,
// writing straight from the surface's rows.
#include "imaging/png_image.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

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

// libpng reports errors by calling back and expecting the callback not to return. The longjmp
// lands in the function that called setjmp, whose frame holds nothing that needs a destructor;
// nor do the frames of the output callbacks it may jump over.
struct ErrorState {
    std::jmp_buf jump;
    char message[256];
};

void on_error(png_structp png, png_const_charp message) {
    auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message);
    std::longjmp(state->jump, 1);
}

void on_warning(png_structp, png_const_charp) {}

// --- Reading ---------------------------------------------------------------------------------

// The largest chunk libpng may hold whole. Of the chunks read, only an ICC colour profile can be
// big, and real ones are far smaller; image data has its own limit from the picture's size.
constexpr png_alloc_size_t kMaxChunkBytes = 8 * 1024 * 1024;

// libpng stops keeping text, sPLT and unknown chunks once it has counted this many; 1 keeps none.
constexpr png_uint_32 kChunksKept = 1;

// The chunks that decide the colours read; every other ancillary chunk is skipped unread, so a
// text or any other chunk cannot make libpng allocate what its length claims.
constexpr png_byte kColourChunks[] = {
    'b', 'K', 'G', 'D', '\0', 'c', 'H', 'R', 'M', '\0', 'g', 'A', 'M', 'A', '\0',
    'i', 'C', 'C', 'P', '\0', 's', 'B', 'I', 'T', '\0', 's', 'R', 'G', 'B', '\0',
};

const char* file_kind(mode_t mode) {
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    return "not a regular file";
}

// Opens `path` for reading. The open does not wait, as it would for a FIFO without a writer, and
// only a regular file is kept: anything else could make every read wait for ever.
std::FILE* open_regular_file(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        fail_read(path, std::strerror(errno));
    struct stat status {};
    std::string problem;
    if (::fstat(fd, &status) != 0)
        problem = std::strerror(errno);
    else if (S_ISDIR(status.st_mode))
        problem = "it is a folder, not a file";
    else if (!S_ISREG(status.st_mode))
        problem = std::string("it is ") + file_kind(status.st_mode) + ", not a regular file";
    std::FILE* file = problem.empty() ? ::fdopen(fd, "rb") : nullptr;
    if (!file) {
        if (problem.empty())
            problem = std::strerror(errno);
        ::close(fd);
        fail_read(path, problem);
    }
    return file;
}

// Owns the file and libpng's reading state, so every exit frees both.
struct PngReader {
    std::FILE* file = nullptr;
    png_structp png = nullptr;
    png_infop info = nullptr;
    ErrorState state{};

    PngReader() = default;
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
    ~PngReader() {
        if (png)
            png_destroy_read_struct(&png, &info, nullptr);
        if (file)
            std::fclose(file);
    }
};

// Reads up to the image data with the limits set; on failure returns false with the reason in
// reader.state.
bool read_header(PngReader& reader) {
    png_structp png = reader.png;
    if (setjmp(reader.state.jump))
        return false;
    png_init_io(png, reader.file);
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_set_chunk_cache_max(png, kChunksKept);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_AS_DEFAULT, kColourChunks,
                                sizeof kColourChunks / 5);
    // A flaw in an ancillary chunk costs that chunk, not the picture.
    png_set_benign_errors(png, 1);
    png_read_info(png, reader.info);
    return true;
}

// Decodes the pixels into `surface` as 8-bit sRGB with alpha, in the order that makes each pixel
// the 32-bit word 0xAARRGGBB. The transformations are the ones libpng's simplified reader chooses
// for that format, so colours read as they did through it.
bool read_pixels(PngReader& reader, Surface& surface) {
    png_structp png = reader.png;
    png_infop info = reader.info;
    if (setjmp(reader.state.jump))
        return false;
    const int colour_type = png_get_color_type(png, info);
    const bool has_alpha =
        (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);
    if ((colour_type & PNG_COLOR_MASK_COLOR) == 0)
        png_set_gray_to_rgb(png);
    // 16-bit files without colour-space information are far more often plain sRGB than linear.
    png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    if (png_get_bit_depth(png, info) == 16)
        png_set_scale_16(png);
    constexpr bool little_endian = std::endian::native == std::endian::little;
    if (!has_alpha)
        png_set_add_alpha(png, 0xFF, little_endian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    png_set_alpha_mode_fixed(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    // As a 32-bit word, BGRA on a little-endian machine (ARGB on a big-endian one) is 0xAARRGGBB.
    if (little_endian)
        png_set_bgr(png);
    else if (has_alpha)
        png_set_swap_alpha(png);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    while (passes-- > 0)
        for (int y = 0; y < surface.height(); ++y)
            png_read_row(png, reinterpret_cast<png_bytep>(surface.row(y)), nullptr);
    return true;
}

// --- Writing ---------------------------------------------------------------------------------

void write_to_file(png_structp png, png_bytep data, size_t length) {
    auto* file = static_cast<OutputFile*>(png_get_io_ptr(png));
    if (!file->write(data, length))
        png_error(png, file->reason().c_str());
}

// The file is flushed once, when it is committed.
void flush_nothing(png_structp) {}

// Writes the whole PNG stream to `file`; on failure returns false with the reason in `state`.
bool write_rows(OutputFile& file, const Surface& surface, ErrorState& state) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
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
    PngReader reader;
    reader.file = open_regular_file(path);
    reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &reader.state, on_error, on_warning);
    if (reader.png)
        reader.info = png_create_info_struct(reader.png);
    if (!reader.info)
        fail_read(path, "out of memory");
    const bool header_read = read_header(reader);
    // libpng refuses a picture over the user limits in its header, after storing its size, so
    // the size still says why it failed.
    const png_uint_32 width = png_get_image_width(reader.png, reader.info);
    const png_uint_32 height = png_get_image_height(reader.png, reader.info);
    if (width > static_cast<png_uint_32>(kMaxImageSide) ||
        height > static_cast<png_uint_32>(kMaxImageSide))
        fail_read(path, "the picture is " + std::to_string(width) + "x" + std::to_string(height) +
                            ", larger than the limit of " + std::to_string(kMaxImageSide) + "x" +
                            std::to_string(kMaxImageSide));
    if (!header_read)
        fail_read(path, explain(reader.state.message));
    Surface surface(static_cast<int>(width), static_cast<int>(height));
    if (!read_pixels(reader, surface))
        fail_read(path, explain(reader.state.message));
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
    ErrorState state{};
    if (!write_rows(file, surface, state))
        fail_write(path, state.message);
    // Committing writes the last buffered bytes, so a full disk may only show here.
    if (!file.commit())
        fail_write(path, file.reason());
}

}  // namespace win16::detail
