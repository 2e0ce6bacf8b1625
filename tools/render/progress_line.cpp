// The progress line of morvelle-render.
#include "tools/render/progress_line.h"

#include <unistd.h>

namespace render_tool {

namespace {

// A run shorter than this shows no progress at all.
constexpr std::chrono::seconds kQuietStart{1};
// How often the line is redrawn.
constexpr std::chrono::milliseconds kRedrawEvery{250};

// A duration as 0:42, 12:05 or 1:02:05.
std::string clock_text(long seconds) {
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
    else
        std::snprintf(text, sizeof text, "%ld:%02ld", seconds / 60, seconds % 60);
    return text;
}

}  // namespace

ProgressLine::ProgressLine(std::FILE* stream, long total_ticks)
    : m_stream(stream),
      m_total(total_ticks),
      m_terminal(isatty(fileno(stream)) == 1),
      m_started(Clock::now()),
      m_next_draw(m_started + kQuietStart) {}

void ProgressLine::update(long done) {
    if (!m_terminal || done <= 0)
        return;
    const Clock::time_point now = Clock::now();
    if (now < m_next_draw)
        return;
    m_next_draw = now + kRedrawEvery;
    const double elapsed = std::chrono::duration<double>(now - m_started).count();
    const double left = elapsed / static_cast<double>(done) * static_cast<double>(m_total - done);
    draw("morvelle-render: " + std::to_string(done) + " of " + std::to_string(m_total) +
         " ticks, " + clock_text(static_cast<long>(left + 0.5)) + " left");
}

void ProgressLine::finish() {
    if (m_shown == 0)
        return;
    std::fprintf(m_stream, "\r%*s\r", static_cast<int>(m_shown), "");
    std::fflush(m_stream);
    m_shown = 0;
}

void ProgressLine::draw(const std::string& text) {
    // Blanks pad a line shorter than the one before, so nothing of that one is left behind.
    const int padding = m_shown > text.size() ? static_cast<int>(m_shown - text.size()) : 0;
    std::fprintf(m_stream, "\r%s%*s", text.c_str(), padding, "");
    std::fflush(m_stream);
    m_shown = text.size() + static_cast<size_t>(padding);
}

}  // namespace render_tool
