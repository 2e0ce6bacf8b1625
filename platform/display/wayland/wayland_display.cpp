// The Wayland display.
//
// Sections: shared memory; the state; the registry and outputs; reading the outputs;
// the surfaces; presenting; the session lock; input; waiting; the pointer.
#include "display/wayland/wayland_display.h"

#include <linux/input-event-codes.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <wayland-cursor.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "clock.h"
#include "desktop/image/desktop_image.h"
#include "display/clocks.h"
#include "display/sdl/pending_changes.h"
#include "display/sdl/stop_signals.h"
#include "display/wayland/buffer_changes.h"
#include "display/wayland/output_layout.h"
#include "display/wayland/portal_screenshot.h"
#include "display/wayland/session_lock.h"
#include "display/wayland/shm_pixels.h"
#include "display/wayland/xkb_keys.h"
#include "gdi/text/cp1252.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace win16::detail {

namespace {

constexpr uint64_t kStalePresentMs = 50;  // a present with no wait behind it draws after this
constexpr uint64_t kLookEveryUs = 1000;   // how often a loop that never waits reads the socket
constexpr int kCursorSize = 24;
// Requests wait in a small buffer of libwayland's, and a full one that the compositor is slow
// to read ends the connection: a frame's damage is told in at most this many rectangles.
constexpr size_t kMostDamageRects = 32;
constexpr uint64_t kPointerArrivalMs = 300;  // how long the first position may take to come // the
                                             // pointer's size when it is shown
constexpr const char* kNamespace = "morvelle";  // what the saver's layer surfaces are called
constexpr int kPortalTimeoutMs = 2000;  // the longest the saver's start waits for the portal

// --- Shared memory ----------------------------------------------------------------------------

// A wl_buffer over memory that the compositor reads.
class ShmBuffer {
  public:
    ShmBuffer() = default;
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;
    ~ShmBuffer() { release(); }

    // Makes a buffer of this size and format; false when the memory cannot be had.
    bool make(wl_shm* shm, int width, int height, int stride, uint32_t format) {
        release();
        const size_t size = static_cast<size_t>(stride) * height;
        int fd = memfd_create("morvelle-shm", MFD_CLOEXEC);
        if (fd < 0)
            return false;
        if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
            close(fd);
            return false;
        }
        void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (data == MAP_FAILED) {
            close(fd);
            return false;
        }
        wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
        m_buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
        wl_shm_pool_destroy(pool);
        close(fd);
        m_data = static_cast<uint8_t*>(data);
        m_size = size;
        m_width = width;
        m_height = height;
        m_stride = stride;
        static const wl_buffer_listener kListener = {
            [](void* self, wl_buffer*) { static_cast<ShmBuffer*>(self)->busy = false; }};
        wl_buffer_add_listener(m_buffer, &kListener, this);
        return true;
    }

    void release() {
        if (m_buffer)
            wl_buffer_destroy(m_buffer);
        if (m_data)
            munmap(m_data, m_size);
        m_buffer = nullptr;
        m_data = nullptr;
        busy = false;
    }

    wl_buffer* buffer() const { return m_buffer; }
    uint8_t* data() const { return m_data; }
    Pixel* pixels() const { return reinterpret_cast<Pixel*>(m_data); }
    int width() const { return m_width; }
    int height() const { return m_height; }
    int stride() const { return m_stride; }
    bool busy = false;  // the compositor may still read it

  private:
    wl_buffer* m_buffer = nullptr;
    uint8_t* m_data = nullptr;
    size_t m_size = 0;
    int m_width = 0, m_height = 0, m_stride = 0;
};

