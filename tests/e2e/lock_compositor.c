// A small Wayland compositor for the session-lock cases, since no compositor of Debian 12
// offers ext-session-lock-v1. It shows nothing; it offers what the saver needs (wl_compositor,
// wl_shm, a seat with a keyboard, one wl_output, layer shell) and the session lock, and writes
// to a log what the client asks for and what became of the lock, one line each:
//
//   lock / locked / refused                     a lock asked for, and the answer
//   get_lock_surface / configure WxH / ack_configure
//   commit lock WxH / commit layer WxH          the first buffer of a surface after each
//                                               change of the lock, so a cover that comes back
//                                               is seen again
//   unlock_and_destroy / destroy lock / finished sent
//   client gone, session still locked           the client vanished while it held the lock
//   client gone, session unlocked
//   protocol error: ...                         what it refused of the client
//
//   morvelle-lock-compositor --log FILE --frames DIR [--refuse-lock] [--size WxH]
//
// It says "ready" on stdout once its socket (wayland-lock, in $XDG_RUNTIME_DIR) is up, and
// reads commands from stdin, answering "ok" to each:
//   key CODE    presses and releases the evdev key CODE on the surface with the keyboard: the
//               first lock surface while locked, else the first layer surface
//   dump PATH   writes what that surface shows now as a PPM picture
//   finish      ends a granted lock from the compositor's side (finished)
//   output      adds another output of the same size, as a monitor plugged in
// The first buffer of each lock surface is written to DIR/lock-first-N.ppm as it comes.
#define _GNU_SOURCE
#include <linux/input-event-codes.h>
#include <stdarg.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-server.h>
#include <xkbcommon/xkbcommon.h>

#include "ext-session-lock-v1-server-protocol.h"
#include "wlr-layer-shell-unstable-v1-server-protocol.h"

enum role { ROLE_NONE, ROLE_LAYER, ROLE_LOCK };

static const int kFrameMs = 16;  // how often frames are answered: about 60 a second

struct surface {
    struct wl_list link;  // in the compositor's surfaces, oldest first
    struct wl_resource* resource;
    struct wl_resource* role_resource;
    enum role role;
    struct wl_resource *pending, *current;  // buffers
    struct wl_listener pending_gone, current_gone;
    struct wl_list frames;  // callbacks asked for since the last commit
    int scale, pending_scale;
    uint32_t configure_serial;
    bool configure_sent, acked;
    int configured_width, configured_height;
    int logged_epoch;  // the last lock change whose first buffer was logged
    int lock_index;    // for the first frame's file
    bool first_written;
};

static struct {
    struct wl_display* display;
    FILE* log;
    const char* frames_dir;
    bool refuse_lock;
    int width, height;
    struct wl_list surfaces;
    struct wl_list frame_callbacks;  // committed, answered by the frame timer
    struct wl_list keyboards;
    struct wl_resource* lock;  // the granted lock, if any
    bool locked;               // the session is locked
    int epoch;                 // counts changes of the lock
    int lock_surfaces_made;
    struct wl_resource* keyboard_focus;  // the wl_surface that has the keyboard
    struct wl_event_source* frame_timer;
    int keymap_fd;
    uint32_t keymap_size;
    char command[256];
    size_t command_length;
} compositor;

static void say(const char* format, ...) {
    va_list args;
    va_start(args, format);
    vfprintf(compositor.log, format, args);
    va_end(args);
    fputc('\n', compositor.log);
    fflush(compositor.log);
}

static void refuse(struct wl_resource* resource, uint32_t code, const char* what) {
    say("protocol error: %s", what);
    wl_resource_post_error(resource, code, "%s", what);
}

