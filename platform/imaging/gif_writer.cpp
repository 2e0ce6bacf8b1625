// Animated GIF output through giflib, whose median-cut quantizer gives frames of many colours
// their palette.
#include "imaging/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>
#include <string>

namespace win16::detail {

namespace {

// GIF stores sizes and delays in 16 bits.
constexpr int kMaxGifSide = 65535;
constexpr int kMaxDelay = 65535;
constexpr size_t kMaxPaletteColours = 256;

// Maps each pixel of `area` to an index into `palette`, filling both; false when the area holds
// more colours than a GIF palette can.
bool index_exactly(const Surface& frame, const Rect& area, std::vector<GifColorType>& palette,
                   std::vector<uint8_t>& indices) {
    // An open-addressed table at most a quarter full keeps the probes short.
    constexpr size_t kSlots = 1024;
    constexpr uint32_t kEmpty = 0xFFFFFFFF;  // no 0x00RRGGBB pixel has this value
    std::array<uint32_t, kSlots> keys;
    std::array<uint8_t, kSlots> values{};
    keys.fill(kEmpty);
    palette.clear();
    uint32_t last = kEmpty;
    uint8_t last_index = 0;
    size_t out = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        const Pixel* row = frame.row(y);
        for (int x = area.left; x < area.right; ++x) {
            const uint32_t pixel = row[x] & 0xFFFFFF;
            // Desktop pictures come in long runs of one colour; skip the lookup for those.
            if (pixel != last) {
                size_t slot = (pixel * 0x9E3779B1u) >> 22;
                while (keys[slot] != kEmpty && keys[slot] != pixel)
                    slot = (slot + 1) & (kSlots - 1);
                if (keys[slot] == kEmpty) {
                    if (palette.size() == kMaxPaletteColours)
                        return false;
                    keys[slot] = pixel;
                    values[slot] = static_cast<uint8_t>(palette.size());
                    palette.push_back({static_cast<GifByteType>(pixel >> 16),
                                       static_cast<GifByteType>(pixel >> 8),
                                       static_cast<GifByteType>(pixel)});
                }
                last = pixel;
                last_index = values[slot];
            }
            indices[out++] = last_index;
        }
    }
    return true;
}

// Chooses a palette of at most 256 colours for `area` with giflib's median-cut quantizer and
// maps its pixels to it. Returns an empty string on success, else the reason it failed.
std::string quantize(const Surface& frame, const Rect& area, std::vector<GifColorType>& palette,
                     std::vector<uint8_t>& indices) {
    const int width = area.width();
    const int height = area.height();
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<GifByteType> red(count), green(count), blue(count);
    size_t i = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        const Pixel* row = frame.row(y);
        for (int x = area.left; x < area.right; ++x, ++i) {
            red[i] = static_cast<GifByteType>(row[x] >> 16);
            green[i] = static_cast<GifByteType>(row[x] >> 8);
            blue[i] = static_cast<GifByteType>(row[x]);
        }
    }
    int size = static_cast<int>(kMaxPaletteColours);
    std::vector<GifColorType> chosen(kMaxPaletteColours);
    if (GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &size,
                          red.data(), green.data(), blue.data(), indices.data(),
                          chosen.data()) != GIF_OK)
        return "colour quantization failed";
    palette.assign(chosen.begin(), chosen.begin() + size);
    return {};
}

// The smallest rectangle holding every pixel that differs between two surfaces of one size, or
// an empty rectangle when they are the same.
Rect changed_area(const Surface& before, const Surface& after) {
    const size_t row_bytes = static_cast<size_t>(after.width()) * sizeof(Pixel);
    int top = 0;
    while (top < after.height() && std::memcmp(before.row(top), after.row(top), row_bytes) == 0)
        ++top;
    if (top == after.height())
        return {};
    int bottom = after.height();
    while (std::memcmp(before.row(bottom - 1), after.row(bottom - 1), row_bytes) == 0) --bottom;
    int left = after.width();
    int right = 0;
    for (int y = top; y < bottom; ++y) {
        const Pixel* a = before.row(y);
        const Pixel* b = after.row(y);
        int x = 0;
        while (x < left && a[x] == b[x]) ++x;
        left = std::min(left, x);
        x = after.width();
        while (x > right && a[x - 1] == b[x - 1]) --x;
        right = std::max(right, x);
    }
    return {left, top, right, bottom};
}

// giflib hands over the file in blocks of up to 255 bytes; OutputFile gathers them.
int write_to_file(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* file = static_cast<OutputFile*>(gif->UserData);
    return file->write(bytes, static_cast<size_t>(length)) ? length : 0;
}

}  // namespace

GifWriter::~GifWriter() {
    abandon();
}

