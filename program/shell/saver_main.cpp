// The program's entry and its definition for the host. The entry keeps the instance, registers
// with the pen extension and the help message, chooses the run mode from the command line and
// runs it.
#include "effects/effects.h"
#include "resources/resource_ids.h"
#include "settings/settings.h"
#include "shell/configuration_window.h"
#include "shell/shell.h"

HWND saverWindow = 0;
UINT helpMessage = 0;

namespace {

constexpr char kSaverClassName[] = "WindowsScreenSaverClass";
constexpr char kPenRegistrationEntry[] = "RegisterPenApp";
constexpr WORD kPenDefaultFlags = 1;  // the pen extension's default registration

using RegisterPenAppProc = void (*)(WORD flags, BOOL registering);

enum class RunMode { Saver, ConfigurationOwned, ConfigurationUnowned };

// The command lines that run the saver; the host covers the screen for these alone.
const LPCSTR kSaverSwitches[] = {"/s", "-s", "s"};

RunMode ChooseRunMode(LPCSTR commandLine) {
    static const char* const kConfigureSwitches[] = {"/c", "-c", "c"};
    for (const char* text : kSaverSwitches)
        if (lstrcmpi(commandLine, text) == 0)
            return RunMode::Saver;
    for (const char* text : kConfigureSwitches)
        if (lstrcmpi(commandLine, text) == 0)
            return RunMode::ConfigurationOwned;
    return RunMode::ConfigurationUnowned;
}

WORD RunSaver(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
    if (!CreateSaverWindow(instance, previousInstance, showCommand, commandLine))
        return 0;
    MSG msg;
    while (GetMessage(&msg, 0, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    return msg.wParam;
}

}  // namespace

// What the host needs to know of the saver.
const PROGRAMDEFINITION programDefinition = {
    SaverMain,
    &saverResources,
    kSaverSwitches,
    sizeof kSaverSwitches / sizeof kSaverSwitches[0],
    kConfigurationWindowWidth,
    kConfigurationWindowHeight,
    kDrawTimerId,
    kMinuteTimerId,
};

WORD SaverMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand) {
    saverInstance = instance;

    auto penModule = static_cast<HMODULE>(GetSystemMetrics(SM_PENWINDOWS));
    auto registerPenApp =
        reinterpret_cast<RegisterPenAppProc>(GetProcAddress(penModule, kPenRegistrationEntry));
    if (registerPenApp)
        registerPenApp(kPenDefaultFlags, TRUE);

    LoadString(instance, IDS_SAVER_SECTION, saverSection, kSaverSectionSize);
    helpMessage = RegisterWindowMessage(saverSection);
    // F1 in the dialogs of either mode reaches them as the help message.
    if (helpMessage) {
        hookInstance =
            MakeProcInstance(reinterpret_cast<FARPROC>(HELPMESSAGEFILTERHOOKFUNCTION), instance);
        hookPrevious = SetWindowsHook(WH_MSGFILTER, hookInstance);
    }

    WORD exitCode = 0;
    switch (ChooseRunMode(commandLine)) {
        case RunMode::Saver:
            exitCode = RunSaver(instance, previousInstance, commandLine, showCommand);
            break;
        case RunMode::ConfigurationOwned:
            exitCode = RunConfiguration(instance, TRUE);
            break;
        case RunMode::ConfigurationUnowned:
            exitCode = RunConfiguration(instance, FALSE);
            break;
    }

    if (registerPenApp)
        registerPenApp(kPenDefaultFlags, FALSE);
    if (helpMessage) {
        UnhookWindowsHook(WH_MSGFILTER, hookInstance);
        FreeProcInstance(hookInstance);
    }
    return exitCode;
}

WORD CreateSaverWindow(HINSTANCE instance, HINSTANCE previousInstance, int /*showCommand*/,
                       LPSTR /*commandLine*/) {
    if (previousInstance)
        return 0;

    WNDCLASS windowClass{};
    windowClass.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS | CS_SAVEBITS;
    windowClass.lpfnWndProc = SCREENSAVERPROC;
    windowClass.cbClsExtra = 0;
    windowClass.cbWndExtra = 0;
    windowClass.hInstance = instance;
    windowClass.hIcon = 0;
    windowClass.hCursor = 0;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.lpszMenuName = nullptr;
    windowClass.lpszClassName = kSaverClassName;
    if (!RegisterClass(&windowClass))
        return 0;

    saverWindow = CreateWindowEx(WS_EX_TOPMOST, kSaverClassName, "", WS_POPUP | WS_VISIBLE, 0, 0,
                                 GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), 0, 0,
                                 instance, nullptr);
    // The window's creation read the options. A protected saver asks the system to keep the
    // session locked while it runs, so that a saver that dies leaves no desktop open.
    if (saverWindow && PWProtected)
        SystemParametersInfo(SPI_SCREENSAVERRUNNING, TRUE, nullptr, 0);
    return saverWindow ? 1 : 0;
}
