/* A second X client for the end-to-end tests: it tries to take the input that the saver must
 * keep to itself, and says on stdout, one line at a time, what it got.
 *
 *   rival_client grab TRIES     tries TRIES times, 10 ms apart, to grab the keyboard and the
 *                               pointer; prints "keyboard=STATUS pointer=STATUS" for each try
 *                               and lets go of whatever it got at once
 *   rival_client hold           grabs the keyboard and the pointer, prints "held" and keeps
 *                               them until it is ended
 *   rival_client listen KEYSYM  takes a key grab (XGrabKey, any modifiers) on the root window,
 *                               as a desktop's hot-key daemon does; prints "ready", then
 *                               "press KEYSYM" for every press it receives
 *   rival_client steal          tries every 5 ms to grab the keyboard; prints "ready", then
 *                               "took the keyboard" once it has it and "typed TEXT" for every
 *                               press that reaches it
 *
 * Each runs until it is done or ended by a signal; it exits 2 on a usage or connection fault.
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

static const char* status_name(int status) {
    switch (status) {
        case GrabSuccess:
            return "Success";
        case AlreadyGrabbed:
            return "AlreadyGrabbed";
        case GrabInvalidTime:
            return "GrabInvalidTime";
        case GrabNotViewable:
            return "GrabNotViewable";
        case GrabFrozen:
            return "GrabFrozen";
        default:
            return "Unknown";
    }
}

static void sleep_ms(long ms) {
    struct timespec pause = {ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, NULL);
}

static void say(const char* line) {
    fputs(line, stdout);
    fputc('\n', stdout);
    fflush(stdout);
}

static int grab_keyboard(Display* display, Window window) {
    return XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
}

static int grab_pointer(Display* display, Window window) {
    return XGrabPointer(display, window, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                        GrabModeAsync, None, None, CurrentTime);
}

static int try_grabs(Display* display, Window root, int tries) {
    for (int i = 0; i < tries; ++i) {
        int keyboard = grab_keyboard(display, root);
        int pointer = grab_pointer(display, root);
        if (keyboard == GrabSuccess)
            XUngrabKeyboard(display, CurrentTime);
        if (pointer == GrabSuccess)
            XUngrabPointer(display, CurrentTime);
        XSync(display, False);
        printf("keyboard=%s pointer=%s\n", status_name(keyboard), status_name(pointer));
        fflush(stdout);
        sleep_ms(10);
    }
    return 0;
}

static int hold(Display* display, Window root) {
    int keyboard = grab_keyboard(display, root);
    int pointer = grab_pointer(display, root);
    if (keyboard != GrabSuccess || pointer != GrabSuccess) {
        printf("keyboard=%s pointer=%s\n", status_name(keyboard), status_name(pointer));
        return 1;
    }
    say("held");
    XEvent event;
    while (XNextEvent(display, &event) == 0) continue;
    return 0;
}

static int access_refused = 0;

static int note_error(Display* display, XErrorEvent* error) {
    (void)display;
    if (error->error_code == BadAccess)
        access_refused = 1;
    return 0;
}

static int listen_for(Display* display, Window root, const char* name) {
    KeySym keysym = XStringToKeysym(name);
    KeyCode keycode = keysym == NoSymbol ? 0 : XKeysymToKeycode(display, keysym);
    if (!keycode) {
        fprintf(stderr, "rival_client: no key for %s\n", name);
        return 2;
    }
    XSetErrorHandler(note_error);
    XGrabKey(display, keycode, AnyModifier, root, False, GrabModeAsync, GrabModeAsync);
    XSync(display, False);
    if (access_refused) {
        fprintf(stderr, "rival_client: another client has a grab on %s\n", name);
        return 2;
    }
    say("ready");
    XEvent event;
    while (XNextEvent(display, &event) == 0) {
        if (event.type == KeyPress) {
            printf("press %s\n", name);
            fflush(stdout);
        }
    }
    return 0;
}

static int steal(Display* display, Window root) {
    say("ready");
    while (grab_keyboard(display, root) != GrabSuccess) sleep_ms(5);
    say("took the keyboard");
    XEvent event;
    while (XNextEvent(display, &event) == 0) {
        if (event.type != KeyPress)
            continue;
        char text[32] = {0};
        KeySym keysym = NoSymbol;
        int length = XLookupString(&event.xkey, text, sizeof text - 1, &keysym, NULL);
        const char* name = XKeysymToString(keysym);
        printf("typed %s\n", length > 0 ? text : name ? name : "?");
        fflush(stdout);
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: rival_client grab TRIES | hold | listen KEYSYM | steal\n");
        return 2;
    }
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "rival_client: cannot open the display\n");
        return 2;
    }
    Window root = DefaultRootWindow(display);
    const char* mode = argv[1];
    if (strcmp(mode, "grab") == 0 && argc == 3)
        return try_grabs(display, root, atoi(argv[2]));
    if (strcmp(mode, "hold") == 0)
        return hold(display, root);
    if (strcmp(mode, "listen") == 0 && argc == 3)
        return listen_for(display, root, argv[2]);
    if (strcmp(mode, "steal") == 0)
        return steal(display, root);
    fprintf(stderr, "rival_client: unknown mode %s\n", mode);
    return 2;
}
