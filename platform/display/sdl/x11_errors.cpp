// An X error as one line.
#include "display/sdl/x11_errors.h"

#include <unistd.h>

#include <cstdio>

namespace win16::detail {

// Turns X failures into text: a protocol error becomes one line, cut short where it outgrows the
// fixed buffers, while a lost connection writes a fixed message and ends the process.
std::string x_error_line(::Display* display, const XErrorEvent& error) {
    char text[160] = {};
    XGetErrorText(display, error.error_code, text, sizeof text);
    char line[256];
    std::snprintf(line, sizeof line, "%s (request %d.%d)", text, error.request_code,
                  error.minor_code);
    return line;
}

int end_on_lost_connection(::Display*) {
    constexpr int kDisplayLostExit = 255;
    static const char kMessage[] = "morvelle: the X display went away\n";
    [[maybe_unused]] ssize_t written = write(STDERR_FILENO, kMessage, sizeof kMessage - 1);
    // Unlike exit, this runs no atexit handlers or static destructors, which could call Xlib
    // again.
    _exit(kDisplayLostExit);
}

}  // namespace win16::detail