static uint32_t now_ms(void) {
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (uint32_t)(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

static void destroy_resource(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    wl_resource_destroy(resource);
}

static void unlink_resource(struct wl_resource* resource) {
    wl_list_remove(wl_resource_get_link(resource));
}

// --- Surfaces ----------------------------------------------------------------------------------

static struct surface* surface_of(struct wl_resource* resource) {
    return wl_resource_get_user_data(resource);
}

static void pending_gone(struct wl_listener* listener, void* data) {
    (void)data;
    struct surface* surface = wl_container_of(listener, surface, pending_gone);
    wl_list_remove(&listener->link);
    surface->pending = NULL;
}

static void current_gone(struct wl_listener* listener, void* data) {
    (void)data;
    struct surface* surface = wl_container_of(listener, surface, current_gone);
    wl_list_remove(&listener->link);
    surface->current = NULL;
}

static void surface_attach(struct wl_client* client, struct wl_resource* resource,
                           struct wl_resource* buffer, int32_t x, int32_t y) {
    (void)client, (void)x, (void)y;
    struct surface* surface = surface_of(resource);
    if (surface->pending)
        wl_list_remove(&surface->pending_gone.link);
    surface->pending = buffer;
    if (buffer)
        wl_resource_add_destroy_listener(buffer, &surface->pending_gone);
}

static void surface_damage(struct wl_client* client, struct wl_resource* resource, int32_t x,
                           int32_t y, int32_t width, int32_t height) {
    (void)client, (void)resource, (void)x, (void)y, (void)width, (void)height;
}

static void callback_gone(struct wl_resource* resource) {
    unlink_resource(resource);
}

static void surface_frame(struct wl_client* client, struct wl_resource* resource, uint32_t id) {
    struct wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
    wl_resource_set_implementation(callback, NULL, NULL, callback_gone);
    wl_list_insert(surface_of(resource)->frames.prev, wl_resource_get_link(callback));
}

static void surface_region(struct wl_client* client, struct wl_resource* resource,
                           struct wl_resource* region) {
    (void)client, (void)resource, (void)region;
}

static void write_picture(struct wl_resource* buffer, const char* path) {
    struct wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
    if (!shm)
        return;
    FILE* out = fopen(path, "wb");
    if (!out)
        return;
    const int width = wl_shm_buffer_get_width(shm), height = wl_shm_buffer_get_height(shm);
    const int stride = wl_shm_buffer_get_stride(shm);
    fprintf(out, "P6\n%d %d\n255\n", width, height);
    wl_shm_buffer_begin_access(shm);
    const unsigned char* data = wl_shm_buffer_get_data(shm);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // XRGB8888 is a little-endian word: blue, green, red, unused.
            const unsigned char* pixel = data + (size_t)y * stride + (size_t)x * 4;
            const unsigned char rgb[3] = {pixel[2], pixel[1], pixel[0]};
            fwrite(rgb, 1, 3, out);
        }
    wl_shm_buffer_end_access(shm);
    fclose(out);
}

static void surface_commit(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    struct surface* surface = surface_of(resource);
    surface->scale = surface->pending_scale;
    wl_list_insert_list(compositor.frame_callbacks.prev, &surface->frames);
    wl_list_init(&surface->frames);
    struct wl_resource* buffer = surface->pending;
    if (surface->pending) {
        wl_list_remove(&surface->pending_gone.link);
        surface->pending = NULL;
    }
    if (surface->role == ROLE_LAYER && !surface->configure_sent) {
        // The first commit asks for the first configure.
        surface->configure_sent = true;
        surface->configure_serial = wl_display_next_serial(compositor.display);
        zwlr_layer_surface_v1_send_configure(surface->role_resource, surface->configure_serial,
                                             compositor.width, compositor.height);
    }
    if (surface->role == ROLE_LOCK) {
        if (!surface->acked)
            return refuse(surface->role_resource,
                          EXT_SESSION_LOCK_SURFACE_V1_ERROR_COMMIT_BEFORE_FIRST_ACK,
                          "lock surface committed before its first ack_configure");
        if (!buffer)
            return refuse(surface->role_resource, EXT_SESSION_LOCK_SURFACE_V1_ERROR_NULL_BUFFER,
                          "lock surface committed without a buffer");
    }
    if (!buffer)
        return;
    if (surface->role == ROLE_LAYER && !surface->acked)
        return refuse(surface->role_resource, ZWLR_LAYER_SURFACE_V1_ERROR_INVALID_SURFACE_STATE,
                      "layer surface got a buffer before its first ack_configure");
    struct wl_shm_buffer* shm = wl_shm_buffer_get(buffer);
    const int width = shm ? wl_shm_buffer_get_width(shm) : 0;
    const int height = shm ? wl_shm_buffer_get_height(shm) : 0;
    if (surface->role == ROLE_LOCK && (width != surface->configured_width * surface->scale ||
                                       height != surface->configured_height * surface->scale))
        return refuse(surface->role_resource, EXT_SESSION_LOCK_SURFACE_V1_ERROR_DIMENSIONS_MISMATCH,
                      "lock surface's buffer is not of the configured size");
    if (surface->current && surface->current != buffer) {
        wl_buffer_send_release(surface->current);
        wl_list_remove(&surface->current_gone.link);
        surface->current = NULL;
    }
    if (!surface->current) {
        surface->current = buffer;
        wl_resource_add_destroy_listener(buffer, &surface->current_gone);
    }
    if (surface->role != ROLE_NONE && surface->logged_epoch != compositor.epoch) {
        surface->logged_epoch = compositor.epoch;
        say("commit %s %dx%d", surface->role == ROLE_LOCK ? "lock" : "layer", width, height);
    }
    if (surface->role == ROLE_LOCK && !surface->first_written && compositor.frames_dir) {
        surface->first_written = true;
        char path[4096];
        snprintf(path, sizeof path, "%s/lock-first-%d.ppm", compositor.frames_dir,
                 surface->lock_index);
        write_picture(buffer, path);
    }
}

static void surface_set_buffer_transform(struct wl_client* client, struct wl_resource* resource,
                                         int32_t transform) {
    (void)client, (void)resource, (void)transform;
}

static void surface_set_buffer_scale(struct wl_client* client, struct wl_resource* resource,
                                     int32_t scale) {
    (void)client;
    surface_of(resource)->pending_scale = scale > 0 ? scale : 1;
}

static const struct wl_surface_interface kSurfaceImplementation = {
    .destroy = destroy_resource,
    .attach = surface_attach,
    .damage = surface_damage,
    .frame = surface_frame,
    .set_opaque_region = surface_region,
    .set_input_region = surface_region,
    .commit = surface_commit,
    .set_buffer_transform = surface_set_buffer_transform,
    .set_buffer_scale = surface_set_buffer_scale,
    .damage_buffer = surface_damage,
};

static void surface_gone(struct wl_resource* resource) {
    struct surface* surface = surface_of(resource);
    if (compositor.keyboard_focus == resource)
        compositor.keyboard_focus = NULL;
    if (surface->pending)
        wl_list_remove(&surface->pending_gone.link);
    if (surface->current)
        wl_list_remove(&surface->current_gone.link);
    struct wl_resource *callback, *next;
    wl_resource_for_each_safe(callback, next, &surface->frames) wl_resource_destroy(callback);
    if (surface->role_resource)
        wl_resource_set_user_data(surface->role_resource, NULL);
    wl_list_remove(&surface->link);
    free(surface);
}

static void compositor_create_surface(struct wl_client* client, struct wl_resource* resource,
                                      uint32_t id) {
    struct surface* surface = calloc(1, sizeof *surface);
    surface->resource =
        wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(resource), id);
    wl_resource_set_implementation(surface->resource, &kSurfaceImplementation, surface,
                                   surface_gone);
    surface->pending_gone.notify = pending_gone;
    surface->current_gone.notify = current_gone;
    surface->scale = surface->pending_scale = 1;
    surface->logged_epoch = -1;
    wl_list_init(&surface->frames);
    wl_list_insert(compositor.surfaces.prev, &surface->link);
}

