// The string buffers, and reading and writing the saver's options.
#include "settings/settings.h"

#include "resources/resource_ids.h"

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
const char saverName[] = "Morvelle";

int16_t PWProtected = 0;
int16_t Reset = 1;
int16_t Restart = 1;

HINSTANCE saverInstance = 0;

namespace {
// Room for any 16-bit number written with "%u".
constexpr int kValueTextSize = 40;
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
}

void LoadSaverOptions() {
    PWProtected = static_cast<int16_t>(GetPrivateProfileInt(saverSection, pwProtectedKey, 0, iniFileName));
    Reset = static_cast<int16_t>(GetPrivateProfileInt(saverSection, kResetKey, 1, iniFileName));
    Restart = static_cast<int16_t>(GetPrivateProfileInt(saverSection, kRestartKey, 1, iniFileName));
}

void StoreSaverOption(LPCSTR section, LPCSTR key, WORD value) {
    char text[kValueTextSize];
    wsprintf(text, "%u", value);
    WritePrivateProfileString(section, key, text, iniFileName);
}
