// The calls that carry addresses through lParam as far pointers.
#include <win16.h>

#include "platform.h"

using win16::detail::Platform;

void* LParamToPointer(LPARAM lParam) {
    return Platform::current().far_pointers().to_pointer(lParam);
}

LPARAM PointerToLParam(const void* pointer) {
    return Platform::current().far_pointers().to_lparam(pointer);
}
