// A stand-in for configuration mode that records its calls and reports that the dialog ran.
#include "program/shell/recording_configuration.h"

#include "settings/settings.h"
#include "shell/shell.h"

std::vector<ConfigurationCall> configurationCalls;

WORD RunConfiguration(HINSTANCE instance, BOOL ownedByActiveWindow) {
    configurationCalls.push_back({instance, ownedByActiveWindow});
    saverWindow = 0;
    return 1;
}
