// The text-mode session on the built-in desktop: a directory listing, scrolled so that the prompt
// waits with its cursor on the bottom row.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "desktop/builtin/desktop_chrome.h"
#include "desktop/builtin/desktop_glyphs.h"
#include "desktop/builtin/desktop_windows.h"

namespace win16::detail::builtin {

namespace {

// The lines of the text-mode session: a directory listing and a prompt waiting with its cursor.
std::vector<std::string> console_lines(int rows) {
    static constexpr std::array<std::string_view, 18> kNames = {
        "AUTORUN  BAT",       "CONFIG   SYS",       "SHELL    COM",       "DESKTOP  BMP",
        "GAMES        <DIR>", "TOOLS        <DIR>", "README   TXT",       "SETUP    EXE",
        "MOUSE    DRV",       "PAINT    EXE",       "LETTERS      <DIR>", "BUDGET   WK1",
        "NOTES    TXT",       "DRIVERS      <DIR>", "CLOCK    EXE",       "HIMEM    SYS",
        "REPORT   DOC",       "PHOTO    PCX"};
    std::vector<std::string> head = {"C:\\WORK>dir",
                                     "",
                                     " Volume in drive C is SYSTEM",
                                     " Directory of C:\\WORK",
                                     "",
                                     ".            <DIR>     03-14-92   9:41a",
                                     "..           <DIR>     03-14-92   9:41a"};
    const int listing = std::max(0, rows - static_cast<int>(head.size()) - 4);
    long total = 0;
    for (int i = 0; i < listing; ++i) {
        const std::string_view name = kNames[static_cast<size_t>(i) % kNames.size()];
        const uint32_t m = mix(static_cast<uint32_t>(i) * 31 + 7);
        std::string line(name);
        if (name.find("<DIR>") == std::string_view::npos) {
            const long size = 100 + static_cast<long>(m % 250000);
            total += size;
            std::string digits = std::to_string(size);
            line += std::string(std::max<size_t>(1, 11 - digits.size()), ' ') + digits;
        } else {
            line += "    ";
        }
        const int month = 1 + static_cast<int>(m >> 20) % 12;
        const int day = 1 + static_cast<int>(m >> 8) % 28;
        const int hour = 1 + static_cast<int>(m >> 4) % 12;
        const int minute = static_cast<int>(m >> 14) % 60;
        char stamp[40];
        std::snprintf(stamp, sizeof stamp, " %02d-%02d-92  %2d:%02d%c", month, day, hour, minute,
                      (m & 1) ? 'p' : 'a');
        line += stamp;
        head.push_back(line);
    }
    head.push_back("   " + std::to_string(listing + 2) + " file(s)   " + std::to_string(total) +
                   " bytes");
    head.push_back("                 4866048 bytes free");
    head.push_back("");
    head.push_back("C:\\WORK>");
    return head;
}

constexpr int kConsoleCellWidth = 7;
constexpr int kConsoleCellHeight = 11;

}  // namespace

void draw_console(DesktopPainter& p, const Rect& r, std::string_view title, bool active) {
    const Rect client = draw_window(p, r, {title, active});
    if (client.empty())
        return;
    DesktopPainter q = p.clipped(client);
    q.fill(client, VGA_BLACK);
    const int rows = (client.height() - 4) / kConsoleCellHeight;
    const std::vector<std::string> lines = console_lines(rows);
    // A full screen scrolls: the last lines stay in view, the prompt on the bottom row.
    const size_t first = lines.size() > static_cast<size_t>(std::max(rows, 0))
                             ? lines.size() - static_cast<size_t>(std::max(rows, 0))
                             : 0;
    int y = client.top + 3;
    for (size_t i = first; i < lines.size(); ++i, y += kConsoleCellHeight) {
        const COLORREF colour = i == 0 ? VGA_WHITE : VGA_SILVER;
        const int end = draw_text(q, client.left + 4, y, lines[i], colour, kConsoleCellWidth);
        if (i + 1 == lines.size())
            q.fill(end, y + kBaseRow + 1, kConsoleCellWidth - 1, 2, VGA_WHITE);
    }
}

}  // namespace win16::detail::builtin
