// The line on stderr that shows how far a long run of morvelle-render has come.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>

namespace render_tool {

// Shows "N of M ticks, T left" on one line that it rewrites in place, only when the stream is
// a terminal and only once the run has taken a second: a short run, or one whose stderr goes to
// a file, prints nothing.
class ProgressLine {
  public:
    ProgressLine(std::FILE* stream, long total_ticks);
    ~ProgressLine() { finish(); }
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Called after each tick with the ticks done so far.
    void update(long done);
    // Blanks the line, so that what is printed next starts on a clean one.
    void finish();

  private:
    void draw(const std::string& text);

    using Clock = std::chrono::steady_clock;
    std::FILE* m_stream;
    long m_total;
    bool m_terminal;
    Clock::time_point m_started;
    Clock::time_point m_next_draw;
    size_t m_shown = 0;  // the length of the line on the screen; 0 when there is none
};

}  // namespace render_tool
