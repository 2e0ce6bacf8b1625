// GetPrivateProfileInt, GetPrivateProfileString and WritePrivateProfileString over the profile
// files in the user's configuration folder, and GetWindowsDirectory, which names that folder.
// Every call looks at the file afresh, so a change made by another program is seen at once; an
// unchanged file is not read again. A caller of these calls knows nothing of exceptions:
// whatever is thrown below (a failed allocation) ends the call as a file that cannot be read or
// written would.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/profile_file.h"
#include "kernel/profile_store.h"
#include "win16.h"

using win16::detail::config_dir;
using win16::detail::ConfigEnvironment;
using win16::detail::ProfileFile;
using win16::detail::ProfileStore;

namespace {

// One store for the process keeps the parsed files between calls; it starts afresh when the
// environment names another configuration folder.
ProfileStore& user_store() {
    static ProfileStore store{std::filesystem::path()};
    std::filesystem::path folder = config_dir(ConfigEnvironment::from_process());
    if (store.folder() != folder)
        store = ProfileStore(std::move(folder));
    return store;
}

std::shared_ptr<const ProfileFile> load(LPCSTR fileName) {
    if (!fileName)
        return nullptr;
    return user_store().load(fileName);
}

// The caller sees C strings, so a zero byte in the file ends the text there.
std::string_view up_to_zero(std::string_view text) {
    return text.substr(0, text.find('\0'));
}

// Copies at most size - 1 characters and a zero; size is at least 1.
int copy_text(std::string_view text, LPSTR buffer, int size) {
    const size_t count = std::min(text.size(), static_cast<size_t>(size - 1));
    std::memcpy(buffer, text.data(), count);
    buffer[count] = '\0';
    return static_cast<int>(count);
}

// Names, each followed by a zero, and one more zero at the end. A list that does not fit is
// cut at size - 2 characters and ends in two zeros, and the result is then size - 2.
int copy_list(const std::vector<std::string_view>& names, LPSTR buffer, int size) {
    std::string list;
    for (std::string_view name : names) {
        list += up_to_zero(name);
        list += '\0';
    }
    const size_t room = static_cast<size_t>(size);
    if (list.size() + 1 <= room) {
        std::memcpy(buffer, list.data(), list.size());
        buffer[list.size()] = '\0';
        // An empty list still ends in two zeros where there is room for them.
        if (list.empty() && room >= 2)
            buffer[1] = '\0';
        return static_cast<int>(list.size());
    }
    if (room < 2) {
        buffer[0] = '\0';
        return 0;
    }
    std::memcpy(buffer, list.data(), room - 2);
    buffer[room - 2] = '\0';
    buffer[room - 1] = '\0';
    return size - 2;
}

// Blanks, a sign, then the leading decimal digits; 0 when there are none. The value is kept
// modulo 65536 as the digits come, so no length of digits can overflow.
UINT parse_uint16(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    uint32_t value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = (value * 10 + static_cast<uint32_t>(text[i] - '0')) & 0xFFFF;
    }
    return static_cast<UINT>(negative ? (0x10000 - value) & 0xFFFF : value);
}

UINT read_int(LPCSTR section, LPCSTR key, UINT fallback, LPCSTR fileName) {
    if (!section || !key)
        return fallback;
    const std::shared_ptr<const ProfileFile> file = load(fileName);
    if (!file)
        return fallback;
    const std::optional<std::string_view> value = file->value(section, key);
    if (!value || up_to_zero(*value).empty())
        return fallback;
    return parse_uint16(up_to_zero(*value));
}

// The default, or an empty list when no key is named: what a missing file gives.
int copy_default(LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size) {
    if (!key)
        return copy_list({}, buffer, size);
    // Windows drops the default's trailing blanks before it copies it.
    std::string_view fallback = defaultValue ? defaultValue : "";
    fallback = fallback.substr(0, fallback.find_last_not_of(' ') + 1);
    return copy_text(fallback, buffer, size);
}

int read_string(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                LPCSTR fileName) {
    const std::shared_ptr<const ProfileFile> file = section ? load(fileName) : nullptr;
    if (!key) {
        std::optional<std::vector<std::string_view>> names;
        if (file)
            names = file->keys(section);
        return copy_list(names ? *names : std::vector<std::string_view>{}, buffer, size);
    }
    std::optional<std::string_view> value;
    if (file)
        value = file->value(section, key);
    if (value)
        return copy_text(up_to_zero(*value), buffer, size);
    return copy_default(key, defaultValue, buffer, size);
}

// Leaves in errno why a write failed, and 0 when it worked.
bool write_string(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    bool refused = false;
    const bool written =
        user_store().update(fileName, [&](const std::string* text) -> std::optional<std::string> {
            ProfileFile file(text ? *text : std::string());
            if (!key) {
                file.remove_section(section);
            } else if (!value) {
                file.remove_key(section, key);
            } else if (!file.set(section, key, value)) {
                refused = true;
                return std::nullopt;
            }
            return file.text();
        });
    if (refused)
        errno = EINVAL;  // a name or value that the file cannot hold
    else if (written)
        errno = 0;
    return written;
}

}  // namespace

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
    const UINT fallback = static_cast<UINT>(defaultValue);
    try {
        return read_int(section, key, fallback, fileName);
    } catch (...) {
        return fallback;
    }
}

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, int size,
                            LPCSTR fileName) {
    if (!buffer || size <= 0)
        return 0;
    try {
        return read_string(section, key, defaultValue, buffer, size, fileName);
    } catch (...) {
        return copy_default(key, defaultValue, buffer, size);
    }
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
    // The last error is errno; the store leaves in it why a write failed.
    if (!section || !fileName) {
        errno = EINVAL;
        return FALSE;
    }
    try {
        return write_string(section, key, value, fileName) ? TRUE : FALSE;
    } catch (...) {
        errno = ENOMEM;
        return FALSE;
    }
}

UINT GetWindowsDirectory(LPSTR buffer, UINT size) {
    const std::string folder = config_dir(ConfigEnvironment::from_process()).string();
    if (folder.empty())
        return 0;
    // The folder as it was named, without the '/' that may end it; "/" stays as it is.
    const size_t length = std::max<size_t>(folder.find_last_not_of('/') + 1, 1);
    if (!buffer || length + 1 > size)
        return static_cast<UINT>(length + 1);
    std::memcpy(buffer, folder.data(), length);
    buffer[length] = '\0';
    return static_cast<UINT>(length);
}
