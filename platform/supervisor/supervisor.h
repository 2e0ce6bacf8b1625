// The saver on X11 as two processes: this small supervisor owns the covering window, the
// keyboard and pointer grabs and the desktop picture; the saver, started from the same
// executable, draws into the window (the x11window display) and gets the picture through a
// sealed memory file and the input through a pipe. A saver that dies any way but exit 0 leaves
// the screen covered, showing its last frame, with the input still held; another is started on
// the same picture, and it asks for the password again when protection is on.
//
// Flow of control: run_supervisor makes the cover, starts the saver, and only then reads the
// desktop, so that the saver's start overlaps the grab; it maps the cover, takes the grabs and
// sends the saver the picture, then waits on the X connection, the stop signals and the saver's
// process descriptor:
//  - input from the grab goes to the saver as ForwardedInput records; what comes after a saver
//    died goes to the next one, after its picture;
//  - a cover that another client unmaps is mapped again and the grabs taken back, and grabs
//    another client holds are tried again (GrabRetry), with one line on stderr;
//  - a root window that grows (a monitor plugged in) is covered at once: the saver goes on at
//    its size, the rest is painted black, and savers started later are of the new size;
//  - the saver's exit 0 ends the run with 0, the screen given back;
//  - any other end restarts it, until RestartPolicy gives up: then a line says why, the screen
//    is given back and the exit code is kGaveUpExit;
//  - SIGTERM, SIGINT or SIGHUP are passed to the saver, and the run ends with 128 + N.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace win16::detail {

// The supervisor's code when its saver kept dying.
constexpr int kGaveUpExit = 255;

struct SupervisorRun {
    // How the saver is started: the process's own command line, program name first; the
    // saver runs this executable with it.
    std::vector<std::string> command;
    // Reads the desktop as the user left it, of the root window's size, before the cover maps:
    // a sealed memory file as picture_handover makes, or -1 when none could be made.
    std::function<int()> read_picture;
};

// Covers the screen and runs savers until one ends cleanly, a stop signal comes or they keep
// dying; returns the process's exit code: 255 too, with a line on stderr, when the X server
// refuses a request or no saver can be started. The stop signals must be installed. Throws
// std::runtime_error when the X display cannot be opened.
int run_supervisor(SupervisorRun run);

}  // namespace win16::detail
