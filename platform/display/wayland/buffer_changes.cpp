// The changes a buffer has not caught up on.
#include "display/wayland/buffer_changes.h"

#include <pixman.h>

#include <algorithm>

#include "display/sdl/pending_changes.h"

namespace win16::detail {

namespace {

// More rectangles than this are joined: a compositor that stops asking for frames (a hidden
// surface, a stalled output) must not make the list grow without end.
constexpr size_t kMostRects = 4096;
// A join leaves at most this many row bands: whole rows copy much faster than the same rows
// cut into hundreds of pieces, and outside what changed a buffer already equals the screen.
constexpr size_t kMostJoinedBands = 64;

}  // namespace

void BufferChanges::add(const Rect& r) {
    if (r.empty())
        return;
    if (m_rects.empty() || r.contains(m_bounds)) {
        // Everything so far lies in it: the whole buffer, a configure's, most of all.
        m_rects.assign(1, r);
        m_bounds = r;
        m_area = r.area();
        m_joined = 0;
        return;
    }
    // Once joined, the list is mostly wide bands, which take in most of what comes.
    for (size_t i = 0; i < m_joined; ++i)
        if (m_rects[i].contains(r))
            return;
    m_rects.push_back(r);
    m_bounds = m_bounds.bounding_box(r);
    m_area += r.area();
    if (m_rects.size() > kMostRects || m_area > m_bounds.area())
        join();
}

void BufferChanges::add(const BufferChanges& other) {
    for (const Rect& r : other.m_rects) add(r);
}

void BufferChanges::clear() {
    m_rects.clear();
    m_bounds = {};
    m_area = 0;
    m_joined = 0;
}

void BufferChanges::join() {
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(m_rects.size());
    for (const Rect& r : m_rects) boxes.push_back({r.left, r.top, r.right, r.bottom});
    pixman_region32_t region;
    pixman_region32_init_rects(&region, boxes.data(), static_cast<int>(boxes.size()));
    int count = 0;
    const pixman_box32_t* joined = pixman_region32_rectangles(&region, &count);
    m_rects.clear();
    for (int i = 0; i < count; ++i)
        m_rects.push_back({joined[i].x1, joined[i].y1, joined[i].x2, joined[i].y2});
    pixman_region32_fini(&region);
    // The region's boxes are disjoint, and so are the bands they merge into.
    m_merger.merge(m_rects, kMostJoinedBands);
    m_area = 0;
    for (const Rect& r : m_rects) m_area += r.area();
    m_joined = m_rects.size();
}

const std::vector<Rect>& BufferChanges::merged_to_copy() {
    m_merged = m_rects;
    merge_rects(m_merged, m_covered);
    return m_merged;
}

const std::vector<Rect>& BufferChanges::merged_to_tell(size_t most) {
    m_merged = m_rects;
    std::sort(m_merged.begin(), m_merged.end(), [](const Rect& a, const Rect& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    m_merger.merge(m_merged, most);
    return m_merged;
}

}  // namespace win16::detail
