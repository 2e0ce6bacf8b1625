// The table of displays and the choice among them.
#include "host/display_table.h"

#include <stdexcept>

#include "host/display_starts.h"

namespace win16::detail {

namespace {

// In the order they are tried: a window the saver was given, the compositor itself in a
// Wayland session (it answers only where WAYLAND_DISPLAY is set), the real screen through SDL;
// headless only when named.
const DisplayBackend kDisplayBackends[] = {
    {"x11window", x11window_can_start, start_x11window},
    {"wayland", wayland_can_start, start_wayland},
    {"sdl", sdl_can_start, start_sdl},
    {"headless", headless_can_start, start_headless},
};

}  // namespace

std::span<const DisplayBackend> display_backends() {
    return kDisplayBackends;
}

const DisplayBackend* find_display(std::span<const DisplayBackend> table, const std::string& name) {
    for (const DisplayBackend& backend : table)
        if (name == backend.name)
            return &backend;
    return nullptr;
}

std::string display_names(std::span<const DisplayBackend> table) {
    std::string names;
    for (size_t i = 0; i < table.size(); ++i) {
        if (i)
            names += i + 1 == table.size() ? " or " : ", ";
        names += table[i].name;
    }
    return names;
}

const DisplayBackend& choose_display(std::span<const DisplayBackend> table,
                                     const DisplayBackend* named, const DisplayStart& start) {
    std::string why_not;
    if (named) {
        if (named->can_start(start, true, why_not))
            return *named;
        throw std::runtime_error(why_not.empty() ? std::string(named->name) + " cannot start here"
                                                 : why_not);
    }
    std::string reasons;
    for (const DisplayBackend& backend : table) {
        why_not.clear();
        if (backend.can_start(start, false, why_not))
            return backend;
        if (!why_not.empty())
            reasons += (reasons.empty() ? "" : "; ") + why_not;
    }
    throw std::runtime_error(reasons.empty() ? "no display can start here" : reasons);
}

}  // namespace win16::detail
