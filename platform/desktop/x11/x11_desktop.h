// The desktop as the user left it, read from the X server's root window before the saver
// window appears, so that the saver's first frame is the user's own screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "display/shared_memory.h"
#include "gdi/surface.h"

struct _XDisplay;
struct _XImage;

namespace win16::detail {

struct X11Desktop {
    int width = 0;  // the root window: every monitor of the screen
    int height = 0;
    std::optional<Surface> picture;  // empty when the screen could not be read
    // The same pixels in shared memory, rows end to end, where the server could write them
    // there in a surface's layout: the screen can live in that memory without a copy.
    std::optional<SharedMemory> shared;
    // The connection that read them, kept open with the server attached to that memory: an
    // image of the screen attached again while this lives finds the server's pages ready.
    std::shared_ptr<_XDisplay> server_attachment;
    std::string problem;  // why the screen could not be read, for the user
    // The pixels are in the memory file that read_x11_desktop_into asked for, not in `picture`.
    bool in_target = false;
};

// A memory file that the X server may write the desktop's pixels into, rows end to end from
// `offset`.
struct PictureTarget {
    int fd = -1;
    size_t offset = 0;
};

// Reads the root window of the X server at $DISPLAY, through shared memory (MIT-SHM) where the
// server offers it. Returns nothing when no X server can be reached there.
std::optional<X11Desktop> read_x11_desktop();

// The same, but where the server can map a memory file (MIT-SHM 1.2 on a local connection) and
// its pixels lie as a surface's, it writes them straight into the file that `make_target`
// makes for the root window's size, and nothing is copied: then `in_target` is set, no process
// maps the file any more and `picture` stays empty. The pixels in the file are as the server
// wrote them, the byte above red perhaps set: the reader clears it (take_handed_picture), so
// that the grab's time is not spent reading the whole picture once more. Otherwise as
// read_x11_desktop.
std::optional<X11Desktop> read_x11_desktop_into(
    const std::function<std::optional<PictureTarget>(int width, int height)>& make_target);

// How the pixels of an image from the X server lie in memory.
struct XPixelLayout {
    int width = 0;
    int height = 0;
    int bytes_per_line = 0;
    int bits_per_pixel = 0;  // 16, 24 or 32
    uint32_t red_mask = 0;
    uint32_t green_mask = 0;
    uint32_t blue_mask = 0;
    bool msb_first = false;  // the byte order of a pixel
};

// Turns such an image into a surface of 0x00RRGGBB pixels, each channel widened or narrowed to
// 8 bits. Returns nothing for a layout it cannot read (no masks, another pixel size).
std::optional<Surface> surface_from_x_pixels(const uint8_t* data, const XPixelLayout& layout);

// Copies `source`, pixels laid out as `picture`'s (rows end to end), into `picture` with the
// byte above red cleared, which a server may leave set (an alpha, say). `source` is cleared
// too, but only in rows that have such a byte, so that the usual screen is read once and not
// written.
void copy_clearing_unused_byte(Surface& picture, Pixel* source);

// Clears that byte in `count` pixels, writing only where some pixel has it set; true when it
// wrote any.
bool clear_unused_byte(Pixel* pixels, size_t count);

}  // namespace win16::detail

namespace win16::detail {

// The same for an image as Xlib gives it. An image of a pixmap may carry no colour masks; then
// these, the screen visual's, are used.
std::optional<Surface> surface_from_x_image(const _XImage& image, uint32_t red_mask = 0,
                                            uint32_t green_mask = 0, uint32_t blue_mask = 0);

}  // namespace win16::detail
