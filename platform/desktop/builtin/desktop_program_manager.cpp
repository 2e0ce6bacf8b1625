// The program manager on the built-in desktop: two group windows full of icons, the front one
// active, over a workspace with the other groups minimised along its bottom.
#include <array>
#include <span>

#include "desktop/builtin/desktop_chrome.h"
#include "desktop/builtin/desktop_icons.h"
#include "desktop/builtin/desktop_windows.h"

namespace win16::detail::builtin {

namespace {

// Thirteen of each, so that when a big group repeats them the rows do not line up.
constexpr std::array<LabelledIcon, 13> kMainIcons = {{
    {"File Manager", &kCabinetIcon},
    {"Control Panel", &kSettingsIcon},
    {"Console", &kConsoleIcon},
    {"Print Manager", &kPrinterIcon},
    {"Clipboard", &kClipboardIcon},
    {"Setup", &kFloppyIcon},
    {"Read Me", &kWriteIcon},
    {"System Info", &kComputerIcon},
    {"Documents", &kFolderIcon},
    {"Help", &kHelpIcon},
    {"Backup", &kFloppyIcon},
    {"Projects", &kFolderIcon},
    {"Network", &kComputerIcon},
}};

constexpr std::array<LabelledIcon, 13> kAccessoryIcons = {{
    {"Paint", &kPaintIcon},
    {"Clock", &kClockIcon},
    {"Notepad", &kNotesIcon},
    {"Calculator", &kCalculatorIcon},
    {"Calendar", &kCalendarIcon},
    {"Terminal", &kTerminalIcon},
    {"Write", &kWriteIcon},
    {"Card File", &kFolderIcon},
    {"Patience", &kCardsIcon},
    {"Mines", &kMinesIcon},
    {"Help", &kHelpIcon},
    {"My Computer", &kComputerIcon},
    {"Sketches", &kPaintIcon},
}};

constexpr std::array<std::string_view, 6> kGroupNames = {"Games",     "Start Up", "Network",
                                                         "Utilities", "Office",   "Tools"};

// A group window: where it lies in the workspace, as fractions of it, and the icons it holds.
struct Group {
    std::string_view title;
    Fractions place;
    bool scroll_bars;
    std::span<const LabelledIcon> icons;
};

// Back to front; the front one is the active one.
constexpr std::array<Group, 2> kGroups = {{
    {"Accessories", {0.22, 0.50, 0.985, 0.985}, true, kAccessoryIcons},
    {"Main", {0.015, 0.02, 0.68, 0.56}, false, kMainIcons},
}};

constexpr int kIconCellWidth = 76;
constexpr int kIconCellHeight = 54;

// Fills a group window's client area with rows of icons, as many whole ones as fit; in the active
// group the first is selected.
void fill_with_icons(DesktopPainter& p, const Rect& client, std::span<const LabelledIcon> icons,
                     bool active) {
    DesktopPainter q = p.clipped(client);
    q.fill(client, VGA_WHITE);
    const int columns = client.width() / kIconCellWidth;
    const int rows = (client.height() - 4) / kIconCellHeight;
    const int margin = (client.width() - columns * kIconCellWidth) / 2;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const size_t index = static_cast<size_t>(row * columns + column);
            const int x =
                client.left + margin + column * kIconCellWidth + (kIconCellWidth - ICON_SIZE) / 2;
            const int y = client.top + 6 + row * kIconCellHeight;
            draw_labelled_icon(q, x, y, icons[index % icons.size()], VGA_BLACK,
                               active && index == 0);
        }
    }
}

}  // namespace

void draw_program_manager(DesktopPainter& p, const Rect& r, std::string_view title, bool active) {
    const Rect client = draw_window(p, r, {title, active, "File|Options|Window|Help"});
    if (client.empty())
        return;
    DesktopPainter q = p.clipped(client);
    q.fill(client, VGA_WHITE);
    // Minimised groups along the bottom of the workspace.
    Rect workspace = client;
    if (client.height() > 4 * kIconCellHeight) {
        workspace.bottom = client.bottom - kIconCellHeight;
        int x = client.left + 8 + (kIconCellWidth - ICON_SIZE) / 2;
        for (size_t i = 0; x + kIconCellWidth <= client.right + (kIconCellWidth - ICON_SIZE) / 2 &&
                           i < kGroupNames.size();
             ++i, x += kIconCellWidth)
            draw_labelled_icon(q, x, workspace.bottom + 6, {kGroupNames[i], &kGroupIcon},
                               VGA_BLACK);
    }
    for (size_t i = 0; i < kGroups.size(); ++i) {
        const Group& group = kGroups[i];
        const bool front = i + 1 == kGroups.size();
        const Rect inside = draw_window(q, part(workspace, group.place),
                                        {group.title, front, {}, group.scroll_bars});
        fill_with_icons(q, inside, group.icons, front);
    }
}

}  // namespace win16::detail::builtin
