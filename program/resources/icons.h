// The program's icons, as RESOURCEMODULE::icons lists them.
#pragma once

#include <win16.h>

#include <cstddef>

inline constexpr size_t kSaverIconCount = 1;
extern const ICONRESOURCE saverIcons[kSaverIconCount];
