// The templates of the password dialogs: Change Password (2000), the unlock prompt (2001) and
// the incorrect-password notice (2002). Places and sizes are in dialog units; the controls are
// in tab order. None of the dialogs is made visible by its template: the prompt and the notice
// show themselves at initialisation, and the dialog manager shows Change Password after it.
#include <win16.h>

#include "resources/dialogs.h"
#include "resources/resource_ids.h"

namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
constexpr DWORD kControl = WS_CHILD | WS_VISIBLE;
constexpr DWORD kLabel = kControl | SS_LEFT | WS_GROUP;
constexpr DWORD kPasswordField = kControl | ES_PASSWORD | WS_BORDER | WS_TABSTOP;
constexpr DWORD kDefaultButton = kControl | BS_DEFPUSHBUTTON | WS_TABSTOP;
constexpr DWORD kButton = kControl | BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD kIcon = kControl | SS_ICON;

constexpr char kFontName[] = "MS Sans Serif";
constexpr int16_t kFontPoints = 8;
// The prompt and the notice put the saver's name in place of this caption.
constexpr char kNamePlaceholder[] = "<name of screen saver>";

const DIALOGITEM kChangePasswordItems[] = {
    {"static", "&Old Password:", IDC_OLD_PASSWORD_LABEL, 4, 3, 80, 14, kLabel},
    {"edit", "", IDC_OLD_PASSWORD, 84, 3, 80, 14, kPasswordField},
    {"static", "&New Password:", IDC_NEW_PASSWORD_LABEL, 4, 21, 80, 14, kLabel},
    {"edit", "", IDC_NEW_PASSWORD, 84, 21, 80, 14, kPasswordField},
    {"static", "&Retype New Password:", IDC_RETYPE_PASSWORD_LABEL, 4, 39, 80, 14, kLabel},
    {"edit", "", IDC_RETYPE_PASSWORD, 84, 39, 80, 14, kPasswordField},
    {"button", "OK", IDOK, 4, 59, 40, 14, kDefaultButton},
    {"button", "&Help", IDC_PASSWORD_HELP, 64, 59, 40, 14, kButton},
    {"button", "Cancel", IDCANCEL, 124, 59, 40, 14, kButton},
};

const DIALOGITEM kGetPasswordItems[] = {
    {"static",
     "Morvelle is password protected.  You must type in the screen saver password to turn it "
     "off.",
     -1, 30, 5, 134, 27, kLabel},
    {"static", "Password:", IDC_PASSWORD_LABEL, 31, 45, 40, 14, kLabel},
    {"edit", "", IDC_PASSWORD, 71, 45, 80, 14, kPasswordField},
    {"button", "OK", IDOK, 31, 66, 40, 14, kDefaultButton},
    {"button", "Cancel", IDCANCEL, 111, 66, 40, 14, kButton},
    {"static", "", IDC_PASSWORD_ICON, 3, 3, 18, 20, kIcon},
};

const DIALOGITEM kInvalidPasswordItems[] = {
    {"static", "", IDC_PASSWORD_ICON, 3, 3, 18, 20, kIcon},
    {"static", "Incorrect password;\n\nCheck your saver password and try again.", -1, 40, 3, 130,
     40, kLabel},
    {"button", "OK", IDOK, 70, 50, 40, 14, kDefaultButton},
};

template <size_t N>
constexpr size_t CountOf(const DIALOGITEM (&)[N]) {
    return N;
}

}  // namespace

const DIALOGRESOURCE changePasswordDialog = {IDD_CHANGE_PASSWORD,
                                             kDialogStyle,
                                             8,
                                             16,
                                             174,
                                             79,
                                             "Change Password",
                                             kFontName,
                                             kFontPoints,
                                             kChangePasswordItems,
                                             CountOf(kChangePasswordItems)};

// Its place is replaced at initialisation: the prompt centres itself on the screen.
const DIALOGRESOURCE getPasswordDialog = {IDD_GET_PASSWORD,
                                          kDialogStyle,
                                          250,
                                          175,
                                          170,
                                          96,
                                          kNamePlaceholder,
                                          kFontName,
                                          kFontPoints,
                                          kGetPasswordItems,
                                          CountOf(kGetPasswordItems)};

const DIALOGRESOURCE invalidPasswordDialog = {IDD_INVALID_PASSWORD,
                                              kDialogStyle,
                                              8,
                                              16,
                                              174,
                                              79,
                                              kNamePlaceholder,
                                              kFontName,
                                              kFontPoints,
                                              kInvalidPasswordItems,
                                              CountOf(kInvalidPasswordItems)};
