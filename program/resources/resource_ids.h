// Identifiers of the program's resources, and the table that holds them.
#pragma once

#include <win16.h>

// The program's resources, which its definition hands to the host.
extern const RESOURCEMODULE saverResources;

constexpr unsigned IDS_PWPROTECTED_KEY = 1000;
constexpr unsigned IDS_INI_FILE = 1001;
constexpr unsigned IDS_SHARED_SECTION = 1002;
constexpr unsigned IDS_PASSWORD_KEY = 1003;
constexpr unsigned IDS_MISMATCH = 1004;
constexpr unsigned IDS_CHANGE_PASSWORD_CAPTION = 1005;
constexpr unsigned IDS_OLD_PASSWORD_WRONG = 1006;
constexpr unsigned IDS_SAVER_SECTION = 1007;
constexpr unsigned IDS_NO_HELP_MEMORY = 1008;
constexpr unsigned IDS_HELP_FILE = 1009;
constexpr unsigned IDS_OPTIONS_NOT_SAVED = 1010;
constexpr unsigned IDS_PASSWORD_NOT_SAVED = 1011;

// The password dialogs and their controls.
constexpr unsigned IDD_CHANGE_PASSWORD = 2000;
constexpr unsigned IDD_GET_PASSWORD = 2001;
constexpr unsigned IDD_INVALID_PASSWORD = 2002;
constexpr int IDC_OLD_PASSWORD_LABEL = 100;
constexpr int IDC_NEW_PASSWORD_LABEL = 101;
constexpr int IDC_RETYPE_PASSWORD_LABEL = 102;
constexpr int IDC_PASSWORD_LABEL = 103;
constexpr int IDC_OLD_PASSWORD = 104;
constexpr int IDC_NEW_PASSWORD = 105;
constexpr int IDC_RETYPE_PASSWORD = 106;
constexpr int IDC_PASSWORD = 107;
constexpr int IDC_PASSWORD_ICON = 108;
constexpr int IDC_PASSWORD_HELP = 109;

// The configuration dialog, the About box and the program's icon.
constexpr unsigned IDD_CONFIGURE = 2003;
constexpr unsigned IDD_ABOUT = 103;
constexpr unsigned IDI_SAVER_ICON = 102;
constexpr int IDC_PW_PROTECTED = 108;
constexpr int IDC_SET_PASSWORD = 109;
constexpr int IDC_ABOUT = 111;
constexpr int IDC_PASSWORD_OPTIONS = 1005;
constexpr int IDC_RESTART_MINUTES = 1025;
constexpr int IDC_RESET_SCREEN = 1026;
