// The saver shell: the entry, the saver window and its default behaviour, and the F1 hook.
#pragma once

#include <win16.h>

// The program's entry, which its definition hands to the host.
WORD SaverMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine, int showCommand);

extern HWND saverWindow;
extern UINT helpMessage;

WORD CreateSaverWindow(HINSTANCE instance, HINSTANCE previousInstance, int showCommand,
                       LPSTR commandLine);
LRESULT SaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// State of the default behaviour, kept for the whole run.
extern int16_t mouseStartKnown;
extern POINT mouseStart;
extern int16_t closing;

// The F1 hook: takes an F1 key press out of any of the program's dialogs and posts helpMessage
// to the dialog in its place. Installed and removed by SaverMain.
LRESULT HELPMESSAGEFILTERHOOKFUNCTION(int code, WPARAM wParam, LPARAM lParam);
extern FARPROC hookInstance;
extern FARPROC hookPrevious;