static void region_change(struct wl_client* client, struct wl_resource* resource, int32_t x,
                          int32_t y, int32_t width, int32_t height) {
    (void)client, (void)resource, (void)x, (void)y, (void)width, (void)height;
}

static const struct wl_region_interface kRegionImplementation = {
    .destroy = destroy_resource, .add = region_change, .subtract = region_change};

static void compositor_create_region(struct wl_client* client, struct wl_resource* resource,
                                     uint32_t id) {
    struct wl_resource* region =
        wl_resource_create(client, &wl_region_interface, wl_resource_get_version(resource), id);
    wl_resource_set_implementation(region, &kRegionImplementation, NULL, NULL);
}

static const struct wl_compositor_interface kCompositorImplementation = {
    .create_surface = compositor_create_surface, .create_region = compositor_create_region};

static void bind_compositor(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    (void)data;
    struct wl_resource* resource =
        wl_resource_create(client, &wl_compositor_interface, version, id);
    wl_resource_set_implementation(resource, &kCompositorImplementation, NULL, NULL);
}

// --- The output --------------------------------------------------------------------------------

static void output_release(struct wl_client* client, struct wl_resource* resource) {
    destroy_resource(client, resource);
}

static const struct wl_output_interface kOutputImplementation = {.release = output_release};

