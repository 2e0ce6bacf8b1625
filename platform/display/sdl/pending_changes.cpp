// Pending changes of the screen.
#include "display/sdl/pending_changes.h"

#include <algorithm>
#include <climits>

namespace win16::detail {

namespace {

// What one more upload request, and one more row of one, costs the X server, in pixels it
// copies in the same time (measured on Xvfb: about 0.5 us a request, 75 ns a row and 0.7 ns a
// pixel).
constexpr int64_t kRequestCostPixels = 700;
constexpr int64_t kRowCostPixels = 100;
// Rectangles more rows apart than this never pay for merging: the rows between cost more.
constexpr int kMergeReachRows = static_cast<int>(kRequestCostPixels / kRowCostPixels);
// A merged rectangle sends at most this share of the pixels it holds, plus a few, that did not
// change: every pixel sent is copied once by us into the image and once by the server, so a
// saving in requests and rows that the cost above promises is soon spent on pixels between.
constexpr int64_t kWasteShare = 8;
constexpr int64_t kWastePixels = 64;

uint64_t area_of_region(pixman_region32_t* region) {
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(region, &count);
    uint64_t total = 0;
    for (int i = 0; i < count; ++i)
        total += static_cast<uint64_t>(boxes[i].x2 - boxes[i].x1) * (boxes[i].y2 - boxes[i].y1);
    return total;
}

}  // namespace

uint64_t PendingChanges::union_area(const std::vector<Rect>& rects) {
    // A sweep down the rows: a band ends where a rectangle opens or closes, the same
    // rectangles are open all through it, and the columns they cover together are counted
    // once. Far cheaper than a region of hundreds of overlapping blocks, which splits them at
    // every edge.
    m_by_top.assign(rects.begin(), rects.end());
    std::sort(m_by_top.begin(), m_by_top.end(),
              [](const Rect& a, const Rect& b) { return a.top < b.top; });
    m_open_rects.clear();
    uint64_t total = 0;
    size_t next = 0;
    int top = m_by_top.empty() ? 0 : m_by_top.front().top;
    while (next < m_by_top.size() || !m_open_rects.empty()) {
        if (m_open_rects.empty())
            top = std::max(top, m_by_top[next].top);  // over rows that nothing covers
        // The open ones stay in order of their left edges.
        for (; next < m_by_top.size() && m_by_top[next].top <= top; ++next) {
            const Rect& opening = m_by_top[next];
            m_open_rects.insert(
                std::upper_bound(m_open_rects.begin(), m_open_rects.end(), opening,
                                 [](const Rect& a, const Rect& b) { return a.left < b.left; }),
                opening);
        }
        int bottom = next < m_by_top.size() ? m_by_top[next].top : INT_MAX;
        uint64_t width = 0;
        int reached = INT_MIN;
        for (const Rect& r : m_open_rects) {
            bottom = std::min(bottom, r.bottom);
            const int from = std::max(r.left, reached);
            if (r.right > from)
                width += static_cast<uint64_t>(r.right - from);
            reached = std::max(reached, r.right);
        }
        total += width * static_cast<uint64_t>(bottom - top);
        top = bottom;
        std::erase_if(m_open_rects, [top](const Rect& r) { return r.bottom <= top; });
    }
    return total;
}

int64_t upload_cost(const Rect& r) {
    return kRequestCostPixels + kRowCostPixels * r.height() + r.area();
}

void merge_rects(std::vector<Rect>& rects, std::vector<int64_t>& covered) {
    // A sweep from the top. rects[0, retired) are finished; rects[retired, kept) may still
    // take in what comes; the rest is still to come. Each input either joins a kept
    // rectangle, and the union then tries the others again, or is kept itself. covered[k]
    // holds how many pixels of the input kept rectangle k stands for.
    std::sort(rects.begin(), rects.end(), [](const Rect& a, const Rect& b) {
        return a.top != b.top ? a.top < b.top : a.left < b.left;
    });
    covered.resize(rects.size());
    size_t retired = 0, kept = 0;
    for (size_t next = 0; next < rects.size(); ++next) {
        Rect merged = rects[next];
        int64_t merged_covered = merged.area();
        for (size_t k = retired; k < kept; ++k)
            if (rects[k].bottom + kMergeReachRows < merged.top) {
                std::swap(rects[k], rects[retired]);
                std::swap(covered[k], covered[retired]);
                ++retired;
            }
        for (;;) {
            size_t best = kept;
            int64_t best_gain = -1;
            for (size_t k = retired; k < kept; ++k) {
                const Rect both = rects[k].bounding_box(merged);
                // Where the two overlap may be held by both: counted once, to be safe.
                const Rect overlap = rects[k].intersect(merged);
                const int64_t both_covered = covered[k] + merged_covered - overlap.area();
                if (both.area() - both_covered > both_covered / kWasteShare + kWastePixels)
                    continue;
                int64_t gain = upload_cost(rects[k]) + upload_cost(merged) - upload_cost(both);
                if (gain > best_gain) {
                    best_gain = gain;
                    best = k;
                }
            }
            if (best == kept)
                break;
            const Rect overlap = rects[best].intersect(merged);
            merged_covered += covered[best] - overlap.area();
            merged = rects[best].bounding_box(merged);
            --kept;
            rects[best] = rects[kept];
            covered[best] = covered[kept];
        }
        rects[kept] = merged;
        covered[kept] = merged_covered;
        ++kept;
    }
    rects.resize(kept);
}

void merge_rects(std::vector<Rect>& rects) {
    std::vector<int64_t> covered;
    merge_rects(rects, covered);
}

uint64_t area_of(const std::vector<Rect>& rects) {
    uint64_t total = 0;
    for (const Rect& r : rects) total += static_cast<uint64_t>(r.area());
    return total;
}

PendingChanges::PendingChanges(int width, int height) : m_width(width), m_height(height) {
    pixman_region32_init(&m_region);
    pixman_region32_init(&m_scratch);
}

PendingChanges::~PendingChanges() {
    pixman_region32_fini(&m_scratch);
    pixman_region32_fini(&m_region);
}

uint64_t PendingChanges::add(const std::vector<Rect>& rects) {
    m_added.clear();
    const Rect screen{0, 0, m_width, m_height};
    for (const Rect& r : rects) {
        Rect clipped = r.intersect(screen);
        if (!clipped.empty())
            m_added.push_back(clipped);
    }
    if (m_added.empty())
        return 0;
    // They join the region only when it is needed: a frame that takes all there is merges
    // them once and sends them as they are, and no region is made for it at all.
    m_unjoined.insert(m_unjoined.end(), m_added.begin(), m_added.end());
    return union_area(m_added);
}

void PendingChanges::join() {
    if (m_unjoined.empty())
        return;
    // Merged first, the region stays a few boxes rather than the thousands of fragments that
    // hundreds of small overlapping blocks cut it into.
    merge_rects(m_unjoined, m_covered);
    set_scratch(m_unjoined);
    pixman_region32_union(&m_region, &m_region, &m_scratch);
    m_unjoined.clear();
}

void PendingChanges::set_scratch(const std::vector<Rect>& rects) {
    m_boxes.clear();
    for (const Rect& r : rects) m_boxes.push_back({r.left, r.top, r.right, r.bottom});
    pixman_region32_fini(&m_scratch);
    pixman_region32_init_rects(&m_scratch, m_boxes.data(), static_cast<int>(m_boxes.size()));
}

void PendingChanges::add_everything() {
    m_unjoined.clear();
    pixman_region32_union_rect(&m_region, &m_region, 0, 0, static_cast<unsigned>(m_width),
                               static_cast<unsigned>(m_height));
}

bool PendingChanges::empty() const {
    return m_unjoined.empty() && !pixman_region32_not_empty(&m_region);
}

uint64_t PendingChanges::area() {
    if (!pixman_region32_not_empty(&m_region))
        return union_area(m_unjoined);
    join();
    return area_of_region(&m_region);
}

const std::vector<Rect>& PendingChanges::take(uint64_t budget) {
    m_taken.clear();
    if (empty())
        return m_taken;
    // What has not joined the region holds at most the sum of its rectangles, which is
    // cheaper to count than their union.
    const bool everything =
        (!pixman_region32_not_empty(&m_region) && budget >= area_of(m_unjoined)) ||
        budget >= area();
    if (everything && !pixman_region32_not_empty(&m_region)) {
        std::swap(m_taken, m_unjoined);
        m_unjoined.clear();
        m_next_row = 0;
    } else if (everything) {
        take_joining_rows();
        pixman_region32_clear(&m_region);
        m_next_row = 0;
    } else {
        join();
        take_rows(budget);
        set_scratch(m_taken);
        pixman_region32_subtract(&m_region, &m_region, &m_scratch);
    }
    // The region cuts what it holds into bands at every edge; sending goes by the merge.
    merge_rects(m_taken, m_covered);
    return m_taken;
}

void PendingChanges::take_joining_rows() {
    // The region keeps its boxes in bands of rows, cut at every edge of anything in it; a box
    // that goes on in the next band with the same columns is one rectangle again, exactly.
    // Each band is in order of columns, so one walk along the last band finds them.
    int count = 0;
    const pixman_box32_t* boxes = pixman_region32_rectangles(&m_region, &count);
    m_open.clear();
    for (int i = 0; i < count;) {
        m_next_open.clear();
        size_t above = 0;
        const int band_top = boxes[i].y1;
        for (; i < count && boxes[i].y1 == band_top; ++i) {
            const pixman_box32_t& box = boxes[i];
            while (above < m_open.size() && m_taken[m_open[above]].left < box.x1) ++above;
            if (above < m_open.size()) {
                Rect& open = m_taken[m_open[above]];
                if (open.left == box.x1 && open.right == box.x2 && open.bottom == box.y1) {
                    open.bottom = box.y2;
                    m_next_open.push_back(m_open[above]);
                    continue;
                }
            }
            m_next_open.push_back(m_taken.size());
            m_taken.push_back({box.x1, box.y1, box.x2, box.y2});
        }
        std::swap(m_open, m_next_open);
    }
}

void PendingChanges::take_rows(uint64_t budget) {
    uint64_t left = budget;
    int stopped_at = m_next_row;
    // From the row where the last take stopped to the bottom, then from the top.
    const int passes[2][2] = {{m_next_row, m_height}, {0, m_next_row}};
    bool full = false;
    for (const auto& pass : passes) {
        pixman_region32_fini(&m_scratch);
        pixman_region32_init(&m_scratch);
        pixman_region32_intersect_rect(&m_scratch, &m_region, 0, pass[0],
                                       static_cast<unsigned>(m_width),
                                       static_cast<unsigned>(std::max(pass[1] - pass[0], 0)));
        int count = 0;
        const pixman_box32_t* boxes = pixman_region32_rectangles(&m_scratch, &count);
        for (int i = 0; i < count && !full;) {
            // One band: the boxes that share their rows.
            int end = i;
            uint64_t band_width = 0;
            while (end < count && boxes[end].y1 == boxes[i].y1) {
                band_width += static_cast<uint64_t>(boxes[end].x2 - boxes[end].x1);
                ++end;
            }
            int top = boxes[i].y1, bottom = boxes[i].y2;
            uint64_t band_area = band_width * static_cast<uint64_t>(bottom - top);
            if (band_area > left) {
                uint64_t rows = left / band_width;
                if (rows == 0 && !m_taken.empty()) {
                    full = true;
                    break;
                }
                bottom = top + static_cast<int>(std::max<uint64_t>(rows, 1));
                full = true;
            }
            for (int b = i; b < end; ++b)
                m_taken.push_back({boxes[b].x1, top, boxes[b].x2, bottom});
            left -= std::min(left, band_width * static_cast<uint64_t>(bottom - top));
            stopped_at = bottom;
            i = end;
        }
        if (full)
            break;
    }
    m_next_row = stopped_at >= m_height ? 0 : stopped_at;
}

}  // namespace win16::detail
