// A font asked for by face, height and weight, as the GDI tests and the text sample draw with.
#pragma once

#include <win16.h>

#include <cstring>

namespace morvelle::testing {

inline HFONT make_font(const char* face, int height, int weight = FW_NORMAL) {
    LOGFONT request{};
    request.lfHeight = static_cast<int16_t>(height);
    request.lfWeight = static_cast<int16_t>(weight);
    std::strncpy(request.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&request);
}

}  // namespace morvelle::testing
