// The screen over all outputs, in pixels.
#include "display/wayland/output_layout.h"

#include <algorithm>
#include <cstdint>

namespace win16::detail {

namespace {

bool described(const OutputGeometry& output) {
    return output.width > 0 && output.height > 0 && output.pixel_width > 0 &&
           output.pixel_height > 0;
}

// One output along one axis: its logical start and length, and its length in pixels.
struct Span {
    int start, length, pixels;
};

// Where each span starts on the screen, in pixels. A span right after others starts where
// the furthest of them ends, plus the logical gap between them; one with none before it at
// its logical distance from the first. So spans that do not overlap in the layout do not
// overlap on the screen, and spans that touch still touch.
std::vector<int> pixel_starts(const std::vector<Span>& spans) {
    std::vector<size_t> order(spans.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return spans[a].start < spans[b].start; });
    const int first = spans.empty() ? 0 : spans[order.front()].start;
    std::vector<int> starts(spans.size(), 0);
    for (size_t i = 0; i < order.size(); ++i) {
        const Span& span = spans[order[i]];
        int64_t at = int64_t{span.start} - first;
        for (size_t j = 0; j < i; ++j) {
            const Span& before = spans[order[j]];
            const int64_t end = int64_t{before.start} + before.length;
            if (end <= span.start)
                at = std::max(at, starts[order[j]] + int64_t{before.pixels} + span.start - end);
        }
        starts[order[i]] = static_cast<int>(at);
    }
    return starts;
}

}  // namespace

OutputLayout lay_out_outputs(const std::vector<OutputGeometry>& outputs) {
    std::vector<Span> columns, rows;
    for (const OutputGeometry& output : outputs)
        if (described(output)) {
            columns.push_back({output.x, output.width, output.pixel_width});
            rows.push_back({output.y, output.height, output.pixel_height});
        }
    const std::vector<int> lefts = pixel_starts(columns);
    const std::vector<int> tops = pixel_starts(rows);
    OutputLayout layout;
    size_t next = 0;
    for (const OutputGeometry& output : outputs) {
        if (!described(output)) {
            layout.parts.push_back({});
            continue;
        }
        const Rect part = {lefts[next], tops[next], lefts[next] + output.pixel_width,
                           tops[next] + output.pixel_height};
        ++next;
        layout.parts.push_back(part);
        layout.width = std::max(layout.width, part.right);
        layout.height = std::max(layout.height, part.bottom);
    }
    return layout;
}

SurfaceScaling surface_scaling(int logical_width, int logical_height, int pixel_width,
                               int pixel_height, int wl_scale, bool have_viewporter) {
    SurfaceScaling scaling;
    if (logical_width <= 0 || logical_height <= 0)
        return scaling;
    const int whole = pixel_width / logical_width;
    if (whole >= 1 && pixel_width == logical_width * whole &&
        pixel_height == logical_height * whole) {
        scaling = {pixel_width, pixel_height, whole, false};
    } else if (have_viewporter) {
        scaling = {pixel_width, pixel_height, 1, true};
    } else {
        const int scale = std::max(wl_scale, 1);
        scaling = {logical_width * scale, logical_height * scale, scale, false};
    }
    return scaling;
}

}  // namespace win16::detail
