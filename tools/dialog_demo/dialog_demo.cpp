// morvelle-dialog-demo: a small program of its own on the platform, showing a dialog with every
// kind of control the saver's dialogs use, and a message box. The end-to-end tests drive it
// with real input, and the screenshots of the README come from it.
//
// Command line: "dialog" (the default) runs the dialog and exits with the button that ended
// it (1 OK, 2 Cancel), writing what was entered to [Demo] of demo.ini; "message" shows the
// message box and exits with its result.
#include <win16.h>

#include <cstdint>

namespace {

constexpr UINT kDemoDialog = 100;
constexpr int16_t kNameEdit = 101, kSecretEdit = 102, kCheck = 103, kAbout = 104;
constexpr char kResultsFile[] = "demo.ini";
constexpr char kResultsSection[] = "Demo";

const DIALOGITEM kItems[] = {
    {"static", "", 110, 6, 6, 18, 20, WS_VISIBLE | SS_ICON},
    {"static", "Type a name and a password, then choose OK.", -1, 30, 6, 140, 18,
     WS_VISIBLE | SS_LEFT | WS_GROUP},
    {"static", "&Name:", -1, 30, 30, 40, 10, WS_VISIBLE | SS_LEFT | WS_GROUP},
    {"edit", "", kNameEdit, 76, 28, 94, 12, WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL},
    {"static", "&Password:", -1, 30, 46, 40, 10, WS_VISIBLE | SS_LEFT | WS_GROUP},
    {"edit", "", kSecretEdit, 76, 44, 94, 12,
     WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_PASSWORD | ES_AUTOHSCROLL},
    {"button", "Options", -1, 6, 62, 164, 26, WS_VISIBLE | BS_GROUPBOX},
    {"button", "&Remember me", kCheck, 14, 72, 80, 12,
     WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | WS_GROUP},
    {"static", "centred text", -1, 96, 74, 70, 10, WS_VISIBLE | SS_CENTER},
    {"button", "OK", IDOK, 16, 96, 40, 14, WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON | WS_GROUP},
    {"button", "Cancel", IDCANCEL, 68, 96, 40, 14, WS_VISIBLE | WS_TABSTOP},
    {"button", "&About", kAbout, 120, 96, 40, 14, WS_VISIBLE | WS_TABSTOP | WS_DISABLED},
};

const DIALOGRESOURCE kDemo = {kDemoDialog,
                              WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                              40,
                              30,
                              176,
                              116,
                              "Dialog Demo",
                              "MS Sans Serif",
                              8,
                              kItems,
                              sizeof kItems / sizeof kItems[0]};
const DIALOGRESOURCE* const kDialogs[] = {&kDemo};

BOOL DEMODIALOG(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            SendDlgItemMessage(dialog, 110, STM_SETICON, LoadIcon(0, IDI_EXCLAMATION), 0);
            SendDlgItemMessage(dialog, kSecretEdit, EM_LIMITTEXT, 20, 0);
            return TRUE;
        case WM_COMMAND:
            if (wParam == IDOK) {
                char text[64];
                GetDlgItemText(dialog, kNameEdit, text, sizeof text);
                WritePrivateProfileString(kResultsSection, "Name", text, kResultsFile);
                GetDlgItemText(dialog, kSecretEdit, text, sizeof text);
                WritePrivateProfileString(kResultsSection, "Secret", text, kResultsFile);
                WritePrivateProfileString(kResultsSection, "Remember",
                                          IsDlgButtonChecked(dialog, kCheck) ? "1" : "0",
                                          kResultsFile);
                EndDialog(dialog, IDOK);
                return TRUE;
            }
            if (wParam == IDCANCEL) {
                EndDialog(dialog, IDCANCEL);
                return TRUE;
            }
            return FALSE;
    }
    return FALSE;
}

const RESOURCEMODULE kResources = {nullptr, 0, kDialogs, 1};

WORD DemoMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    if (lstrcmpi(commandLine, "message") == 0)
        return static_cast<WORD>(MessageBox(0, "The demo has nothing to report.\n\nAll is well.",
                                            "Dialog Demo", MB_OK | MB_ICONHAND));
    FARPROC procedure = MakeProcInstance(reinterpret_cast<FARPROC>(DEMODIALOG), instance);
    int result = DialogBox(instance, MAKEINTRESOURCE(kDemoDialog), 0, procedure);
    FreeProcInstance(procedure);
    return static_cast<WORD>(result < 0 ? 255 : result);
}

// The size of the window the demo runs in, unless MORVELLE_WINDOW asks for another: the one
// the saver's settings have, which holds the demo's dialog and its message box.
constexpr int kWindowWidth = 488;
constexpr int kWindowHeight = 256;

}  // namespace

// No command line makes the demo a screen saver: it always runs in a window of its own, and
// it keeps no timers.
const PROGRAMDEFINITION programDefinition = {
    DemoMain, &kResources, nullptr, 0, kWindowWidth, kWindowHeight, 0, 0,
};