static void bind_output(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    (void)data;
    struct wl_resource* resource = wl_resource_create(client, &wl_output_interface, version, id);
    wl_resource_set_implementation(resource, &kOutputImplementation, NULL, NULL);
    wl_output_send_geometry(resource, 0, 0, 0, 0, WL_OUTPUT_SUBPIXEL_UNKNOWN, "test", "lock",
                            WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(resource, WL_OUTPUT_MODE_CURRENT | WL_OUTPUT_MODE_PREFERRED,
                        compositor.width, compositor.height, 60000);
    if (version >= WL_OUTPUT_SCALE_SINCE_VERSION)
        wl_output_send_scale(resource, 1);
    if (version >= WL_OUTPUT_DONE_SINCE_VERSION)
        wl_output_send_done(resource);
}

// --- The keyboard ------------------------------------------------------------------------------

static const struct wl_keyboard_interface kKeyboardImplementation = {.release = destroy_resource};

static void seat_get_keyboard(struct wl_client* client, struct wl_resource* resource, uint32_t id) {
    struct wl_resource* keyboard =
        wl_resource_create(client, &wl_keyboard_interface, wl_resource_get_version(resource), id);
    wl_resource_set_implementation(keyboard, &kKeyboardImplementation, NULL, unlink_resource);
    wl_list_insert(&compositor.keyboards, wl_resource_get_link(keyboard));
    wl_keyboard_send_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, compositor.keymap_fd,
                            compositor.keymap_size);
    if (wl_resource_get_version(keyboard) >= WL_KEYBOARD_REPEAT_INFO_SINCE_VERSION)
        wl_keyboard_send_repeat_info(keyboard, 0, 0);
    // A keyboard that comes while a surface has it is entered at once.
    if (compositor.keyboard_focus && wl_resource_get_client(compositor.keyboard_focus) == client) {
        struct wl_array keys;
        wl_array_init(&keys);
        wl_keyboard_send_enter(keyboard, wl_display_next_serial(compositor.display),
                               compositor.keyboard_focus, &keys);
        wl_array_release(&keys);
    }
}

static void seat_get_inert(struct wl_client* client, struct wl_resource* resource, uint32_t id) {
    (void)client, (void)id;
    wl_resource_post_error(resource, WL_SEAT_ERROR_MISSING_CAPABILITY, "only a keyboard here");
}

static const struct wl_seat_interface kSeatImplementation = {.get_pointer = seat_get_inert,
                                                             .get_keyboard = seat_get_keyboard,
                                                             .get_touch = seat_get_inert,
                                                             .release = destroy_resource};

static void bind_seat(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    (void)data;
    struct wl_resource* resource = wl_resource_create(client, &wl_seat_interface, version, id);
    wl_resource_set_implementation(resource, &kSeatImplementation, NULL, NULL);
    wl_seat_send_capabilities(resource, WL_SEAT_CAPABILITY_KEYBOARD);
    if (version >= WL_SEAT_NAME_SINCE_VERSION)
        wl_seat_send_name(resource, "seat0");
}

