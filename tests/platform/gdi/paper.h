// A memory context with a bitmap to draw on, for pixel checks of GDI calls on the headless
// platform.
#pragma once

#include <gtest/gtest.h>
#include <win16.h>

#include <algorithm>

#include "gdi/gdi_objects.h"
#include "support/headless_run.h"

namespace morvelle::testing {

constexpr Pixel kWhite = 0xFFFFFF;
constexpr Pixel kBlack = 0x000000;

class Paper {
  public:
    Paper(Platform& platform, int width, int height) : m_platform(platform) {
        dc = CreateCompatibleDC(0);
        m_bitmap = CreateCompatibleBitmap(dc, width, height);
        m_first = SelectObject(dc, m_bitmap);
    }
    ~Paper() {
        SelectObject(dc, m_first);
        DeleteObject(m_bitmap);
        DeleteDC(dc);
    }
    Paper(const Paper&) = delete;
    Paper& operator=(const Paper&) = delete;

    Surface& surface() {
        return m_platform.gdi().find_as<win16::detail::Bitmap>(m_bitmap)->surface;
    }
    int width() { return surface().width(); }
    int height() { return surface().height(); }
    void fill(Pixel colour) { std::fill_n(surface().data(), surface().pixel_count(), colour); }
    // A background where any pixel that a call changes shows: no two neighbours alike, and no
    // pixel black, white or a pure primary colour.
    void pattern() {
        for (int y = 0; y < height(); ++y)
            for (int x = 0; x < width(); ++x)
                surface().set_pixel(
                    x, y,
                    win16::detail::rgb_pixel(static_cast<uint8_t>(20 + x * 3 % 200),
                                             static_cast<uint8_t>(30 + y * 7 % 190),
                                             static_cast<uint8_t>(40 + (x + y) % 150)));
    }
    int count(Pixel colour) {
        return static_cast<int>(
            std::count(surface().data(), surface().data() + surface().pixel_count(), colour));
    }

    HDC dc = 0;

  private:
    Platform& m_platform;
    HBITMAP m_bitmap = 0;
    HGDIOBJ m_first = 0;
};

struct PaperFixture : ::testing::Test {
    HeadlessRun run;
    Paper paper{run.platform(), 320, 100};
};

}  // namespace morvelle::testing
