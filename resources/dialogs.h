// The program's dialog templates, defined as data beside the other resources.
#pragma once

#include <win16.h>