// The surface that should have the keyboard: the first lock surface while locked, else the
// first layer surface.
static struct wl_resource* keyboard_target(void) {
    struct surface* surface;
    enum role wanted = compositor.locked ? ROLE_LOCK : ROLE_LAYER;
    wl_list_for_each(surface, &compositor.surfaces, link) {
        if (surface->role == wanted && surface->current)
            return surface->resource;
    }
    return NULL;
}

static void send_to_keyboards(struct wl_resource* surface, void (*send)(struct wl_resource*, void*),
                              void* what) {
    struct wl_resource* keyboard;
    wl_resource_for_each(keyboard, &compositor.keyboards) {
        if (wl_resource_get_client(keyboard) == wl_resource_get_client(surface))
            send(keyboard, what);
    }
}

static void send_leave(struct wl_resource* keyboard, void* surface) {
    wl_keyboard_send_leave(keyboard, wl_display_next_serial(compositor.display), surface);
}

static void send_enter(struct wl_resource* keyboard, void* surface) {
    struct wl_array keys;
    wl_array_init(&keys);
    wl_keyboard_send_enter(keyboard, wl_display_next_serial(compositor.display), surface, &keys);
    wl_array_release(&keys);
    wl_keyboard_send_modifiers(keyboard, wl_display_next_serial(compositor.display), 0, 0, 0, 0);
}

struct key_event {
    uint32_t code, state;
};

static void send_key(struct wl_resource* keyboard, void* what) {
    const struct key_event* key = what;
    wl_keyboard_send_key(keyboard, wl_display_next_serial(compositor.display), now_ms(), key->code,
                         key->state);
}

static bool press_key(uint32_t code) {
    struct wl_resource* target = keyboard_target();
    if (!target)
        return false;
    if (compositor.keyboard_focus != target) {
        if (compositor.keyboard_focus)
            send_to_keyboards(compositor.keyboard_focus, send_leave, compositor.keyboard_focus);
        compositor.keyboard_focus = target;
        send_to_keyboards(target, send_enter, target);
    }
    struct key_event down = {code, WL_KEYBOARD_KEY_STATE_PRESSED};
    struct key_event up = {code, WL_KEYBOARD_KEY_STATE_RELEASED};
    send_to_keyboards(target, send_key, &down);
    send_to_keyboards(target, send_key, &up);
    return true;
}

static bool make_keymap(void) {
    struct xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    struct xkb_rule_names names = {.rules = "evdev", .model = "pc105", .layout = "us"};
    struct xkb_keymap* keymap =
        context ? xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : NULL;
    char* text = keymap ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : NULL;
    bool made = false;
    if (text) {
        compositor.keymap_size = (uint32_t)strlen(text) + 1;
        compositor.keymap_fd = memfd_create("keymap", MFD_CLOEXEC);
        made = compositor.keymap_fd >= 0 &&
               write(compositor.keymap_fd, text, compositor.keymap_size) ==
                   (ssize_t)compositor.keymap_size;
    }
    free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return made;
}

// --- Layer shell -------------------------------------------------------------------------------

static void layer_set_uint(struct wl_client* client, struct wl_resource* resource, uint32_t value) {
    (void)client, (void)resource, (void)value;
}

static void layer_set_size(struct wl_client* client, struct wl_resource* resource, uint32_t width,
                           uint32_t height) {
    (void)client, (void)resource, (void)width, (void)height;
}

static void layer_set_zone(struct wl_client* client, struct wl_resource* resource, int32_t zone) {
    (void)client, (void)resource, (void)zone;
}

static void layer_set_margin(struct wl_client* client, struct wl_resource* resource, int32_t top,
                             int32_t right, int32_t bottom, int32_t left) {
    (void)client, (void)resource, (void)top, (void)right, (void)bottom, (void)left;
}

static void layer_get_popup(struct wl_client* client, struct wl_resource* resource,
                            struct wl_resource* popup) {
    (void)client, (void)popup;
    wl_resource_post_error(resource, 0, "no popups here");
}

