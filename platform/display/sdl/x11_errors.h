// An X error as one line for the user; for the X11 files of the displays alone.
#pragma once

#include <X11/Xlib.h>

#include <string>

namespace win16::detail {

// The error's text as the server names it, with the request that failed: "BadWindow (invalid
// Window parameter) (request 20.0)".
std::string x_error_line(::Display* display, const XErrorEvent& error);

// Xlib's handler for a connection to the server that went away: says so on stderr and ends
// the process at once with code 255. Nothing can run on a dead connection, and the server, if
// it is still there, has already let go of the process's windows and grabs.
int end_on_lost_connection(::Display* display);

}  // namespace win16::detail
