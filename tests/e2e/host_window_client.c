/* A window for the saver to draw in, as xscreensaver and its settings' preview make one, for
 * the end-to-end tests.
 *
 *   host_window_client X Y WIDTH HEIGHT [screenshot]
 *
 * Makes an override-redirect window at X,Y of WIDTH x HEIGHT and maps it. With "screenshot" it
 * first stores a picture of the whole screen as xscreensaver does: a pixmap named by the
 * window's _SCREENSAVER_SCREENSHOT property, and the window's own background is magenta, so
 * that a saver that ignored the picture would show it; without, the window has no background
 * and shows what was under it. Prints "window 0xID" when the window is mapped, then reads
 * commands from stdin, one a line:
 *
 *   resize WIDTH HEIGHT   resizes the window; prints "resized"
 *   destroy               destroys the window; prints "destroyed" and goes on running
 *
 * It ends at the end of its input; it exits 2 on a usage or connection fault.
 */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 5 && !(argc == 6 && strcmp(argv[5], "screenshot") == 0)) {
        fprintf(stderr, "usage: host_window_client X Y WIDTH HEIGHT [screenshot]\n");
        return 2;
    }
    int x = atoi(argv[1]), y = atoi(argv[2]);
    unsigned width = (unsigned)atoi(argv[3]), height = (unsigned)atoi(argv[4]);
    int screenshot = argc == 6;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "host_window_client: cannot open the display\n");
        return 2;
    }
    int screen = DefaultScreen(display);
    Window root = RootWindow(display, screen);
    XSetWindowAttributes attributes;
    memset(&attributes, 0, sizeof attributes);
    attributes.override_redirect = True;
    unsigned long mask = CWOverrideRedirect;
    if (screenshot) {
        XColor magenta, exact;
        XAllocNamedColor(display, DefaultColormap(display, screen), "magenta", &magenta, &exact);
        attributes.background_pixel = magenta.pixel;
        mask |= CWBackPixel;
    } else {
        attributes.background_pixmap = None;
        mask |= CWBackPixmap;
    }
    Window window = XCreateWindow(display, root, x, y, width, height, 0, CopyFromParent,
                                  InputOutput, CopyFromParent, mask, &attributes);
    if (screenshot) {
        unsigned screen_width = (unsigned)DisplayWidth(display, screen);
        unsigned screen_height = (unsigned)DisplayHeight(display, screen);
        Pixmap picture = XCreatePixmap(display, root, screen_width, screen_height,
                                       (unsigned)DefaultDepth(display, screen));
        XGCValues values;
        values.subwindow_mode = IncludeInferiors;
        GC gc = XCreateGC(display, picture, GCSubwindowMode, &values);
        XCopyArea(display, root, picture, gc, 0, 0, screen_width, screen_height, 0, 0);
        XFreeGC(display, gc);
        Atom property = XInternAtom(display, "_SCREENSAVER_SCREENSHOT", False);
        XChangeProperty(display, window, property, XA_PIXMAP, 32, PropModeReplace,
                        (unsigned char*)&picture, 1);
    }
    XSelectInput(display, window, StructureNotifyMask);
    XMapRaised(display, window);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == MapNotify)
            break;
    }
    XSync(display, False);
    printf("window 0x%lx\n", (unsigned long)window);
    fflush(stdout);

    char line[128];
    while (fgets(line, sizeof line, stdin)) {
        unsigned new_width = 0, new_height = 0;
        if (sscanf(line, "resize %u %u", &new_width, &new_height) == 2) {
            XResizeWindow(display, window, new_width, new_height);
            XSync(display, False);
            printf("resized\n");
        } else if (strncmp(line, "destroy", 7) == 0) {
            XDestroyWindow(display, window);
            XSync(display, False);
            printf("destroyed\n");
        } else {
            fprintf(stderr, "host_window_client: unknown command: %s", line);
        }
        fflush(stdout);
    }
    XCloseDisplay(display);
    return 0;
}