static void layer_ack_configure(struct wl_client* client, struct wl_resource* resource,
                                uint32_t serial) {
    (void)client;
    struct surface* surface = wl_resource_get_user_data(resource);
    if (surface && serial == surface->configure_serial)
        surface->acked = true;
}

static const struct zwlr_layer_surface_v1_interface kLayerSurfaceImplementation = {
    .set_size = layer_set_size,
    .set_anchor = layer_set_uint,
    .set_exclusive_zone = layer_set_zone,
    .set_margin = layer_set_margin,
    .set_keyboard_interactivity = layer_set_uint,
    .get_popup = layer_get_popup,
    .ack_configure = layer_ack_configure,
    .destroy = destroy_resource,
    .set_layer = layer_set_uint,
};

static void role_gone(struct wl_resource* resource) {
    struct surface* surface = wl_resource_get_user_data(resource);
    if (surface) {
        surface->role_resource = NULL;
        surface->role = ROLE_NONE;
    }
}

static void shell_get_layer_surface(struct wl_client* client, struct wl_resource* resource,
                                    uint32_t id, struct wl_resource* surface_resource,
                                    struct wl_resource* output, uint32_t layer, const char* scope) {
    (void)output, (void)layer, (void)scope;
    struct surface* surface = surface_of(surface_resource);
    struct wl_resource* role = wl_resource_create(client, &zwlr_layer_surface_v1_interface,
                                                  wl_resource_get_version(resource), id);
    wl_resource_set_implementation(role, &kLayerSurfaceImplementation, surface, role_gone);
    surface->role = ROLE_LAYER;
    surface->role_resource = role;
}

static const struct zwlr_layer_shell_v1_interface kLayerShellImplementation = {
    .get_layer_surface = shell_get_layer_surface};

static void bind_layer_shell(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    (void)data;
    struct wl_resource* resource =
        wl_resource_create(client, &zwlr_layer_shell_v1_interface, version, id);
    wl_resource_set_implementation(resource, &kLayerShellImplementation, NULL, NULL);
}

// --- The session lock --------------------------------------------------------------------------

static void lock_surface_ack_configure(struct wl_client* client, struct wl_resource* resource,
                                       uint32_t serial) {
    (void)client;
    struct surface* surface = wl_resource_get_user_data(resource);
    if (!surface)
        return;
    if (serial != surface->configure_serial)
        return refuse(resource, EXT_SESSION_LOCK_SURFACE_V1_ERROR_INVALID_SERIAL,
                      "ack_configure of a serial never sent");
    surface->acked = true;
    say("ack_configure");
}

static const struct ext_session_lock_surface_v1_interface kLockSurfaceImplementation = {
    .destroy = destroy_resource, .ack_configure = lock_surface_ack_configure};

static void lock_get_lock_surface(struct wl_client* client, struct wl_resource* resource,
                                  uint32_t id, struct wl_resource* surface_resource,
                                  struct wl_resource* output) {
    (void)output;
    struct surface* surface = surface_of(surface_resource);
    say("get_lock_surface");
    if (surface->role != ROLE_NONE || surface->current)
        return refuse(resource, EXT_SESSION_LOCK_V1_ERROR_ROLE,
                      "get_lock_surface on a surface with a role or a buffer");
    struct wl_resource* role = wl_resource_create(client, &ext_session_lock_surface_v1_interface,
                                                  wl_resource_get_version(resource), id);
    wl_resource_set_implementation(role, &kLockSurfaceImplementation, surface, role_gone);
    surface->role = ROLE_LOCK;
    surface->role_resource = role;
    surface->lock_index = compositor.lock_surfaces_made++;
    surface->configure_serial = wl_display_next_serial(compositor.display);
    surface->configured_width = compositor.width;
    surface->configured_height = compositor.height;
    ext_session_lock_surface_v1_send_configure(role, surface->configure_serial, compositor.width,
                                               compositor.height);
    say("configure %dx%d", compositor.width, compositor.height);
}

