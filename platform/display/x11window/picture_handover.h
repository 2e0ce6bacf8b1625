// A picture handed from one process to the next through a file descriptor: a sealed memory
// file, never a file on disk. The supervisor hands the desktop it read to each saver it starts,
// and the saver in a window hands it to the saver that it restarts at a new size, since by then
// the window shows its own frames. The receiver maps the file rather than copying it, so that
// the pages are the sender's own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "gdi/surface.h"

namespace win16::detail {

// The environment variable that names the descriptor for the next process.
constexpr const char* kPictureFdVariable = "MORVELLE_PICTURE_FD";

// A memory file holding `picture`, its descriptor left open across exec; -1 when none could be
// made.
int hand_over_picture(const Surface& picture);

// A handed picture, mapped. Writing to its pixels changes this process's copy of a page only,
// never the file.
class HandedPicture {
  public:
    HandedPicture(void* mapping, size_t size, int width, int height);
    ~HandedPicture();
    HandedPicture(HandedPicture&& other) noexcept;
    HandedPicture& operator=(HandedPicture&& other) noexcept;
    HandedPicture(const HandedPicture&) = delete;
    HandedPicture& operator=(const HandedPicture&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    // A surface over the mapped pixels, which must not outlive this.
    Surface surface() const;

  private:
    void* m_mapping = nullptr;
    size_t m_size = 0;
    int m_width = 0;
    int m_height = 0;
};

// The picture in the memory file `fd`, which it closes. Nothing, with `problem` saying why, when
// the descriptor is not one, is not sealed against changes or does not hold a whole picture.
std::optional<HandedPicture> take_handed_picture(int fd, std::string& problem);

}  // namespace win16::detail