void GifWriter::fail(const std::string& reason) {
    // A failed write says more than giflib's "Failed to write to given file".
    std::string message = "cannot write GIF animation \"" + m_path.string() +
                          "\": " + (m_file.error() ? m_file.reason() : reason);
    abandon();
    throw ImageError(message);
}

void GifWriter::abandon() {
    if (!m_gif)
        return;
    int error = 0;
    EGifCloseFile(m_gif, &error);
    m_gif = nullptr;
    m_file.abandon();
    m_previous = Surface();
    m_frames = 0;
}

void GifWriter::check(int gif_result) {
    if (gif_result == GIF_ERROR)
        fail(GifErrorString(m_gif->Error));
}

void GifWriter::open(const std::filesystem::path& path, int width, int height) {
    abandon();
    m_path = path;
    if (width < 1 || height < 1 || width > kMaxGifSide || height > kMaxGifSide)
        throw ImageError("cannot write GIF animation \"" + path.string() + "\": a size of " +
                         std::to_string(width) + "x" + std::to_string(height) +
                         " is outside 1 to 65535");
    if (!m_file.open(path, kSharedFileMode))
        throw ImageError("cannot write GIF animation \"" + path.string() +
                         "\": " + m_file.reason());
    int error = 0;
    m_gif = EGifOpen(&m_file, write_to_file, &error);
    if (!m_gif) {
        m_file.abandon();
        throw ImageError("cannot write GIF animation \"" + path.string() +
                         "\": " + GifErrorString(error));
    }
    m_width = width;
    m_height = height;
    m_frames = 0;
    EGifSetGifVersion(m_gif, true);
    check(EGifPutScreenDesc(m_gif, width, height, 8, 0, nullptr));
    // The application extension that makes viewers loop the animation forever.
    static const char kLoopApplication[] = "NETSCAPE2.0";
    static const uint8_t kLoopForever[] = {1, 0, 0};
    check(EGifPutExtensionLeader(m_gif, APPLICATION_EXT_FUNC_CODE));
    check(EGifPutExtensionBlock(m_gif, 11, kLoopApplication));
    check(EGifPutExtensionBlock(m_gif, sizeof kLoopForever, kLoopForever));
    check(EGifPutExtensionTrailer(m_gif));
}

void GifWriter::add_frame(const Surface& frame, int delay) {
    if (!m_gif)
        throw ImageError("cannot add a frame: no GIF animation is open");
    if (frame.width() != m_width || frame.height() != m_height)
        throw ImageError("cannot add a frame of " + std::to_string(frame.width()) + "x" +
                         std::to_string(frame.height()) + " to the GIF animation \"" +
                         m_path.string() + "\" of " + std::to_string(m_width) + "x" +
                         std::to_string(m_height));

    Rect area = m_frames == 0 ? frame.bounds() : changed_area(m_previous, frame);
    // A frame without change still needs an image to carry its delay: one unchanged pixel.
    if (area.empty())
        area = {0, 0, 1, 1};

    std::vector<GifColorType> palette;
    m_indices.resize(static_cast<size_t>(area.width()) * area.height());
    if (!index_exactly(frame, area, palette, m_indices)) {
        std::string reason = quantize(frame, area, palette, m_indices);
        if (!reason.empty())
            fail(reason);
    }
    // A GIF colour table holds a power of two entries, at least two.
    palette.resize(std::max<size_t>(2, std::bit_ceil(palette.size())), GifColorType{0, 0, 0});

    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = std::clamp(delay, 0, kMaxDelay);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    check(EGifPutExtension(m_gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));

    ColorMapObject* map = GifMakeMapObject(static_cast<int>(palette.size()), palette.data());
    if (!map)
        fail("out of memory");
    const int described =
        EGifPutImageDesc(m_gif, area.left, area.top, area.width(), area.height(), false, map);
    GifFreeMapObject(map);
    check(described);
    for (int y = 0; y < area.height(); ++y)
        check(EGifPutLine(m_gif, m_indices.data() + static_cast<size_t>(y) * area.width(),
                          area.width()));

    if (m_frames == 0)
        m_previous = frame.clone();
    else
        std::memcpy(m_previous.data(), frame.data(), frame.pixel_count() * sizeof(Pixel));
    ++m_frames;
}

void GifWriter::close() {
    if (!m_gif)
        throw ImageError("cannot close: no GIF animation is open");
    if (m_frames == 0)
        fail("no frame was added");
    int error = 0;
    GifFileType* gif = m_gif;
    m_gif = nullptr;
    m_previous = Surface();
    const bool closed = EGifCloseFile(gif, &error) != GIF_ERROR;
    if (!closed || !m_file.commit()) {
        const std::string reason = m_file.error() ? m_file.reason() : GifErrorString(error);
        m_file.abandon();
        throw ImageError("cannot write GIF animation \"" + m_path.string() + "\": " + reason);
    }
}

}  // namespace win16::detail
