// Presenting through an X11 shared-memory image.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "display/sdl/presenter.h"

namespace win16::detail {

namespace {

// Frames smaller than this are not waited for: the server reads them in microseconds, and
// being told would cost a wake-up of its own. Larger ones are, so that a server slower than
// the frames does not fall behind with a queue of them.
constexpr uint64_t kWaitedForPixels = 65536;

bool g_attach_failed = false;
int note_attach_error(::Display*, XErrorEvent*) {
    g_attach_failed = true;
    return 0;
}

class XShmPresenter final : public Presenter {
  public:
    XShmPresenter(::Display* display, Window window, XImage* image, XShmSegmentInfo segment)
        : m_display(display), m_window(window), m_image(image), m_segment(segment) {
        // The image finds its segment through this pointer, which must outlive it.
        m_image->obdata = reinterpret_cast<char*>(&m_segment);
        XGCValues values{};
        values.graphics_exposures = False;
        m_gc = XCreateGC(m_display, m_window, GCGraphicsExposures, &values);
        m_completion = XShmGetEventBase(m_display) + ShmCompletion;
    }

    ~XShmPresenter() override {
        XShmDetach(m_display, &m_segment);
        XFreeGC(m_display, m_gc);
        XSync(m_display, False);
        m_image->data = nullptr;
        XDestroyImage(m_image);
        shmdt(m_segment.shmaddr);
    }

    bool busy() const override { return m_in_flight; }
    const char* name() const override { return "xshm"; }
    Pixel* shared_pixels() override {
        // Rows must lie end to end, as a surface's do.
        if (m_image->bytes_per_line != m_image->width * 4)
            return nullptr;
        return reinterpret_cast<Pixel*>(m_image->data);
    }

    void show(const Surface& screen, const std::vector<Rect>& boxes) override {
        if (boxes.empty())
            return;
        const size_t stride = static_cast<size_t>(m_image->bytes_per_line);
        // A screen drawn straight into the image needs nothing copied: the server reads what
        // was drawn, and anything drawn while it reads is in a later frame's rectangles too.
        const bool copy = reinterpret_cast<const char*>(screen.data()) != m_image->data;
        uint64_t pixels = 0;
        for (const Rect& box : boxes) pixels += static_cast<uint64_t>(box.width()) * box.height();
        const bool wait = pixels >= kWaitedForPixels;
        for (size_t i = 0; i < boxes.size(); ++i) {
            const Rect& box = boxes[i];
            for (int y = box.top; copy && y < box.bottom; ++y)
                std::memcpy(m_image->data + y * stride + static_cast<size_t>(box.left) * 4,
                            screen.row(y) + box.left, static_cast<size_t>(box.width()) * 4);
            // One request for each rectangle, which the server copies row by row; only the
            // last of a waited-for frame asks to be told when the server is done with it.
            const bool tell = wait && i + 1 == boxes.size();
            XShmPutImage(m_display, m_window, m_gc, m_image, box.left, box.top, box.left, box.top,
                         static_cast<unsigned>(box.width()), static_cast<unsigned>(box.height()),
                         tell ? True : False);
        }
        XFlush(m_display);
        m_in_flight = wait;
    }

    bool handle(const SDL_Event& event) override {
        if (event.type != SDL_SYSWMEVENT || event.syswm.msg->subsystem != SDL_SYSWM_X11)
            return false;
        return handle_x_event(event.syswm.msg->msg.x11.event);
    }

    bool handle_x_event(const XEvent& event) override {
        if (event.type != m_completion)
            return false;
        m_in_flight = false;
        return true;
    }

    void finish() override { XSync(m_display, False); }

  private:
    ::Display* m_display;
    Window m_window;
    XImage* m_image;
    XShmSegmentInfo m_segment;
    GC m_gc = nullptr;
    int m_completion = 0;
    bool m_in_flight = false;
};

}  // namespace

std::unique_ptr<Presenter> make_xshm_presenter(SDL_Window* window, int width, int height,
                                               std::optional<SharedMemory> memory) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    auto presenter = make_xshm_presenter(info.info.x11.display, info.info.x11.window, width, height,
                                         std::move(memory));
    // The server's word that it has read the image comes as an X event through SDL.
    if (presenter)
        SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    return presenter;
}

std::unique_ptr<Presenter> make_xshm_presenter(::Display* display, unsigned long xwindow, int width,
                                               int height, std::optional<SharedMemory> memory) {
    if (!XShmQueryExtension(display))
        return nullptr;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, xwindow, &attributes))
        return nullptr;
    XShmSegmentInfo segment{};
    XImage* image = XShmCreateImage(display, attributes.visual, attributes.depth, ZPixmap, nullptr,
                                    &segment, width, height);
    if (!image)
        return nullptr;
    bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 &&
                 image->green_mask == 0x00FF00 && image->blue_mask == 0x0000FF &&
                 image->byte_order == LSBFirst;
    if (!plain) {
        XDestroyImage(image);
        return nullptr;
    }
    const size_t bytes = static_cast<size_t>(image->bytes_per_line) * height;
    // Memory the caller already filled is the image's when it is large enough; else a new one.
    if (!memory || memory->size() < bytes)
        memory = SharedMemory::make(bytes);
    if (!memory) {
        XDestroyImage(image);
        return nullptr;
    }
    segment.shmid = memory->id();
    segment.shmaddr = image->data = static_cast<char*>(memory->address());
    segment.readOnly = True;
    // A server on another machine cannot attach: that is a reason to use the other way, not
    // an error of the run.
    g_attach_failed = false;
    auto previous = XSetErrorHandler(note_attach_error);
    Status attached = XShmAttach(display, &segment);
    XSync(display, False);
    XSetErrorHandler(previous);
    if (!attached || g_attach_failed) {
        image->data = nullptr;
        XDestroyImage(image);
        return nullptr;
    }
    memory->release();  // the presenter detaches it
    return std::make_unique<XShmPresenter>(display, xwindow, image, segment);
}

}  // namespace win16::detail
