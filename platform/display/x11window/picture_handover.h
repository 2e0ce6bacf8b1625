// A picture handed from one process to the next through a file descriptor: a sealed memory
// file, never a file on disk. The saver in a window hands the desktop it read to the saver that
// it restarts at a new size, since by then the window shows its own frames.
#pragma once

#include <optional>
#include <string>

#include "gdi/surface.h"

namespace win16::detail {

// The environment variable that names the descriptor for the next process.
constexpr const char* kPictureFdVariable = "MORVELLE_PICTURE_FD";

// A memory file holding `picture`, its descriptor left open across exec; -1 when none could be
// made.
int hand_over_picture(const Surface& picture);

// The picture in the memory file `fd`, which it closes. Nothing, with `problem` saying why, when
// the descriptor is not one or does not hold a whole picture.
std::optional<Surface> take_handed_picture(int fd, std::string& problem);

}  // namespace win16::detail
