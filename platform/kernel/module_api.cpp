// The KERNEL calls that reach the program's instance: string resources, procedure instances
// and the procedures of loaded modules.
#include <win16.h>

#include <cstring>

#include "platform.h"

using win16::detail::Platform;

int LoadString(HINSTANCE instance, UINT id, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    const RESOURCEMODULE* resources = Platform::current().modules().resources_of(instance);
    // Emptied before the lookup, so an unknown instance or id leaves the caller an empty string
    // rather than stale text.
    buffer[0] = '\0';
    if (!resources)
        return 0;
    for (size_t i = 0; i < resources->stringCount; ++i) {
        const STRINGRESOURCE& entry = resources->strings[i];
        if (entry.id != id)
            continue;
        // Leaves one byte for the zero, which the result does not count: "Hello" into a size of 4
        // gives "Hel" and returns 3.
        size_t length = std::min(std::strlen(entry.text), static_cast<size_t>(size - 1));
        std::memcpy(buffer, entry.text, length);
        buffer[length] = '\0';
        return static_cast<int>(length);
    }
    return 0;
}

// The result is proc itself; only the count of live instances changes, and a null proc or unknown
// instance leaves that alone.
FARPROC MakeProcInstance(FARPROC proc, HINSTANCE instance) {
    Platform& p = Platform::current();
    if (!proc || !p.modules().resources_of(instance))
        return nullptr;
    p.modules().proc_instance_made();
    return proc;
}

void FreeProcInstance(FARPROC proc) {
    Platform& p = Platform::current();
    if (proc)
        p.modules().proc_instance_freed();
}

// The name must match the export's letter case exactly.
FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
    if (!name)
        return nullptr;
    return Platform::current().modules().find_export(module, name);
}
