// Configuration mode as these tests see it: a stand-in that records how it was called.
#pragma once

#include <vector>

struct ConfigurationCall {
    unsigned instance;
    int ownedByActiveWindow;
};
extern std::vector<ConfigurationCall> configurationCalls;
