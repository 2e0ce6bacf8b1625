// The screen over all outputs.
#include "display/wayland/output_layout.h"

#include <algorithm>
#include <climits>

namespace win16::detail {

OutputLayout lay_out_outputs(const std::vector<OutputGeometry>& outputs) {
    OutputLayout layout;
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (const OutputGeometry& output : outputs) {
        if (output.width <= 0 || output.height <= 0)
            continue;
        layout.scale = std::max(layout.scale, output.scale);
        left = std::min(left, output.x);
        top = std::min(top, output.y);
        right = std::max(right, output.x + output.width);
        bottom = std::max(bottom, output.y + output.height);
    }
    for (const OutputGeometry& output : outputs) {
        if (output.width <= 0 || output.height <= 0) {
            layout.parts.push_back({});
            layout.buffers.push_back({});
            continue;
        }
        const int s = layout.scale;
        layout.parts.push_back({(output.x - left) * s, (output.y - top) * s,
                                (output.x + output.width - left) * s,
                                (output.y + output.height - top) * s});
        const int own = std::max(output.scale, 1);
        layout.buffers.push_back({0, 0, output.width * own, output.height * own});
    }
    if (left != INT_MAX) {
        layout.width = (right - left) * layout.scale;
        layout.height = (bottom - top) * layout.scale;
    }
    return layout;
}

}  // namespace win16::detail
