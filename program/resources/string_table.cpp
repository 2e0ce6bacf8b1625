// The program's resources: the string table (file, section and key names, and the longer
// message texts), the table of its dialog templates and its icons.
#include <win16.h>

#include "resources/dialogs.h"
#include "resources/icons.h"
#include "resources/resource_ids.h"

namespace {
const STRINGRESOURCE kStrings[] = {
    {IDS_PWPROTECTED_KEY, "PWProtected"},
    {IDS_INI_FILE, "control.ini"},
    {IDS_SHARED_SECTION, "ScreenSaver"},
    {IDS_PASSWORD_KEY, "Password"},
    {IDS_MISMATCH,
     "The values for New Password and Retype New Password do not match.\n\nTry again."},
    {IDS_CHANGE_PASSWORD_CAPTION, "Change Password"},
    {IDS_OLD_PASSWORD_WRONG,
     "The value for Old Password is not correct.\n\nCheck your screen-saver password, and then "
     "try again."},
    {IDS_SAVER_SECTION, "ScreenSaver.Morvelle"},
    {IDS_NO_HELP_MEMORY,
     "Not enough memory to start Help.\n\nQuit one or more applications to increase available "
     "memory, and then try again."},
    {IDS_HELP_FILE, "control.hlp"},
    // Shown when a write fails: the file and then the system's reason fill the two %s.
    {IDS_OPTIONS_NOT_SAVED,
     "The settings could not be saved in %s:\n%s.\n\nCorrect the problem, and then try again."},
    {IDS_PASSWORD_NOT_SAVED,
     "The password could not be saved in %s:\n%s.\n\nThe password has not been changed. Correct "
     "the problem, and then try again."},
};
}  // namespace

// The dialog templates, each defined in the file of its subject (resources/dialogs.h).
const DIALOGRESOURCE* const kDialogs[] = {
    &changePasswordDialog,
    &getPasswordDialog,
    &invalidPasswordDialog,
    &configureDialog,
    &aboutDialog,
    nullptr,  // the table's end, and room for a table with no dialogs
};

const RESOURCEMODULE saverResources = {kStrings,   sizeof kStrings / sizeof kStrings[0],
                                       kDialogs,   sizeof kDialogs / sizeof kDialogs[0] - 1,
                                       saverIcons, kSaverIconCount};
