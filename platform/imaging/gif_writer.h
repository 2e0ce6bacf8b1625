// Writing an animated GIF one frame at a time.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "files/output_file.h"
#include "gdi/surface.h"
#include "imaging/image_error.h"

struct GifFileType;

namespace win16::detail {

// Writes an animation that loops forever. Each frame is stored as the smallest rectangle that
// changed since the one before, with a palette of its own: exact when that rectangle holds 256
// colours or fewer, otherwise quantized by giflib's median cut. The animation goes out through
// an OutputFile and takes its path's place at close(), so a writer that fails or is destroyed
// before close() leaves a file there as it was; a new file is readable by all (0644, less the
// umask), and a pipe or a terminal at the path is written as the frames come. Every failure
// throws ImageError.
class GifWriter {
  public:
    GifWriter() = default;
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Starts an animation of width x height (1 to 65535 each) at `path`. An animation still open
    // is abandoned.
    void open(const std::filesystem::path& path, int width, int height);
    // Appends a frame of the animation's size, shown for `delay` hundredths of a second
    // (clamped to 0..65535).
    void add_frame(const Surface& frame, int delay);
    // Finishes the file and puts it in its path's place. At least one frame must have been added.
    void close();

    bool is_open() const { return m_gif != nullptr; }

  private:
    [[noreturn]] void fail(const std::string& reason);
    void abandon();
    void check(int gif_result);

    GifFileType* m_gif = nullptr;
    std::filesystem::path m_path;
    OutputFile m_file;
    int m_width = 0;
    int m_height = 0;
    int m_frames = 0;
    Surface m_previous;
    std::vector<uint8_t> m_indices;
};

}  // namespace win16::detail
