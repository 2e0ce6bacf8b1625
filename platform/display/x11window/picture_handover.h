// A picture handed from one process to the next through a file descriptor: a sealed memory
// file, never a file on disk. The supervisor hands the desktop it read to each saver it starts,
// and the saver in a window hands it to the saver that it restarts at a new size, since by then
// the window shows its own frames. The receiver maps the file rather than copying it, so that
// the pages are the sender's own.
//
// The supervisor starts its saver before it has read the desktop, so that the saver's start
// overlaps the grab: it sends the descriptor later, as the first packet on the saver's input
// socket.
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

// A memory file made for a picture of a given size and filled in place, by this process or by
// the X server writing straight into it, then sealed for handing over.
class PictureFile {
  public:
    // Nothing when no memory file could be made.
    static std::optional<PictureFile> make(int width, int height);
    ~PictureFile();
    PictureFile(PictureFile&& other) noexcept;
    PictureFile& operator=(PictureFile&& other) noexcept;
    PictureFile(const PictureFile&) = delete;
    PictureFile& operator=(const PictureFile&) = delete;

    int fd() const { return m_fd; }
    // Where the first pixel lies in the file; the pixels follow as a surface's rows do.
    static size_t pixel_offset();

    // Seals the file and gives up its descriptor, which stays open across exec; -1 when it
    // cannot be sealed, which it cannot while any process still maps it writable.
    int seal();

  private:
    explicit PictureFile(int fd) : m_fd(fd) {}
    int m_fd = -1;
};

// Sends `picture_fd` over the socket of sequenced packets `socket` as its first packet; a
// packet without a descriptor when `picture_fd` is -1, so that the saver does not wait for a
// picture that will not come. False when the packet could not be sent.
bool send_picture(int socket, int picture_fd);

// Waits for the packet send_picture sends and returns the descriptor in it, closed on exec;
// -1, with `problem` saying why, when the packet held none or the socket ended first.
int receive_picture(int socket, std::string& problem);

// A handed picture, mapped. Writing to its pixels changes this process's copy of a page only,
// never the file.
class HandedPicture {
  public:
    // `written`: some of the mapped pages were written since the mapping.
    HandedPicture(void* mapping, size_t size, int width, int height, bool written);
    ~HandedPicture();
    HandedPicture(HandedPicture&& other) noexcept;
    HandedPicture& operator=(HandedPicture&& other) noexcept;
    HandedPicture(const HandedPicture&) = delete;
    HandedPicture& operator=(const HandedPicture&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }
    // A surface over the mapped pixels, which must not outlive this.
    Surface surface() const;
    // Gives back the pages read so far, unless this process wrote some: they stay in the file
    // and are read from it again when next touched, so this process holds only what it reads.
    void drop_resident_pages();

  private:
    void* m_mapping = nullptr;
    size_t m_size = 0;
    int m_width = 0;
    int m_height = 0;
    bool m_written = false;
};

// The picture in the memory file `fd`, which it closes, with the byte above red of every pixel
// cleared in this process's copy. Nothing, with `problem` saying why, when
// the descriptor is not one, is not sealed against changes or does not hold a whole picture.
std::optional<HandedPicture> take_handed_picture(int fd, std::string& problem);

}  // namespace win16::detail