static void lock_destroy(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    if (resource == compositor.lock && compositor.locked)
        return refuse(resource, EXT_SESSION_LOCK_V1_ERROR_INVALID_DESTROY,
                      "destroy of a lock that was granted");
    say("destroy lock");
    wl_resource_destroy(resource);
}

static void lock_unlock_and_destroy(struct wl_client* client, struct wl_resource* resource) {
    (void)client;
    if (resource != compositor.lock)
        return refuse(resource, EXT_SESSION_LOCK_V1_ERROR_INVALID_UNLOCK,
                      "unlock_and_destroy of a lock never granted");
    say("unlock_and_destroy");
    compositor.locked = false;
    ++compositor.epoch;
    wl_resource_destroy(resource);
}

static const struct ext_session_lock_v1_interface kLockImplementation = {
    .destroy = lock_destroy,
    .get_lock_surface = lock_get_lock_surface,
    .unlock_and_destroy = lock_unlock_and_destroy};

static void lock_gone(struct wl_resource* resource) {
    if (resource != compositor.lock)
        return;
    compositor.lock = NULL;
    // Either the client unlocked, or the lock went without it: the session stays locked then.
    if (compositor.locked)
        say("lock gone without unlock_and_destroy");
}

static void manager_lock(struct wl_client* client, struct wl_resource* resource, uint32_t id) {
    struct wl_resource* lock = wl_resource_create(client, &ext_session_lock_v1_interface,
                                                  wl_resource_get_version(resource), id);
    wl_resource_set_implementation(lock, &kLockImplementation, NULL, lock_gone);
    say("lock");
    if (compositor.refuse_lock || compositor.locked) {
        ext_session_lock_v1_send_finished(lock);
        say("refused");
        return;
    }
    compositor.lock = lock;
    compositor.locked = true;
    ++compositor.epoch;
    ext_session_lock_v1_send_locked(lock);
    say("locked");
}

static const struct ext_session_lock_manager_v1_interface kLockManagerImplementation = {
    .destroy = destroy_resource, .lock = manager_lock};

static void bind_lock_manager(struct wl_client* client, void* data, uint32_t version, uint32_t id) {
    (void)data;
    struct wl_resource* resource =
        wl_resource_create(client, &ext_session_lock_manager_v1_interface, version, id);
    wl_resource_set_implementation(resource, &kLockManagerImplementation, NULL, NULL);
}

// The compositor ends a lock it granted; the session is its own again.
static void finish_lock(void) {
    if (!compositor.lock)
        return;
    ext_session_lock_v1_send_finished(compositor.lock);
    compositor.locked = false;
    ++compositor.epoch;
    say("finished sent");
}

// --- Clients, frames and commands --------------------------------------------------------------

static void client_created(struct wl_listener* listener, void* data);
static struct wl_listener client_created_listener = {.notify = client_created};

static void client_destroyed(struct wl_listener* listener, void* data) {
    (void)data;
    wl_list_remove(&listener->link);
    free(listener);
    say(compositor.locked ? "client gone, session still locked" : "client gone, session unlocked");
}

static void client_created(struct wl_listener* listener, void* data) {
    (void)listener;
    struct wl_listener* gone = calloc(1, sizeof *gone);
    gone->notify = client_destroyed;
    wl_client_add_destroy_listener(data, gone);
}

// Every frame asked for is answered at the next tick of the display, as a real one would.
static int answer_frames(void* data) {
    (void)data;
    struct wl_resource *callback, *next;
    wl_resource_for_each_safe(callback, next, &compositor.frame_callbacks) {
        wl_callback_send_done(callback, now_ms());
        wl_resource_destroy(callback);
    }
    wl_event_source_timer_update(compositor.frame_timer, kFrameMs);
    return 0;
}

static struct surface* shown_surface(void) {
    struct wl_resource* target = keyboard_target();
    return target ? surface_of(target) : NULL;
}

