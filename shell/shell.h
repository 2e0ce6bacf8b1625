// The saver shell: the entry, the saver window and its default behaviour.
#pragma once

#include <win16.h>

extern HWND saverWindow;
extern UINT helpMessage;

WORD CreateSaverWindow(HINSTANCE instance, HINSTANCE previousInstance, int showCommand,
                       LPSTR commandLine);
LRESULT SaverDefaultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// State of the default behaviour, kept for the whole run.
extern int16_t mouseStartKnown;
extern POINT mouseStart;
extern int16_t closing;
