// The saver's options in control.ini and the string buffers the rest of the program uses.
#pragma once

#include <win16.h>

// Sizes of the string buffers, the terminating zero included.
constexpr int kPwProtectedKeySize = 22;
constexpr int kIniFileNameSize = 13;
constexpr int kSharedSectionSize = 22;
constexpr int kPasswordKeySize = 16;
constexpr int kMessageTextSize = 255;
constexpr int kChangePasswordCaptionSize = 30;
constexpr int kSaverSectionSize = 40;
constexpr int kHelpFileNameSize = 13;

extern char pwProtectedKey[kPwProtectedKeySize];
extern char iniFileName[kIniFileNameSize];
extern char sharedSection[kSharedSectionSize];
extern char passwordKey[kPasswordKeySize];
extern char mismatchText[kMessageTextSize];
extern char changePasswordCaption[kChangePasswordCaptionSize];
extern char oldPasswordWrongText[kMessageTextSize];
extern char saverSection[kSaverSectionSize];
extern char noHelpMemoryText[kMessageTextSize];
extern char helpFileName[kHelpFileNameSize];
extern char optionsNotSavedText[kMessageTextSize];
extern char passwordNotSavedText[kMessageTextSize];
extern const char saverName[];

// The saver options, as 16-bit numbers; Restart is compared as a signed one.
extern int16_t PWProtected;
extern int16_t Reset;
extern int16_t Restart;

// The instance handle that SaverMain keeps; resources and procedure instances use it.
extern HINSTANCE saverInstance;

void LoadSaverStrings();
void LoadSaverOptions();
// TRUE when the option was written.
BOOL StoreSaverOption(LPCSTR section, LPCSTR key, WORD value);
// Tells the user in a message box that a write to control.ini failed: `format` is a text of
// the string table with the file's place and the reason to fill in. Called straight after the
// failed write, whose reason is the last error only until the next call.
void ReportSaveFailure(HWND owner, LPCSTR format, LPCSTR caption);

// The keys of the two options whose names are the program's own, not the string table's.
inline constexpr char kResetKey[] = "Reset";
inline constexpr char kRestartKey[] = "Restart";

// Runs configuration mode; 1 when the dialog ran (or was declined), 0 when it could not start.
WORD RunConfiguration(HINSTANCE instance, BOOL ownedByActiveWindow);
// The hook in which a saver registers the control classes its dialog uses; this one uses
// none, and answers 1 so that the dialog is shown.
WORD RegisterConfigControls(HINSTANCE instance);

// The configuration dialog (dialog 2003) and the About box (dialog 103).
BOOL SCREENSAVERCONFIGUREDIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
BOOL AboutBoxProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
// The configuration dialog's Set Password and OK buttons, taken when it starts.
extern HWND setPasswordButton;
extern HWND okButton;