static void run_command(const char* line) {
    unsigned code = 0;
    char path[4096];
    if (sscanf(line, "key %u", &code) == 1) {
        puts(press_key(code) ? "ok" : "no surface has the keyboard");
    } else if (sscanf(line, "dump %4095s", path) == 1) {
        struct surface* surface = shown_surface();
        if (surface)
            write_picture(surface->current, path);
        puts(surface ? "ok" : "nothing shown");
    } else if (strcmp(line, "finish") == 0) {
        finish_lock();
        puts("ok");
    } else if (strcmp(line, "output") == 0) {
        wl_global_create(compositor.display, &wl_output_interface, 3, NULL, bind_output);
        say("output added");
        puts("ok");
    } else {
        puts("unknown command");
    }
    fflush(stdout);
    wl_display_flush_clients(compositor.display);
}

static int read_commands(int fd, uint32_t mask, void* data) {
    (void)mask, (void)data;
    char chunk[256];
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got <= 0) {
        wl_display_terminate(compositor.display);
        return 0;
    }
    for (ssize_t i = 0; i < got; ++i) {
        if (chunk[i] == '\n') {
            compositor.command[compositor.command_length] = '\0';
            run_command(compositor.command);
            compositor.command_length = 0;
        } else if (compositor.command_length + 1 < sizeof compositor.command) {
            compositor.command[compositor.command_length++] = chunk[i];
        }
    }
    return 0;
}

int main(int argc, char** argv) {
    const char* log_path = NULL;
    compositor.width = 640;
    compositor.height = 480;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--log") == 0 && i + 1 < argc)
            log_path = argv[++i];
        else if (strcmp(argv[i], "--frames") == 0 && i + 1 < argc)
            compositor.frames_dir = argv[++i];
        else if (strcmp(argv[i], "--refuse-lock") == 0)
            compositor.refuse_lock = true;
        else if (strcmp(argv[i], "--size") == 0 && i + 1 < argc &&
                 sscanf(argv[i + 1], "%dx%d", &compositor.width, &compositor.height) == 2)
            ++i;
        else {
            fprintf(stderr, "usage: %s --log FILE [--frames DIR] [--refuse-lock] [--size WxH]\n",
                    argv[0]);
            return 2;
        }
    }
    compositor.log = log_path ? fopen(log_path, "a") : NULL;
    if (!compositor.log || !make_keymap()) {
        fprintf(stderr, "%s: cannot open the log or make the keymap\n", argv[0]);
        return 1;
    }
    wl_list_init(&compositor.surfaces);
    wl_list_init(&compositor.frame_callbacks);
    wl_list_init(&compositor.keyboards);
    compositor.display = wl_display_create();
    if (wl_display_add_socket(compositor.display, "wayland-lock") != 0) {
        fprintf(stderr, "%s: cannot make the socket wayland-lock\n", argv[0]);
        return 1;
    }
    wl_display_init_shm(compositor.display);
    wl_global_create(compositor.display, &wl_compositor_interface, 4, NULL, bind_compositor);
    wl_global_create(compositor.display, &wl_output_interface, 3, NULL, bind_output);
    wl_global_create(compositor.display, &wl_seat_interface, 5, NULL, bind_seat);
    wl_global_create(compositor.display, &zwlr_layer_shell_v1_interface, 1, NULL, bind_layer_shell);
    wl_global_create(compositor.display, &ext_session_lock_manager_v1_interface, 1, NULL,
                     bind_lock_manager);
    wl_display_add_client_created_listener(compositor.display, &client_created_listener);
    struct wl_event_loop* loop = wl_display_get_event_loop(compositor.display);
    wl_event_loop_add_fd(loop, STDIN_FILENO, WL_EVENT_READABLE, read_commands, NULL);
    compositor.frame_timer = wl_event_loop_add_timer(loop, answer_frames, NULL);
    wl_event_source_timer_update(compositor.frame_timer, kFrameMs);
    puts("ready");
    fflush(stdout);
    wl_display_run(compositor.display);
    wl_display_destroy_clients(compositor.display);
    wl_display_destroy(compositor.display);
    return 0;
}
