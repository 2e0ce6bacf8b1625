// The configuration dialog (2003) and the About box (103).
#include "resources/dialogs.h"
#include "resources/resource_ids.h"

namespace {

// Defines the layout of two dialogs as constant data: shared style bits, one table of controls for
// each dialog, and a resource record that ties a table to its dialog's identifier, frame, caption
// and font. Positions and sizes are in dialog units, which scale with the font, so changing a font
// resizes the whole layout.
constexpr DWORD kDialogStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kItem = WS_CHILD | WS_VISIBLE;

// Table order is also the Tab order: it starts at OK and reaches the minutes field only after
// About. The group box encloses the two password controls by position alone, spanning 5 to 180
// across and 32 to 65 down, so they must be moved together with it.
const DIALOGITEM kConfigureItems[] = {
    {"button", "OK", IDOK, 4, 72, 56, 16, kItem | BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP},
    {"button", "Cancel", IDCANCEL, 64, 72, 56, 16, kItem | BS_PUSHBUTTON | WS_TABSTOP},
    {"button", "Password Options", IDC_PASSWORD_OPTIONS, 5, 32, 175, 33, kItem | BS_GROUPBOX},
    {"button", "&Set Password...", IDC_SET_PASSWORD, 100, 44, 75, 16,
     kItem | BS_PUSHBUTTON | WS_TABSTOP},
    {"button", "&Password Protected", IDC_PW_PROTECTED, 16, 48, 78, 10,
     kItem | BS_AUTOCHECKBOX | WS_TABSTOP},
    {"button", "&About...", IDC_ABOUT, 124, 72, 56, 16, kItem | BS_PUSHBUTTON | WS_TABSTOP},
    // No length limit: whatever is typed is read as a number at OK.
    {"edit", "", IDC_RESTART_MINUTES, 75, 10, 18, 12,
     kItem | ES_LEFT | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"static", "Change saver every", -1, 4, 12, 69, 10, kItem | SS_LEFT | WS_GROUP},
    {"static", "mins.", -1, 100, 12, 21, 8, kItem | SS_LEFT | WS_GROUP},
    {"button", "&Reset screen", IDC_RESET_SCREEN, 128, 8, 56, 15,
     kItem | BS_AUTOCHECKBOX | WS_TABSTOP},
};

const DIALOGITEM kAboutItems[] = {
    {"button", "OK", IDOK, 40, 75, 50, 14, kItem | BS_DEFPUSHBUTTON | WS_TABSTOP},
    {"static", "#102", -1, 5, 5, 18, 20, kItem | SS_ICON},
    {"static", "Morvelle (v1)", -1, 35, 5, 90, 13, kItem | SS_LEFT | WS_GROUP},
    {"static", "\xA9 2025 the Morvelle authors", -1, 30, 20, 95, 13, kItem | SS_LEFT | WS_GROUP},
    {"static", "Ask us about Morvelle and our other savers.", -1, 0, 35, 125, 20,
     kItem | SS_CENTER | WS_GROUP},
    {"static", "See the Morvelle README", -1, 0, 55, 125, 11, kItem | SS_CENTER | WS_GROUP},
};

}  // namespace

// The width of 184 leaves no spare room: the Reset screen box starts at 128 and is 56 wide, ending
// exactly at the edge.
const DIALOGRESOURCE configureDialog = {IDD_CONFIGURE,
                                        kDialogStyle,
                                        34,
                                        32,
                                        184,
                                        95,
                                        "Morvelle",
                                        "Helv",
                                        8,
                                        kConfigureItems,
                                        sizeof kConfigureItems / sizeof kConfigureItems[0]};

// The item count is computed from the table, so adding a control there needs no change here.
const DIALOGRESOURCE aboutDialog = {IDD_ABOUT,
                                    kDialogStyle,
                                    0,
                                    0,
                                    128,
                                    94,
                                    "About Morvelle",
                                    "System",
                                    8,
                                    kAboutItems,
                                    sizeof kAboutItems / sizeof kAboutItems[0]};
