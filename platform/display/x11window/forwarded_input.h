// Input that the supervisor, which holds the keyboard and pointer grabs, passes on to the
// saver drawing in its cover window: while a grab is held, the X server reports input to the
// grabbing client alone. One record per X event, one packet each on a socket of sequenced
// packets, with the event's raw values: the saver reads keys with its own connection's keymap.
#pragma once

#include <cstdint>

namespace win16::detail {

// The environment variables that hand a saver its cover window and its input socket.
constexpr const char* kCoverWindowVariable = "MORVELLE_COVER_WINDOW";
constexpr const char* kInputFdVariable = "MORVELLE_INPUT_FD";

struct ForwardedInput {
    enum Kind : uint32_t { KeyDown = 1, KeyUp, ButtonDown, ButtonUp, Motion };
    uint32_t kind = 0;
    uint32_t code =
        0;  // the X key code, or the X button (1 left, 2 middle, 3 right, 4 and 5 wheel)
    uint32_t state = 0;  // the X modifier and button state before the event
    int32_t x = 0;       // the pointer in the cover window, which lies at the screen's origin
    int32_t y = 0;
};

}  // namespace win16::detail
