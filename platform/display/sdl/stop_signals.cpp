// Signals that end a run.
#include "display/sdl/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <initializer_list>

namespace win16::detail {

namespace {

volatile sig_atomic_t g_signal = 0;
int g_pipe[2] = {-1, -1};

void note_signal(int number) {
    if (!g_signal)
        g_signal = number;
    if (g_pipe[1] >= 0) {
        char byte = 1;
        // Nothing can be done here if the pipe is full: one byte already wakes the wait.
        [[maybe_unused]] ssize_t written = write(g_pipe[1], &byte, 1);
    }
}

}  // namespace

void install_stop_signals() {
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_pipe[0] = g_pipe[1] = -1;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a wait in poll returns at once.
    action.sa_flags = 0;
    for (int number : {SIGTERM, SIGINT, SIGHUP}) sigaction(number, &action, nullptr);
}

int stop_signal() {
    return g_signal;
}

int stop_signal_fd() {
    return g_pipe[0];
}

}  // namespace win16::detail