// A seat's devices are released from version 3 on; before it they can only be forgotten.
void release_keyboard(wl_keyboard* keyboard) {
    if (keyboard && wl_keyboard_get_version(keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(keyboard);
    else if (keyboard)
        wl_keyboard_destroy(keyboard);
}

void release_pointer(wl_pointer* pointer) {
    if (pointer && wl_pointer_get_version(pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(pointer);
    else if (pointer)
        wl_pointer_destroy(pointer);
}

}  // namespace

// --- The state --------------------------------------------------------------------------------

struct Output {
    ~Output() {
        if (xdg_output)
            zxdg_output_v1_destroy(xdg_output);
        if (output)
            wl_output_destroy(output);
    }
    WaylandDisplay::State* state = nullptr;
    wl_output* output = nullptr;
    uint32_t name = 0;
    zxdg_output_v1* xdg_output = nullptr;
    OutputGeometry geometry;     // logical, from xdg-output when there is one
    OutputGeometry wl_geometry;  // from wl_output: position and mode size in pixels
    int32_t transform = WL_OUTPUT_TRANSFORM_NORMAL;
    bool have_logical_position = false;
    bool have_logical_size = false;
    std::optional<Surface> picture;  // what it showed before the saver
    bool covered = false;            // a cover of the saver's is on it
};

// One surface of ours: on an output, or the ordinary window.
struct Cover {
    WaylandDisplay::State* state = nullptr;
    Output* output = nullptr;
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    xdg_surface* xdg = nullptr;
    xdg_toplevel* toplevel = nullptr;
    wp_viewport* viewport = nullptr;
    Rect part;          // of the screen
    Rect buffer_size;   // in the buffer's pixels
    Rect logical_size;  // of the surface, in the compositor's logical units
    int buffer_scale = 1;
    bool configured = false;
    bool closed = false;
    bool shown = false;
    bool hidden = false;  // under the session lock, where nothing of it shows
    std::unique_ptr<SessionLockSurface> lock_role;  // a lock surface: shown while locked
    ShmBuffer buffers[2];
    // Of each buffer, in its pixels: what it does not show yet, besides `damage`.
    BufferChanges stale[2];
    BufferChanges damage;  // changed since the last commit, in buffer pixels
    wl_callback* frame = nullptr;

    // The next draws show all of it again, in both buffers.
    void redraw_all() {
        for (BufferChanges& missed : stale) missed.add(buffer_size);
        damage.add(buffer_size);
    }

    ~Cover() {
        if (frame)
            wl_callback_destroy(frame);
        if (viewport)
            wp_viewport_destroy(viewport);
        if (layer)
            zwlr_layer_surface_v1_destroy(layer);
        if (toplevel)
            xdg_toplevel_destroy(toplevel);
        if (xdg)
            xdg_surface_destroy(xdg);
        lock_role.reset();
        for (ShmBuffer& buffer : buffers) buffer.release();
        if (surface)
            wl_surface_destroy(surface);
    }

    // A rectangle of the screen in this surface's buffer pixels, rounded outwards.
    Rect to_buffer(const Rect& r) const {
        Rect inside = r.intersect(part);
        if (inside.empty())
            return {};
        const int64_t pw = part.width(), ph = part.height();
        const int64_t bw = buffer_size.width(), bh = buffer_size.height();
        auto down = [](int64_t v, int64_t num, int64_t den) {
            return static_cast<int>(v * num / den);
        };
        auto up = [](int64_t v, int64_t num, int64_t den) {
            return static_cast<int>((v * num + den - 1) / den);
        };
        return {down(inside.left - part.left, bw, pw), down(inside.top - part.top, bh, ph),
                up(inside.right - part.left, bw, pw), up(inside.bottom - part.top, bh, ph)};
    }
};

struct WaylandDisplay::State {
    WaylandDisplayOptions options;
    wl_display* display = nullptr;
    wl_registry* registry = nullptr;
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_pointer* pointer = nullptr;
    xdg_wm_base* wm_base = nullptr;
    zwlr_layer_shell_v1* layer_shell = nullptr;
    zwlr_screencopy_manager_v1* screencopy = nullptr;
    zxdg_output_manager_v1* output_manager = nullptr;
    std::unique_ptr<SessionLock> session_lock;
    wp_viewporter* viewporter = nullptr;
    std::vector<std::unique_ptr<Output>> outputs;
    std::vector<std::unique_ptr<Cover>> covers;
    WaylandOffers offers;

    xkb_context* xkb = nullptr;
    xkb_keymap* keymap = nullptr;
    xkb_state* key_state = nullptr;

    wl_cursor_theme* cursor_theme = nullptr;
    wl_surface* cursor_surface = nullptr;
    uint32_t pointer_serial = 0;
    bool pointer_entered = false;
    bool pointer_position_asked = false;
    bool pointer_visible = true;
    Cover* pointer_cover = nullptr;
    ScreenPoint last_pointer;

    Surface screen;
    std::deque<InputEvent> input;
    bool shown = false;
    bool covering_outputs = false;  // the saver's covers are on the outputs, one each
    uint64_t last_draw_ms = 0;
    uint64_t last_read_us = 0;  // when the socket was last looked at
    PresentStats stats;
    std::unique_ptr<PendingChanges> changes;  // of the screen, in one present

    ~State();
    void check_run();
    void dispatch(int timeout_ms);
    void roundtrip();
    void make_covers();
    Cover& add_output_cover(Output& output, const Rect& part, const OutputGeometry& geometry);
    bool get_buffers(Cover& cover);
    void cover_new_output(Output& output);
    Cover& add_lock_cover(const Cover& beneath);
    void show_once();
    void draw(Cover& cover);
    void draw_all();
    void apply_cursor();
    void lock_session();
    void end_session_lock();
    void take_lock_news();
};

WaylandDisplay::State::~State() {
    // Every object of ours is destroyed before the connection closes, which frees only its
    // own memory. A session lock still held is forgotten, not given back: the compositor
    // keeps the session locked.
    covers.clear();
    session_lock.reset();
    outputs.clear();
    if (cursor_surface)
        wl_surface_destroy(cursor_surface);
    if (cursor_theme)
        wl_cursor_theme_destroy(cursor_theme);
    release_keyboard(keyboard);
    release_pointer(pointer);
    if (seat)
        wl_seat_destroy(seat);
    if (screencopy)
        zwlr_screencopy_manager_v1_destroy(screencopy);
    if (output_manager)
        zxdg_output_manager_v1_destroy(output_manager);
    if (viewporter)
        wp_viewporter_destroy(viewporter);
    if (layer_shell)
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(layer_shell));  // no destroy request in v1
    if (wm_base)
        xdg_wm_base_destroy(wm_base);
    if (shm)
        wl_shm_destroy(shm);
    if (compositor)
        wl_compositor_destroy(compositor);
    if (registry)
        wl_registry_destroy(registry);
    if (key_state)
        xkb_state_unref(key_state);
    if (keymap)
        xkb_keymap_unref(keymap);
    if (xkb)
        xkb_context_unref(xkb);
    if (display) {
        wl_display_flush(display);
        wl_display_disconnect(display);
    }
}

void WaylandDisplay::State::check_run() {
    if (int signal = stop_signal())
        throw DisplayStopped(128 + signal);
    if (int error = wl_display_get_error(display)) {
        uint32_t code = 0;
        const wl_interface* where = nullptr;
        if (error == EPROTO) {
            wl_display_get_protocol_error(display, &where, nullptr);
            (void)code;
            throw DisplayFault(std::string("the compositor refused a request of ") +
                               (where ? where->name : "the display"));
        }
        throw DisplayFault(std::string("the Wayland display went away: ") + std::strerror(error));
    }
}

// Reads what the compositor sent within `timeout_ms` (-1: until something comes) and runs
// the listeners.
void WaylandDisplay::State::dispatch(int timeout_ms) {
    while (wl_display_prepare_read(display) != 0)
        if (wl_display_dispatch_pending(display) < 0)
            return check_run();
    bool writing = wl_display_flush(display) < 0 && errno == EAGAIN;
    pollfd watched[2] = {
        {wl_display_get_fd(display), static_cast<short>(POLLIN | (writing ? POLLOUT : 0)), 0},
        {stop_signal_fd(), POLLIN, 0}};
    int ready = poll(watched, watched[1].fd >= 0 ? 2 : 1, timeout_ms);
    last_read_us = steady_us();
    if (ready > 0 && (watched[0].revents & (POLLIN | POLLERR | POLLHUP)))
        wl_display_read_events(display);
    else
        wl_display_cancel_read(display);
    wl_display_dispatch_pending(display);
    take_lock_news();
    check_run();
}

void WaylandDisplay::State::roundtrip() {
    if (wl_display_roundtrip(display) < 0)
        check_run();
}

// --- The registry and outputs -----------------------------------------------------------------

namespace {

void output_geometry(void* data, wl_output*, int32_t x, int32_t y, int32_t, int32_t, int32_t,
                     const char*, const char*, int32_t transform) {
    auto* output = static_cast<Output*>(data);
    output->wl_geometry.x = x;
    output->wl_geometry.y = y;
    output->transform = transform;
}

void output_mode(void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
    auto* output = static_cast<Output*>(data);
    if (flags & WL_OUTPUT_MODE_CURRENT) {
        output->wl_geometry.width = width;
        output->wl_geometry.height = height;
    }
}

void output_done(void* data, wl_output*) {
    auto* output = static_cast<Output*>(data);
    if (output->state->covering_outputs && !output->covered)
        output->state->cover_new_output(*output);
}

void output_scale(void* data, wl_output*, int32_t factor) {
    auto* output = static_cast<Output*>(data);
    output->wl_geometry.scale = std::max(factor, 1);
}

const wl_output_listener kOutputListener = {output_geometry, output_mode, output_done,
                                            output_scale};

void xdg_output_position(void* data, zxdg_output_v1*, int32_t x, int32_t y) {
    auto* output = static_cast<Output*>(data);
    output->geometry.x = x;
    output->geometry.y = y;
    output->have_logical_position = true;
}

void xdg_output_size(void* data, zxdg_output_v1*, int32_t width, int32_t height) {
    auto* output = static_cast<Output*>(data);
    output->geometry.width = width;
    output->geometry.height = height;
    output->have_logical_size = true;
}

void xdg_output_done(void*, zxdg_output_v1*) {}
void xdg_output_name(void*, zxdg_output_v1*, const char*) {}
void xdg_output_description(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kXdgOutputListener = {
    xdg_output_position, xdg_output_size, xdg_output_done, xdg_output_name, xdg_output_description};

void wm_base_ping(void*, xdg_wm_base* base, uint32_t serial) {
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener = {wm_base_ping};

void seat_capabilities(void* data, wl_seat* seat, uint32_t capabilities);
void seat_name(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {seat_capabilities, seat_name};

void registry_global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                     uint32_t version) {
    auto* state = static_cast<WaylandDisplay::State*>(data);
    auto bind = [&](const wl_interface* type, uint32_t wanted) {
        return wl_registry_bind(registry, name, type, std::min(version, wanted));
    };
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        state->compositor = static_cast<wl_compositor*>(bind(&wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        state->shm = static_cast<wl_shm*>(bind(&wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !state->seat) {
        state->seat = static_cast<wl_seat*>(bind(&wl_seat_interface, 5));
        wl_seat_add_listener(state->seat, &kSeatListener, state);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        state->wm_base = static_cast<xdg_wm_base*>(bind(&xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(state->wm_base, &kWmBaseListener, state);
        state->offers.xdg_shell = true;
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0) {
        state->layer_shell =
            static_cast<zwlr_layer_shell_v1*>(bind(&zwlr_layer_shell_v1_interface, 1));
        state->offers.layer_shell = true;
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
        state->screencopy = static_cast<zwlr_screencopy_manager_v1*>(
            bind(&zwlr_screencopy_manager_v1_interface, 1));
        state->offers.screencopy = true;
    } else if (std::strcmp(interface, zxdg_output_manager_v1_interface.name) == 0) {
        state->output_manager =
            static_cast<zxdg_output_manager_v1*>(bind(&zxdg_output_manager_v1_interface, 2));
    } else if (std::strcmp(interface, wp_viewporter_interface.name) == 0) {
        state->viewporter = static_cast<wp_viewporter*>(bind(&wp_viewporter_interface, 1));
    } else if (std::strcmp(interface, "ext_session_lock_manager_v1") == 0) {
        state->session_lock = std::make_unique<SessionLock>(registry, name);
        state->offers.session_lock = true;
    } else if (std::strcmp(interface, wl_output_interface.name) == 0) {
        auto output = std::make_unique<Output>();
        output->state = state;
        output->name = name;
        output->output = static_cast<wl_output*>(bind(&wl_output_interface, 2));
        wl_output_add_listener(output->output, &kOutputListener, output.get());
        state->outputs.push_back(std::move(output));
        ++state->offers.outputs;
    }
}

void registry_global_remove(void*, wl_registry*, uint32_t) {
    // An output that goes away closes its layer surface, which is answered there.
}

const wl_registry_listener kRegistryListener = {registry_global, registry_global_remove};

// Where the output lies in the layout: xdg-output's logical rectangle, else wl_output's
// position with the mode's size over the scale; and its pixels, the mode turned as the
// output is.
OutputGeometry geometry_of(const Output& output) {
    OutputGeometry geometry = output.wl_geometry;
    const bool quarter_turn = output.transform & 1;  // 90 and 270, flipped or not
    if (quarter_turn)
        std::swap(geometry.width, geometry.height);
    geometry.pixel_width = geometry.width;
    geometry.pixel_height = geometry.height;
    const int scale = std::max(geometry.scale, 1);
    geometry.width /= scale;
    geometry.height /= scale;
    if (output.have_logical_position) {
        geometry.x = output.geometry.x;
        geometry.y = output.geometry.y;
    }
    if (output.have_logical_size) {
        geometry.width = output.geometry.width;
        geometry.height = output.geometry.height;
    }
    return geometry;
}

// --- Reading the outputs ----------------------------------------------------------------------

struct Capture {
    wl_shm* shm = nullptr;
    ShmBuffer buffer;
    uint32_t format = 0;
    bool y_inverted = false;
    bool done = false;
    bool failed = false;
};

void capture_buffer(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format, uint32_t width,
                    uint32_t height, uint32_t stride) {
    auto* capture = static_cast<Capture*>(data);
    capture->format = format;
    if (!capture->buffer.make(capture->shm, static_cast<int>(width), static_cast<int>(height),
                              static_cast<int>(stride), format)) {
        capture->failed = capture->done = true;
        return;
    }
    zwlr_screencopy_frame_v1_copy(frame, capture->buffer.buffer());
}

void capture_flags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
    static_cast<Capture*>(data)->y_inverted = flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT;
}

void capture_ready(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    static_cast<Capture*>(data)->done = true;
}

void capture_failed(void* data, zwlr_screencopy_frame_v1*) {
    auto* capture = static_cast<Capture*>(data);
    capture->failed = capture->done = true;
}

const zwlr_screencopy_frame_v1_listener kCaptureListener = {capture_buffer, capture_flags,
                                                            capture_ready, capture_failed};

// What each output shows now, read through screencopy; false when any cannot be read.
bool read_outputs(WaylandDisplay::State& state) {
    std::vector<std::unique_ptr<Capture>> captures;
    std::vector<zwlr_screencopy_frame_v1*> frames;
    for (auto& output : state.outputs) {
        auto capture = std::make_unique<Capture>();
        capture->shm = state.shm;
        zwlr_screencopy_frame_v1* frame =
            zwlr_screencopy_manager_v1_capture_output(state.screencopy, 0, output->output);
        zwlr_screencopy_frame_v1_add_listener(frame, &kCaptureListener, capture.get());
        frames.push_back(frame);
        captures.push_back(std::move(capture));
    }
    auto all_done = [&] {
        return std::all_of(captures.begin(), captures.end(), [](const auto& c) { return c->done; });
    };
    while (!all_done() && wl_display_dispatch(state.display) >= 0) {
    }
    bool read = all_done();
    for (size_t i = 0; i < captures.size(); ++i) {
        zwlr_screencopy_frame_v1_destroy(frames[i]);
        const Capture& capture = *captures[i];
        if (!read || capture.failed) {
            read = false;
            continue;
        }
        Output& output = *state.outputs[i];
        output.picture =
            surface_from_shm(capture.format, capture.buffer.data(), capture.buffer.width(),
                             capture.buffer.height(), capture.buffer.stride(), capture.y_inverted);
        if (output.picture)
            output.picture = upright_picture(std::move(*output.picture), output.transform);
        read = read && output.picture.has_value();
    }
    return read;
}

}  // namespace

// --- The surfaces -----------------------------------------------------------------------------

namespace {

void layer_configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t,
                     uint32_t) {
    auto* cover = static_cast<Cover*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    if (cover->configured && cover->shown) {
        // Configured again (the output changed): show everything again.
        cover->redraw_all();
    }
    cover->configured = true;
}

void layer_closed(void* data, zwlr_layer_surface_v1*) {
    static_cast<Cover*>(data)->closed = true;
}

const zwlr_layer_surface_v1_listener kLayerListener = {layer_configure, layer_closed};

void xdg_surface_configure(void* data, xdg_surface* surface, uint32_t serial) {
    auto* cover = static_cast<Cover*>(data);
    xdg_surface_ack_configure(surface, serial);
    if (cover->configured && cover->shown) {
        cover->redraw_all();
    }
    cover->configured = true;
}

const xdg_surface_listener kXdgSurfaceListener = {xdg_surface_configure};

void toplevel_configure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) {}

void toplevel_close(void* data, xdg_toplevel*) {
    auto* cover = static_cast<Cover*>(data);
    InputEvent input;
    input.kind = InputEvent::Kind::CloseRequest;
    cover->state->input.push_back(input);
}

const xdg_toplevel_listener kToplevelListener = {toplevel_configure, toplevel_close};

void frame_done(void* data, wl_callback* callback, uint32_t) {
    auto* cover = static_cast<Cover*>(data);
    wl_callback_destroy(callback);
    cover->frame = nullptr;
}

const wl_callback_listener kFrameListener = {frame_done};

}  // namespace

void WaylandDisplay::State::make_covers() {
    const bool windowed = options.window_width > 0 && options.window_height > 0;
    if (windowed || !options.saver) {
        auto cover = std::make_unique<Cover>();
        cover->state = this;
        cover->part = screen.bounds();
        cover->buffer_size = screen.bounds();
        cover->logical_size = screen.bounds();
        cover->surface = wl_compositor_create_surface(compositor);
        cover->xdg = xdg_wm_base_get_xdg_surface(wm_base, cover->surface);
        xdg_surface_add_listener(cover->xdg, &kXdgSurfaceListener, cover.get());
        cover->toplevel = xdg_surface_get_toplevel(cover->xdg);
        xdg_toplevel_add_listener(cover->toplevel, &kToplevelListener, cover.get());
        xdg_toplevel_set_app_id(cover->toplevel, "morvelle");
        // A fixed size: tiling compositors float such a window rather than stretch it.
        xdg_toplevel_set_min_size(cover->toplevel, screen.width(), screen.height());
        xdg_toplevel_set_max_size(cover->toplevel, screen.width(), screen.height());
        covers.push_back(std::move(cover));
    } else {
        OutputLayout layout;
        std::vector<OutputGeometry> geometries;
        for (auto& output : outputs) geometries.push_back(geometry_of(*output));
        layout = lay_out_outputs(geometries);
        for (size_t i = 0; i < outputs.size(); ++i)
            if (!layout.parts[i].empty())
                add_output_cover(*outputs[i], layout.parts[i], geometries[i]);
        covering_outputs = true;
    }
    for (auto& cover : covers) {
        if (cover->toplevel && windowed)
            xdg_toplevel_set_title(cover->toplevel, options.title.c_str());
        if (!get_buffers(*cover))
            throw std::runtime_error("no shared memory for the screen");
    }
    roundtrip();
}

// A cover on one output showing `part` of the screen, not yet committed.
Cover& WaylandDisplay::State::add_output_cover(Output& output, const Rect& part,
                                               const OutputGeometry& geometry) {
    auto cover = std::make_unique<Cover>();
    cover->state = this;
    cover->output = &output;
    cover->part = part;
    const SurfaceScaling scaling =
        surface_scaling(geometry.width, geometry.height, geometry.pixel_width,
                        geometry.pixel_height, geometry.scale, viewporter != nullptr);
    cover->buffer_size = {0, 0, scaling.buffer_width, scaling.buffer_height};
    cover->buffer_scale = scaling.buffer_scale;
    cover->logical_size = {0, 0, geometry.width, geometry.height};
    cover->surface = wl_compositor_create_surface(compositor);
    if (scaling.viewport) {
        // The compositor shows the buffer's pixels on the logical size: at the output's
        // fractional scale, one to one.
        cover->viewport = wp_viewporter_get_viewport(viewporter, cover->surface);
        wp_viewport_set_destination(cover->viewport, geometry.width, geometry.height);
    }
    if (layer_shell) {
        cover->layer =
            zwlr_layer_shell_v1_get_layer_surface(layer_shell, cover->surface, output.output,
                                                  ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, kNamespace);
        zwlr_layer_surface_v1_add_listener(cover->layer, &kLayerListener, cover.get());
        zwlr_layer_surface_v1_set_anchor(cover->layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP |
                                                           ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                                           ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                           ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
        zwlr_layer_surface_v1_set_exclusive_zone(cover->layer, -1);
        zwlr_layer_surface_v1_set_keyboard_interactivity(cover->layer, 1);
    } else {
        cover->xdg = xdg_wm_base_get_xdg_surface(wm_base, cover->surface);
        xdg_surface_add_listener(cover->xdg, &kXdgSurfaceListener, cover.get());
        cover->toplevel = xdg_surface_get_toplevel(cover->xdg);
        xdg_toplevel_add_listener(cover->toplevel, &kToplevelListener, cover.get());
        xdg_toplevel_set_app_id(cover->toplevel, "morvelle");
        xdg_toplevel_set_title(cover->toplevel, options.title.c_str());
        xdg_toplevel_set_fullscreen(cover->toplevel, output.output);
    }
    output.covered = true;
    covers.push_back(std::move(cover));
    return *covers.back();
}

// The cover's two buffers, all of them to be drawn, and the first commit, without a buffer,
// which asks for the first configure; false when there is no shared memory for them.
bool WaylandDisplay::State::get_buffers(Cover& cover) {
    wl_surface_set_buffer_scale(cover.surface, cover.buffer_scale);
    const Rect& size = cover.buffer_size;
    for (ShmBuffer& buffer : cover.buffers)
        if (!buffer.make(shm, size.width(), size.height(), size.width() * 4,
                         WL_SHM_FORMAT_XRGB8888))
            return false;
    for (BufferChanges& stale : cover.stale) stale.add(size);
    wl_surface_commit(cover.surface);
    return true;
}

// An output that comes while the saver runs, a monitor plugged in, would show the desktop and
// take the pointer to its windows: it gets a cover showing the whole screen, scaled to it, so
// that the pointer over it still moves on the screen. Under the session lock, a lock surface.
void WaylandDisplay::State::cover_new_output(Output& output) {
    const OutputGeometry geometry = geometry_of(output);
    if (geometry.width <= 0 || geometry.height <= 0)
        return;  // not described yet
    Cover& cover = add_output_cover(output, screen.bounds(), geometry);
    if (!get_buffers(cover))
        cover.closed = true;  // nothing of ours can show there
    cover.shown = true;
    cover.damage.add(cover.buffer_size);
    if (session_lock && session_lock->phase() == SessionLock::Phase::Locked) {
        cover.hidden = true;
        add_lock_cover(cover).shown = true;
    }
    wl_display_flush(display);
}

// --- Presenting -------------------------------------------------------------------------------

void WaylandDisplay::State::show_once() {
    if (shown)
        return;
    shown = true;
    // Every cover shows the whole of its part in its first frame.
    while (std::any_of(covers.begin(), covers.end(),
                       [](const auto& c) { return !c->configured && !c->closed; }))
        dispatch(-1);
    for (auto& cover : covers) {
        cover->damage.add(cover->buffer_size);
        cover->shown = true;
        draw(*cover);
    }
    wl_display_flush(display);
    stats.first_frame_ns = monotonic_ns();
    last_draw_ms = steady_ms();
}

void WaylandDisplay::State::draw(Cover& cover) {
    if (cover.closed || cover.hidden || !cover.configured || cover.frame || cover.damage.empty())
        return;
    int which = !cover.buffers[0].busy ? 0 : !cover.buffers[1].busy ? 1 : -1;
    if (which < 0)
        return;  // both are still read: the next release draws
    ShmBuffer& buffer = cover.buffers[which];
    // The buffer catches up on everything it missed while the other was shown, and on what
    // changed since; the other one misses that from now on.
    BufferChanges& missed = cover.stale[which];
    missed.add(cover.damage);
    cover.stale[1 - which].add(cover.damage);
    uint64_t pixels = 0;
    for (const Rect& r : missed.merged_to_copy()) {
        copy_scaled(screen, cover.part, buffer.pixels(), buffer.stride() / 4, cover.buffer_size, r);
        pixels += static_cast<uint64_t>(r.area());
    }
    missed.clear();
    wl_surface_attach(cover.surface, buffer.buffer(), 0, 0);
    for (const Rect& r : cover.damage.merged_to_tell(kMostDamageRects))
        wl_surface_damage_buffer(cover.surface, r.left, r.top, r.width(), r.height());
    cover.damage.clear();
    cover.frame = wl_surface_frame(cover.surface);
    wl_callback_add_listener(cover.frame, &kFrameListener, &cover);
    buffer.busy = true;
    wl_surface_commit(cover.surface);
    ++stats.frames;
    stats.pixels_presented += pixels;
}

void WaylandDisplay::State::draw_all() {
    for (auto& cover : covers) draw(*cover);
    last_draw_ms = steady_ms();
    wl_display_flush(display);
}

// --- The session lock -------------------------------------------------------------------------

namespace {

// Sizes a lock surface as the compositor asks: its buffers at the output's pixels.
void size_lock_cover(Cover& cover, int width, int height) {
    const Rect size{0, 0, width * cover.buffer_scale, height * cover.buffer_scale};
    if (!cover.configured || size.width() != cover.buffer_size.width() ||
        size.height() != cover.buffer_size.height()) {
        cover.buffer_size = size;
        for (ShmBuffer& buffer : cover.buffers)
            if (!buffer.make(cover.state->shm, size.width(), size.height(), size.width() * 4,
                             WL_SHM_FORMAT_XRGB8888))
                cover.closed = true;  // nothing of ours there: the compositor's plain colour
    }
    cover.redraw_all();
    cover.configured = true;
}

}  // namespace

// Once the compositor has locked the session, the saver shows on lock surfaces, one per
// output over the same part of the screen as that output's cover. The covers stay beneath,
// hidden, for when the lock ends.
void WaylandDisplay::State::lock_session() {
    const bool windowed = options.window_width > 0 && options.window_height > 0;
    if (!session_lock || !options.saver || windowed ||
        session_lock->phase() != SessionLock::Phase::Idle)
        return;
    show_once();
    session_lock->ask();
    while (session_lock->phase() == SessionLock::Phase::Asked) dispatch(-1);
    if (session_lock->phase() != SessionLock::Phase::Locked)
        return;  // refused, and said so (take_lock_news)
    std::vector<const Cover*> beneath;
    for (auto& cover : covers)
        if (cover->output)
            beneath.push_back(cover.get());
    for (const Cover* cover : beneath) add_lock_cover(*cover);
    auto waiting = [this] {
        return std::any_of(covers.begin(), covers.end(), [](const auto& c) {
            return c->lock_role && !c->configured && !c->closed;
        });
    };
    while (session_lock->phase() == SessionLock::Phase::Locked && waiting()) dispatch(-1);
    if (session_lock->phase() != SessionLock::Phase::Locked)
        return;
    for (auto& cover : covers) {
        if (!cover->lock_role) {
            cover->hidden = true;
            continue;
        }
        cover->shown = true;
        draw(*cover);
    }
    wl_display_flush(display);
}

// A lock surface on the output of `beneath`, over the same part of the screen.
Cover& WaylandDisplay::State::add_lock_cover(const Cover& beneath) {
    auto lock_cover = std::make_unique<Cover>();
    Cover& made = *lock_cover;
    made.state = this;
    made.output = beneath.output;
    made.part = beneath.part;
    made.buffer_scale = beneath.buffer_scale;
    made.surface = wl_compositor_create_surface(compositor);
    wl_surface_set_buffer_scale(made.surface, made.buffer_scale);
    made.lock_role = session_lock->make_surface(
        made.surface, made.output->output,
        [&made](int width, int height) { size_lock_cover(made, width, height); });
    covers.push_back(std::move(lock_cover));
    return made;
}

// Gives the session back, or forgets a lock that the compositor ended: the covers beneath
// show the screen as it is now, then the lock goes, and its surfaces after it.
void WaylandDisplay::State::end_session_lock() {
    for (auto& cover : covers) {
        if (!cover->hidden)
            continue;
        cover->hidden = false;
        // A frame asked for while nothing of it showed may never come.
        if (cover->frame) {
            wl_callback_destroy(cover->frame);
            cover->frame = nullptr;
        }
        cover->redraw_all();
        draw(*cover);
    }
    session_lock->release(display);
    if (pointer_cover && pointer_cover->lock_role)
        pointer_cover = nullptr;
    std::erase_if(covers, [](const auto& cover) { return cover->lock_role != nullptr; });
    wl_display_flush(display);
}

// A lock the compositor refused or ended: the saver goes on over its covers.
void WaylandDisplay::State::take_lock_news() {
    if (!session_lock || session_lock->phase() != SessionLock::Phase::Finished)
        return;
    const bool was_locked = session_lock->was_locked();
    end_session_lock();
    std::fprintf(stderr, "morvelle: %s; the saver covers the outputs without it\n",
                 was_locked ? "the compositor ended the session lock"
                            : "the compositor did not lock the session (another locker may hold "
                              "it)");
}

// --- Input ------------------------------------------------------------------------------------

namespace {

WaylandDisplay::State* state_of(void* data) {
    return static_cast<WaylandDisplay::State*>(data);
}

void keyboard_keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size) {
    auto* state = state_of(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1) {
        close(fd);
        return;
    }
    void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (text == MAP_FAILED)
        return;
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(
        state->xkb, static_cast<const char*>(text), strnlen(static_cast<const char*>(text), size),
        XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    munmap(text, size);
    if (!keymap)
        return;
    if (state->key_state)
        xkb_state_unref(state->key_state);
    if (state->keymap)
        xkb_keymap_unref(state->keymap);
    state->keymap = keymap;
    state->key_state = xkb_state_new(keymap);
}

void keyboard_enter(void* data, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {
    auto* state = state_of(data);
    // Keys already down when the keyboard came are not presses made at the saver.
    if (!state->options.saver || state->options.window_width) {
        InputEvent input;
        input.kind = InputEvent::Kind::FocusGained;
        state->input.push_back(input);
    }
}

void keyboard_leave(void* data, wl_keyboard*, uint32_t, wl_surface*) {
    auto* state = state_of(data);
    if (!state->options.saver || state->options.window_width) {
        InputEvent input;
        input.kind = InputEvent::Kind::FocusLost;
        state->input.push_back(input);
    }
}

void keyboard_key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t pressed) {
    auto* state = state_of(data);
    if (!state->key_state)
        return;
    const xkb_keycode_t code = key + 8;  // xkb counts from 8, as X11 does
    const xkb_keysym_t sym = xkb_state_key_get_one_sym(state->key_state, code);
    const bool control = xkb_state_mod_name_is_active(state->key_state, XKB_MOD_NAME_CTRL,
                                                      XKB_STATE_MODS_EFFECTIVE) > 0;
    InputEvent input;
    input.kind = pressed == WL_KEYBOARD_KEY_STATE_PRESSED ? InputEvent::Kind::KeyDown
                                                          : InputEvent::Kind::KeyUp;
    input.virtual_key = virtual_key_for_xkb(sym, key);
    if (input.kind == InputEvent::Kind::KeyDown) {
        char typed[16] = {};
        xkb_state_key_get_utf8(state->key_state, code, typed, sizeof typed);
        input.character = character_for_xkb(typed, input.virtual_key, control);
    }
    state->input.push_back(input);
}

void keyboard_modifiers(void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched,
                        uint32_t locked, uint32_t group) {
    auto* state = state_of(data);
    if (state->key_state)
        xkb_state_update_mask(state->key_state, depressed, latched, locked, 0, 0, group);
}

void keyboard_repeat_info(void*, wl_keyboard*, int32_t, int32_t) {}

const wl_keyboard_listener kKeyboardListener = {keyboard_keymap,    keyboard_enter,
                                                keyboard_leave,     keyboard_key,
                                                keyboard_modifiers, keyboard_repeat_info};

// The screen position of a surface-local one.
ScreenPoint screen_point(const Cover& cover, wl_fixed_t sx, wl_fixed_t sy) {
    // Surface coordinates are logical.
    const double x = wl_fixed_to_double(sx) * cover.part.width() / cover.logical_size.width();
    const double y = wl_fixed_to_double(sy) * cover.part.height() / cover.logical_size.height();
    return {cover.part.left + std::clamp(static_cast<int>(x), 0, cover.part.width() - 1),
            cover.part.top + std::clamp(static_cast<int>(y), 0, cover.part.height() - 1)};
}

void pointer_moved_to(WaylandDisplay::State& state, ScreenPoint where) {
    if (where.x == state.last_pointer.x && where.y == state.last_pointer.y)
        return;
    state.last_pointer = where;
    InputEvent input;
    input.kind = InputEvent::Kind::MouseMove;
    input.x = where.x;
    input.y = where.y;
    state.input.push_back(input);
}

void pointer_enter(void* data, wl_pointer*, uint32_t serial, wl_surface* surface, wl_fixed_t sx,
                   wl_fixed_t sy) {
    auto* state = state_of(data);
    state->pointer_serial = serial;
    state->pointer_cover = nullptr;
    for (auto& cover : state->covers)
        if (cover->surface == surface)
            state->pointer_cover = cover.get();
    state->apply_cursor();
    if (!state->pointer_cover)
        return;
    // The first position is where the program starts from (pointer_position); after it,
    // coming over another output is a move like any other.
    ScreenPoint where = screen_point(*state->pointer_cover, sx, sy);
    if (!state->pointer_entered) {
        state->pointer_entered = true;
        if (!state->pointer_position_asked) {
            state->last_pointer = where;
            return;
        }
    }
    pointer_moved_to(*state, where);
}

void pointer_leave(void* data, wl_pointer*, uint32_t, wl_surface*) {
    state_of(data)->pointer_cover = nullptr;
}

void pointer_motion(void* data, wl_pointer*, uint32_t, wl_fixed_t sx, wl_fixed_t sy) {
    auto* state = state_of(data);
    if (state->pointer_cover)
        pointer_moved_to(*state, screen_point(*state->pointer_cover, sx, sy));
}

void pointer_button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button,
                    uint32_t pressed) {
    auto* state = state_of(data);
    // Windows 3.1 knew three buttons; the others mean nothing to it.
    int which = button == BTN_LEFT ? 0 : button == BTN_RIGHT ? 1 : button == BTN_MIDDLE ? 2 : -1;
    if (which < 0)
        return;
    InputEvent input;
    input.kind = pressed == WL_POINTER_BUTTON_STATE_PRESSED ? InputEvent::Kind::ButtonDown
                                                            : InputEvent::Kind::ButtonUp;
    input.button = which;
    input.x = state->last_pointer.x;
    input.y = state->last_pointer.y;
    state->input.push_back(input);
}

void pointer_axis(void*, wl_pointer*, uint32_t, uint32_t, wl_fixed_t) {}
void pointer_frame(void*, wl_pointer*) {}
void pointer_axis_source(void*, wl_pointer*, uint32_t) {}
void pointer_axis_stop(void*, wl_pointer*, uint32_t, uint32_t) {}
void pointer_axis_discrete(void*, wl_pointer*, uint32_t, int32_t) {}

const wl_pointer_listener kPointerListener = {
    pointer_enter, pointer_leave,       pointer_motion,    pointer_button,       pointer_axis,
    pointer_frame, pointer_axis_source, pointer_axis_stop, pointer_axis_discrete};

void seat_capabilities(void* data, wl_seat* seat, uint32_t capabilities) {
    // A seat's keyboard or pointer may come and go (a virtual keyboard, a mouse plugged in):
    // each that comes is taken anew.
    auto* state = state_of(data);
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (keyboard && !state->keyboard) {
        state->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(state->keyboard, &kKeyboardListener, state);
    } else if (!keyboard && state->keyboard) {
        release_keyboard(state->keyboard);
        state->keyboard = nullptr;
    }
    if (pointer && !state->pointer) {
        state->pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(state->pointer, &kPointerListener, state);
    } else if (!pointer && state->pointer) {
        release_pointer(state->pointer);
        state->pointer = nullptr;
        state->pointer_cover = nullptr;
    }
}

}  // namespace

// --- The pointer ------------------------------------------------------------------------------

void WaylandDisplay::State::apply_cursor() {
    if (!pointer || !pointer_cover)
        return;
    if (!pointer_visible) {
        wl_pointer_set_cursor(pointer, pointer_serial, nullptr, 0, 0);
        return;
    }
    if (!cursor_theme)
        cursor_theme = wl_cursor_theme_load(nullptr, kCursorSize, shm);
    wl_cursor* cursor =
        cursor_theme ? wl_cursor_theme_get_cursor(cursor_theme, "left_ptr") : nullptr;
    if (!cursor || cursor->image_count == 0)
        return;  // no theme: the compositor's pointer stays as it is
    wl_cursor_image* image = cursor->images[0];
    if (!cursor_surface)
        cursor_surface = wl_compositor_create_surface(compositor);
    wl_surface_attach(cursor_surface, wl_cursor_image_get_buffer(image), 0, 0);
    wl_surface_damage_buffer(cursor_surface, 0, 0, static_cast<int32_t>(image->width),
                             static_cast<int32_t>(image->height));
    wl_surface_commit(cursor_surface);
    wl_pointer_set_cursor(pointer, pointer_serial, cursor_surface,
                          static_cast<int32_t>(image->hotspot_x),
                          static_cast<int32_t>(image->hotspot_y));
}

// --- The display ------------------------------------------------------------------------------

WaylandDisplay::WaylandDisplay(const WaylandDisplayOptions& options, const Fallback& fallback)
    : m_state(std::make_unique<State>()) {
    State& state = *m_state;
    state.options = options;
    state.pointer_visible = !options.saver;
    state.display = wl_display_connect(nullptr);
    if (!state.display)
        throw std::runtime_error("cannot reach the Wayland compositor");
    state.xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    state.registry = wl_display_get_registry(state.display);
    wl_registry_add_listener(state.registry, &kRegistryListener, &state);
    state.roundtrip();
    if (!state.compositor || !state.shm)
        throw std::runtime_error("the Wayland compositor offers no shared-memory surfaces");
    const bool windowed = options.window_width > 0 && options.window_height > 0;
    if (!state.layer_shell && !state.wm_base)
        throw std::runtime_error("the Wayland compositor offers no way to show a window");
    if ((windowed || !options.saver) && !state.wm_base)
        throw std::runtime_error("the Wayland compositor offers no ordinary windows (xdg-shell)");
    if (state.output_manager)
        for (auto& output : state.outputs) {
            output->xdg_output =
                zxdg_output_manager_v1_get_xdg_output(state.output_manager, output->output);
            zxdg_output_v1_add_listener(output->xdg_output, &kXdgOutputListener, output.get());
        }
    state.roundtrip();  // the outputs' descriptions, and the keymap

    int width = options.window_width, height = options.window_height;
    if (!windowed && options.saver) {
        std::vector<OutputGeometry> geometries;
        for (auto& output : state.outputs) geometries.push_back(geometry_of(*output));
        OutputLayout layout = lay_out_outputs(geometries);
        if (layout.width <= 0)
            throw std::runtime_error("the Wayland compositor shows no outputs");
        width = layout.width;
        height = layout.height;
        // The desktop as each output showed it, read before anything of ours is there.
        std::string why;
        std::optional<Surface> portal_picture;
        if (!state.screencopy) {
            // GNOME and KDE Plasma: their portal may give the picture without asking the user.
            PortalScreenshot shot = portal_screenshot(width, height, kPortalTimeoutMs);
            portal_picture = std::move(shot.picture);
            if (!portal_picture)
                why = "the compositor offers no screencopy and " + shot.why_not;
        } else if (!read_outputs(state)) {
            why = "the compositor did not copy the outputs";
        }
        if (portal_picture) {
            state.screen = std::move(*portal_picture);
        } else if (why.empty()) {
            state.screen = Surface(width, height);
            for (size_t i = 0; i < state.outputs.size(); ++i) {
                const Rect& part = layout.parts[i];
                if (part.empty())
                    continue;
                Surface& picture = *state.outputs[i]->picture;
                if (picture.width() != part.width() || picture.height() != part.height())
                    picture = scale_nearest(picture, part.width(), part.height());
                for (int y = 0; y < part.height(); ++y)
                    std::memcpy(state.screen.row(part.top + y) + part.left, picture.row(y),
                                static_cast<size_t>(part.width()) * sizeof(Pixel));
                state.outputs[i]->picture.reset();
            }
        } else {
            state.screen = fallback(width, height, why);
        }
    } else {
        state.screen = fallback(width, height, "");
    }
    if (state.screen.width() != width || state.screen.height() != height)
        throw std::logic_error("the desktop picture does not fit the screen");
    state.stats.presenter = "wl_shm";
    state.changes = std::make_unique<PendingChanges>(width, height);
    state.make_covers();
}

WaylandDisplay::~WaylandDisplay() = default;

Surface& WaylandDisplay::screen() {
    return m_state->screen;
}

const PresentStats& WaylandDisplay::stats() const {
    return m_state->stats;
}

const WaylandOffers& WaylandDisplay::offers() const {
    return m_state->offers;
}

void WaylandDisplay::present(const std::vector<Rect>& changed) {
    State& state = *m_state;
    state.check_run();
    // Merged where that pays, and never joined into a region: hundreds of overlapping blocks
    // would cut it into thousands of boxes.
    const uint64_t covered = state.changes->add(changed);
    if (covered == 0)
        return;
    const std::vector<Rect>& rects = state.changes->take(UINT64_MAX);
    state.stats.pixels_changed += covered;
    ++state.stats.presents;
    state.stats.rects += changed.size();
    if (covered == state.screen.pixel_count())
        ++state.stats.full_screen_presents;
    for (auto& cover : state.covers) {
        // The changes in the cover's buffer pixels.
        const Rect& part = cover->part;
        const bool same_size = part.width() == cover->buffer_size.width() &&
                               part.height() == cover->buffer_size.height();
        for (const Rect& r : rects) {
            Rect in_buffer = same_size ? r.intersect(part) : cover->to_buffer(r);
            if (in_buffer.empty())
                continue;
            if (same_size)
                in_buffer = in_buffer.offset(-part.left, -part.top);
            cover->damage.add(in_buffer);
        }
    }
    // Drawing waits for the platform's next wait; a caller that never waits still sees its
    // changes after a while.
    if (state.shown && steady_ms() - state.last_draw_ms >= kStalePresentMs) {
        state.dispatch(0);
        state.draw_all();
    }
}

std::optional<InputEvent> WaylandDisplay::poll_input(Clock&) {
    State& state = *m_state;
    state.check_run();
    state.show_once();
    // Reading costs system calls even when nothing came, and each wait has just read all that
    // came; a loop that never waits still reads now and then.
    if (state.input.empty() && steady_us() - state.last_read_us >= kLookEveryUs)
        state.dispatch(0);
    if (state.input.empty())
        return std::nullopt;
    InputEvent input = state.input.front();
    state.input.pop_front();
    return input;
}

void WaylandDisplay::wait_for_input(Clock& clock, std::optional<uint32_t> deadline) {
    State& state = *m_state;
    state.check_run();
    state.show_once();
    for (;;) {
        state.draw_all();
        if (!state.input.empty())
            return;
        int timeout = -1;
        if (deadline) {
            timeout = static_cast<int32_t>(*deadline - clock.now());
            if (timeout <= 0) {
                state.dispatch(0);
                return;
            }
        }
        // Woken by input, by the compositor asking for the next frame, or by the deadline.
        state.dispatch(timeout);
        if (!state.input.empty() || !deadline)
            return;
    }
}

ScreenPoint WaylandDisplay::pointer_position() {
    // Wayland tells a client where the pointer is only once it is over one of its surfaces:
    // the surfaces are shown and the pointer's arrival waited for, a little.
    State& state = *m_state;
    state.show_once();
    const uint64_t until = steady_ms() + kPointerArrivalMs;
    while (state.pointer && !state.pointer_entered && steady_ms() < until)
        state.dispatch(static_cast<int>(until - steady_ms()));
    state.pointer_position_asked = true;
    return state.last_pointer;
}

void WaylandDisplay::show_pointer(bool visible) {
    State& state = *m_state;
    if (visible == state.pointer_visible)
        return;
    state.pointer_visible = visible;
    state.apply_cursor();
}

void WaylandDisplay::hold_session(bool held) {
    State& state = *m_state;
    if (held)
        state.lock_session();
    else if (state.session_lock && state.session_lock->phase() == SessionLock::Phase::Locked)
        state.end_session_lock();
}

void WaylandDisplay::set_title(const std::string& title) {
    // The program's texts are in code page 1252; the compositor reads UTF-8.
    const std::string utf8 = utf8_from_ansi(title);
    for (auto& cover : m_state->covers)
        if (cover->toplevel)
            xdg_toplevel_set_title(cover->toplevel, utf8.c_str());
}

bool wayland_compositor_reachable() {
    wl_display* display = wl_display_connect(nullptr);
    if (!display)
        return false;
    wl_display_disconnect(display);
    return true;
}

}  // namespace win16::detail
