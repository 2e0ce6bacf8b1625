// A plain per-pixel model of the drawing rules the effects rely on, written for the tests and
// independent of the platform's surfaces: a copy reads its whole source before it writes, and
// touches only pixels whose source and destination both lie on the screen.
#pragma once

#include <cstdint>
#include <vector>

#include "gdi/surface.h"

namespace morvelle::testing {

class PixelModel {
  public:
    explicit PixelModel(const win16::detail::Surface& from)
        : width(from.width()),
          height(from.height()),
          pixels(from.data(), from.data() + from.pixel_count()) {}

    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }

    void copy(int dx, int dy, int w, int h, int sx, int sy) {
        copy_from(*this, dx, dy, w, h, sx, sy);
    }

    void copy_from(const PixelModel& source, int dx, int dy, int w, int h, int sx, int sy) {
        std::vector<std::pair<size_t, uint32_t>> writes;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (inside(dx + i, dy + j) && source.inside(sx + i, sy + j))
                    writes.push_back(
                        {static_cast<size_t>(dy + j) * width + dx + i, source.at(sx + i, sy + j)});
        for (auto [index, value] : writes) pixels[index] = value;
    }

    void black(int x, int y, int w, int h) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i)
                if (inside(x + i, y + j))
                    at(x + i, y + j) = 0;
    }

    bool matches(const win16::detail::Surface& screen) const {
        return screen.width() == width && screen.height() == height &&
               std::equal(pixels.begin(), pixels.end(), screen.data());
    }

    int width, height;
    std::vector<uint32_t> pixels;
};

}  // namespace morvelle::testing
