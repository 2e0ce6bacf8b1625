// The string buffers, and reading and writing the saver's options.
#include "resources/resource_ids.h"
#include "settings/settings.h"

char pwProtectedKey[kPwProtectedKeySize];
char iniFileName[kIniFileNameSize];
char sharedSection[kSharedSectionSize];
char passwordKey[kPasswordKeySize];
char mismatchText[kMessageTextSize];
char changePasswordCaption[kChangePasswordCaptionSize];
char oldPasswordWrongText[kMessageTextSize];
char saverSection[kSaverSectionSize];
char noHelpMemoryText[kMessageTextSize];
char helpFileName[kHelpFileNameSize];
char optionsNotSavedText[kMessageTextSize];
char passwordNotSavedText[kMessageTextSize];
const char saverName[] = "Morvelle";

int16_t PWProtected = 0;
int16_t Reset = 1;
int16_t Restart = 1;

HINSTANCE saverInstance = 0;

namespace {
// Room for any 16-bit number written with "%u".
constexpr int kValueTextSize = 40;
// Room for a folder's path, as a Windows path had; a longer one is not shown.
constexpr int kFolderSize = 260;
constexpr int kFilePlaceSize = kFolderSize + kIniFileNameSize + 1;
constexpr int kReasonSize = 128;
// As much as wsprintf writes.
constexpr int kReportSize = 1024;
}  // namespace

void LoadSaverStrings() {
    LoadString(saverInstance, IDS_PWPROTECTED_KEY, pwProtectedKey, kPwProtectedKeySize);
    LoadString(saverInstance, IDS_INI_FILE, iniFileName, kIniFileNameSize);
    LoadString(saverInstance, IDS_SHARED_SECTION, sharedSection, kSharedSectionSize);
    LoadString(saverInstance, IDS_PASSWORD_KEY, passwordKey, kPasswordKeySize);
    LoadString(saverInstance, IDS_MISMATCH, mismatchText, kMessageTextSize);
    LoadString(saverInstance, IDS_CHANGE_PASSWORD_CAPTION, changePasswordCaption,
               kChangePasswordCaptionSize);
    LoadString(saverInstance, IDS_OLD_PASSWORD_WRONG, oldPasswordWrongText, kMessageTextSize);
    LoadString(saverInstance, IDS_HELP_FILE, helpFileName, kHelpFileNameSize);
    LoadString(saverInstance, IDS_NO_HELP_MEMORY, noHelpMemoryText, kMessageTextSize);
    LoadString(saverInstance, IDS_OPTIONS_NOT_SAVED, optionsNotSavedText, kMessageTextSize);
    LoadString(saverInstance, IDS_PASSWORD_NOT_SAVED, passwordNotSavedText, kMessageTextSize);
}

void LoadSaverOptions() {
    PWProtected =
        static_cast<int16_t>(GetPrivateProfileInt(saverSection, pwProtectedKey, 0, iniFileName));
    Reset = static_cast<int16_t>(GetPrivateProfileInt(saverSection, kResetKey, 1, iniFileName));
    Restart = static_cast<int16_t>(GetPrivateProfileInt(saverSection, kRestartKey, 1, iniFileName));
}

BOOL StoreSaverOption(LPCSTR section, LPCSTR key, WORD value) {
    char text[kValueTextSize];
    wsprintf(text, "%u", value);
    return WritePrivateProfileString(section, key, text, iniFileName);
}

void ReportSaveFailure(HWND owner, LPCSTR format, LPCSTR caption) {
    char reason[kReasonSize];
    GetErrorText(GetLastError(), reason, kReasonSize);
    // The whole path, so that the user can find the file; the bare name when it is too long.
    char folder[kFolderSize];
    char place[kFilePlaceSize];
    const UINT folderLength = GetWindowsDirectory(folder, kFolderSize);
    if (folderLength == 0 || folderLength >= kFolderSize)
        wsprintf(place, "%s", iniFileName);
    else if (folder[folderLength - 1] == '/')
        wsprintf(place, "%s%s", folder, iniFileName);
    else
        wsprintf(place, "%s/%s", folder, iniFileName);
    char report[kReportSize];
    wsprintf(report, format, place, reason);
    MessageBox(owner, report, caption, MB_OK | MB_ICONEXCLAMATION);
}
