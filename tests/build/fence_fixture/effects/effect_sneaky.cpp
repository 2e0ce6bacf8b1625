// A program file that reaches past the API: the fence must stop the build.
#include <win16.h>

#include <cstdint>

#include "effects/effects.h"
#include "../../platform/gdi/surface.h"
#include <SDL.h>
#include <unistd.h>
