// Merging damage rectangles.
#include "display/wayland/damage_bands.h"

#include <algorithm>
#include <functional>

namespace win16::detail {

// Cuts a list of rectangles down to a given number by joining list neighbours into their bounding
// boxes, guided by the area each join would add. merge() links the entries by index, and
// consider() puts neighbouring pairs on a heap with that cost. Pairs made out of date by a join
// stay on the heap and are dropped when popped.
void DamageMerger::consider(int first, int second) {
    if (first < 0 || second < 0)
        return;
    const Entry& a = m_entries[first];
    const Entry& b = m_entries[second];
    // Two 10 by 10 boxes in a row with a gap of 10 cost 300 - 100 - 100 = 100; overlap can make
    // the cost negative.
    m_pairs.push_back({a.rect.bounding_box(b.rect).area() - a.rect.area() - b.rect.area(), first,
                       second, a.version, b.version});
    std::push_heap(m_pairs.begin(), m_pairs.end(), std::greater<>());
}

void DamageMerger::merge(std::vector<Rect>& rects, size_t most) {
    most = std::max<size_t>(most, 1);
    if (rects.size() <= most)
        return;
    // The rectangles of one band first become one: cheap, and what merging would mostly do.
    m_entries.clear();
    for (const Rect& r : rects) {
        // Only the entry just before is compared, so pieces of one band join only when they come
        // one after another in the list.
        if (!m_entries.empty() && m_entries.back().rect.top == r.top &&
            m_entries.back().rect.bottom == r.bottom) {
            m_entries.back().rect = m_entries.back().rect.bounding_box(r);
            continue;
        }
        Entry entry;
        entry.rect = r;
        entry.previous = static_cast<int>(m_entries.size()) - 1;
        m_entries.push_back(entry);
        if (entry.previous >= 0)
            m_entries[entry.previous].next = entry.previous + 1;
    }
    m_pairs.clear();
    for (size_t i = 0; i + 1 < m_entries.size(); ++i)
        consider(static_cast<int>(i), static_cast<int>(i) + 1);
    size_t left = m_entries.size();
    while (left > most && !m_pairs.empty()) {
        std::pop_heap(m_pairs.begin(), m_pairs.end(), std::greater<>());
        const Pair pair = m_pairs.back();
        m_pairs.pop_back();
        Entry& a = m_entries[pair.first];
        Entry& b = m_entries[pair.second];
        // A version that has moved on means the rectangle grew after the pair was costed, so its
        // cost no longer holds.
        if (!a.alive || !b.alive || a.version != pair.first_version ||
            b.version != pair.second_version)
            continue;
        a.rect = a.rect.bounding_box(b.rect);
        ++a.version;
        // The entry is only marked dead, not erased, because the links and the heap refer to
        // entries by index.
        b.alive = false;
        a.next = b.next;
        if (b.next >= 0)
            m_entries[b.next].previous = pair.first;
        --left;
        // The grown rectangle changes the cost towards both neighbours, so both pairs are queued
        // anew; an index of -1 at either end is ignored.
        consider(a.previous, pair.first);
        consider(pair.first, a.next);
    }
    rects.clear();
    for (const Entry& entry : m_entries)
        if (entry.alive)
            rects.push_back(entry.rect);
}

}  // namespace win16::detail
