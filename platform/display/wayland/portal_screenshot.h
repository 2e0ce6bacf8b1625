// The desktop picture from the xdg-desktop-portal Screenshot call, for compositors that offer
// no screencopy (GNOME, KDE Plasma): asked not to involve the user, over the session bus,
// within a short time.
#pragma once

#include <optional>
#include <string>

#include "gdi/surface.h"

namespace win16::detail {

struct PortalScreenshot {
    std::optional<Surface> picture;  // width x height, scaled to it when the portal's is not
    std::string why_not;             // when there is no picture: why, for the one stderr line
};

// Asks the portal for a picture of the whole desktop without a dialog, and reads the PNG it
// names. Waits at most `timeout_ms` in all. The portal's file was made for this call alone,
// and is removed once read.
PortalScreenshot portal_screenshot(int width, int height, int timeout_ms);

// The local path a file:// URI names, its %XX escapes decoded; empty for any other URI, and
// for one whose escapes are broken or hide a NUL.
std::string path_of_file_uri(const std::string& uri);

}  // namespace win16::detail
