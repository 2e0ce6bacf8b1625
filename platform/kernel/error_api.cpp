// GetLastError and GetErrorText. The last error is the C library's errno, which is kept for
// each thread and which the calls that set the last error leave as they finish.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "win16.h"

DWORD GetLastError() {
    return static_cast<DWORD>(errno);
}

int GetErrorText(DWORD error, LPSTR buffer, int size) {
    if (!buffer || size <= 0)
        return 0;
    // strerror would call 0 "Success", which is no reason for a failure.
    const std::string_view text =
        error == 0 ? "Unknown error" : std::strerror(static_cast<int>(error));
    const size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}
