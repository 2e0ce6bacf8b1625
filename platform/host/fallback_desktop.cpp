// The desktop picture where the screen itself cannot be read.
#include <cstdio>
#include <exception>

#include "desktop/builtin/builtin_desktop.h"
#include "desktop/image/desktop_image.h"
#include "host/display_starts.h"

namespace win16::detail {

Surface fallback_desktop(const DisplayStart& start, int width, int height) {
    if (!start.desktop_picture.empty()) {
        try {
            return load_desktop_picture(start.desktop_picture, width, height);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "morvelle: cannot read MORVELLE_DESKTOP: %s\n", error.what());
        }
    }
    return draw_builtin_desktop(width, height);
}

}  // namespace win16::detail
