// A saver screen for benchmarks: the platform on the headless display, a visible window over
// the whole screen, and the engine's state (screen size, snapshot) set up as at creation, so an
// effect's tick can be timed on its own, exactly as the engine calls it.
#pragma once

#include <memory>

#include "display/headless/headless_display.h"
#include "effects/effects.h"
#include "platform.h"

namespace morvelle::bench {

using win16::detail::Pixel;
using win16::detail::Surface;

// A surface whose every page has been written, so page faults stay out of the timings.
inline Surface patterned_surface(int w, int h, uint32_t seed) {
    Surface s(w, h);
    for (size_t i = 0; i < s.pixel_count(); ++i)
        s.data()[i] = static_cast<Pixel>((i * 2654435761u + seed) & 0xFFFFFF) | 0x010101;
    return s;
}

class SaverFixture {
  public:
    SaverFixture(int width, int height)
        : m_platform(
              std::make_unique<win16::detail::HeadlessDisplay>(patterned_surface(width, height, 7)),
              std::make_unique<win16::detail::VirtualClock>()) {
        m_platform.modules().add_instance(*programDefinition.resources);
        WNDCLASS window_class{};
        window_class.lpfnWndProc = DefWindowProc;
        window_class.lpszClassName = "BenchScreen";
        RegisterClass(&window_class);
        m_window = CreateWindowEx(WS_EX_TOPMOST, "BenchScreen", "", WS_POPUP | WS_VISIBLE, 0, 0,
                                  width, height, 0, 0, 0, nullptr);
        screenWidth = static_cast<int16_t>(width);
        screenHeight = static_cast<int16_t>(height);
        HDC screen = GetDC(m_window);
        HDC memory = CreateCompatibleDC(screen);
        desktopSnapshot = CreateCompatibleBitmap(screen, width, height);
        HGDIOBJ first = SelectObject(memory, desktopSnapshot);
        BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
        SelectObject(memory, first);
        DeleteDC(memory);
        ReleaseDC(m_window, screen);
    }

    // One drawing tick as the engine makes it: a context with the black pen, the effect, release.
    template <typename Effect>
    void tick(Effect&& effect) {
        HDC screen = GetDC(m_window);
        SelectObject(screen, GetStockObject(BLACK_PEN));
        effect(screen);
        ReleaseDC(m_window, screen);
    }

    Surface& screen() { return m_platform.display().screen(); }
    win16::detail::Platform& platform() { return m_platform; }

  private:
    win16::detail::Platform m_platform;
    HWND m_window = 0;
};

}  // namespace morvelle::bench
