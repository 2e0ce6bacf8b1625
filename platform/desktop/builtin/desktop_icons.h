// The built-in desktop's icons: 32x32 pictures written as letters of the 16 VGA colours, '.'
// where the desktop behind shows through.
#pragma once

#include <vga_palette.h>

namespace win16::detail::builtin {

// A picture, and the two colours of the dither it holds, if it holds one. Every dither on this
// desktop lies in step with the screen's pixels rather than with the picture's, so where an icon
// lands with x + y odd its two dithered colours change places. Without a dither both are black.
struct DesktopIcon {
    ICONIMAGE picture;
    COLORREF dither_a = VGA_BLACK;
    COLORREF dither_b = VGA_BLACK;
};

extern const DesktopIcon kComputerIcon;
extern const DesktopIcon kFolderIcon;
extern const DesktopIcon kCabinetIcon;
extern const DesktopIcon kClockIcon;
extern const DesktopIcon kConsoleIcon;
extern const DesktopIcon kSettingsIcon;
extern const DesktopIcon kPaintIcon;
extern const DesktopIcon kNotesIcon;
extern const DesktopIcon kCalculatorIcon;
extern const DesktopIcon kCalendarIcon;
extern const DesktopIcon kCardsIcon;
extern const DesktopIcon kMinesIcon;
extern const DesktopIcon kFloppyIcon;
extern const DesktopIcon kPrinterIcon;
extern const DesktopIcon kClipboardIcon;
extern const DesktopIcon kHelpIcon;
extern const DesktopIcon kWriteIcon;
extern const DesktopIcon kTerminalIcon;
extern const DesktopIcon kGroupIcon;

}  // namespace win16::detail::builtin
