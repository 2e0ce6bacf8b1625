// Pending changes of the screen.
#include "display/sdl/pending_changes.h"

#include <algorithm>

namespace win16::detail {

namespace {

// The boxes of `region` that lie in rows [top, bottom), in pixman's order: by rows, then
// from the left.
std::vector<pixman_box32_t> boxes_in_rows(pixman_region32_t* region, int width, int top,
                                          int bottom) {
    pixman_region32_t band;
    pixman_region32_init(&band);
    pixman_region32_intersect_rect(&band, region, 0, top, static_cast<unsigned>(width),
                                   static_cast<unsigned>(std::max(bottom - top, 0)));
    int count = 0;
    pixman_box32_t* boxes = pixman_region32_rectangles(&band, &count);
    std::vector<pixman_box32_t> result(boxes, boxes + count);
    pixman_region32_fini(&band);
    return result;
}

}  // namespace

uint64_t area_of(const std::vector<Rect>& rects) {
    uint64_t total = 0;
    for (const Rect& r : rects)
        if (!r.empty())
            total += static_cast<uint64_t>(r.width()) * r.height();
    return total;
}

PendingChanges::PendingChanges(int width, int height) : m_width(width), m_height(height) {
    pixman_region32_init(&m_region);
}

PendingChanges::~PendingChanges() {
    pixman_region32_fini(&m_region);
}

uint64_t PendingChanges::add(const std::vector<Rect>& rects) {
    std::vector<pixman_box32_t> boxes;
    boxes.reserve(rects.size());
    Rect screen{0, 0, m_width, m_height};
    for (const Rect& r : rects) {
        Rect clipped = r.intersect(screen);
        if (!clipped.empty())
            boxes.push_back({clipped.left, clipped.top, clipped.right, clipped.bottom});
    }
    if (boxes.empty())
        return 0;
    pixman_region32_t added;
    pixman_region32_init_rects(&added, boxes.data(), static_cast<int>(boxes.size()));
    int count = 0;
    pixman_box32_t* union_boxes = pixman_region32_rectangles(&added, &count);
    uint64_t covered = 0;
    for (int i = 0; i < count; ++i)
        covered += static_cast<uint64_t>(union_boxes[i].x2 - union_boxes[i].x1) *
                   (union_boxes[i].y2 - union_boxes[i].y1);
    pixman_region32_union(&m_region, &m_region, &added);
    pixman_region32_fini(&added);
    return covered;
}

void PendingChanges::add_everything() {
    pixman_region32_union_rect(&m_region, &m_region, 0, 0, static_cast<unsigned>(m_width),
                               static_cast<unsigned>(m_height));
}

bool PendingChanges::empty() const {
    return !pixman_region32_not_empty(&m_region);
}

uint64_t PendingChanges::area() const {
    int count = 0;
    const pixman_box32_t* boxes =
        pixman_region32_rectangles(const_cast<pixman_region32_t*>(&m_region), &count);
    uint64_t total = 0;
    for (int i = 0; i < count; ++i)
        total += static_cast<uint64_t>(boxes[i].x2 - boxes[i].x1) * (boxes[i].y2 - boxes[i].y1);
    return total;
}

std::vector<Rect> PendingChanges::take(uint64_t budget) {
    std::vector<Rect> taken;
    if (empty())
        return taken;
    if (budget >= area()) {
        int count = 0;
        pixman_box32_t* boxes = pixman_region32_rectangles(&m_region, &count);
        for (int i = 0; i < count; ++i)
            taken.push_back({boxes[i].x1, boxes[i].y1, boxes[i].x2, boxes[i].y2});
        pixman_region32_clear(&m_region);
        m_next_row = 0;
        return taken;
    }
    uint64_t left = budget;
    int stopped_at = m_next_row;
    // From the row where the last take stopped to the bottom, then from the top.
    const int passes[2][2] = {{m_next_row, m_height}, {0, m_next_row}};
    bool full = false;
    for (const auto& pass : passes) {
        std::vector<pixman_box32_t> boxes = boxes_in_rows(&m_region, m_width, pass[0], pass[1]);
        for (size_t i = 0; i < boxes.size() && !full;) {
            // One band: the boxes that share their rows.
            size_t end = i;
            uint64_t band_width = 0;
            while (end < boxes.size() && boxes[end].y1 == boxes[i].y1) {
                band_width += static_cast<uint64_t>(boxes[end].x2 - boxes[end].x1);
                ++end;
            }
            int top = boxes[i].y1, bottom = boxes[i].y2;
            uint64_t band_area = band_width * static_cast<uint64_t>(bottom - top);
            if (band_area > left) {
                uint64_t rows = left / band_width;
                if (rows == 0 && !taken.empty()) {
                    full = true;
                    break;
                }
                bottom = top + static_cast<int>(std::max<uint64_t>(rows, 1));
                full = true;
            }
            for (size_t b = i; b < end; ++b)
                taken.push_back({boxes[b].x1, top, boxes[b].x2, bottom});
            left -= std::min(left, band_width * static_cast<uint64_t>(bottom - top));
            stopped_at = bottom;
            i = end;
        }
        if (full)
            break;
    }
    std::vector<pixman_box32_t> boxes;
    for (const Rect& r : taken) boxes.push_back({r.left, r.top, r.right, r.bottom});
    pixman_region32_t shown;
    pixman_region32_init_rects(&shown, boxes.data(), static_cast<int>(boxes.size()));
    pixman_region32_subtract(&m_region, &m_region, &shown);
    pixman_region32_fini(&shown);
    m_next_row = stopped_at >= m_height ? 0 : stopped_at;
    // Rows in order, as a banded clip list wants them.
    std::sort(taken.begin(), taken.end(), [](const Rect& a, const Rect& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    return taken;
}

}  // namespace win16::detail
