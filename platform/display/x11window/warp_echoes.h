// The pointer movements that a warp of our own causes, so that SetCursorPos does not come back
// as input: each warp is remembered for a while, and the first movement to its place, or one
// to where the pointer already is, is its echo.
#pragma once

#include <cstdint>
#include <deque>

#include "display/display.h"

namespace win16::detail {

class WarpEchoes {
  public:
    static constexpr uint32_t kEchoMs = 500;  // how long a warp's movement may take to come back

    void warped(int x, int y, uint32_t now_ms) { m_warps.push_back(Warp{x, y, now_ms}); }

    // True when a movement to (x, y), from `last`, is a warp's echo; it is then forgotten
    // with every warp before it.
    bool is_echo(int x, int y, ScreenPoint last, uint32_t now_ms) {
        while (!m_warps.empty() && now_ms - m_warps.front().at > kEchoMs) m_warps.pop_front();
        for (auto it = m_warps.begin(); it != m_warps.end(); ++it) {
            if (it->x == x && it->y == y) {
                m_warps.erase(m_warps.begin(), it + 1);
                return true;
            }
        }
        return x == last.x && y == last.y;
    }

  private:
    struct Warp {
        int x, y;
        uint32_t at;
    };
    std::deque<Warp> m_warps;
};

}  // namespace win16::detail
