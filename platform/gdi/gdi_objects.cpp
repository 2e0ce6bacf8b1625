// The GDI object table.
#include "gdi/gdi_objects.h"

#include <cstdio>

namespace win16::detail {

namespace {
// Hands out handles for GDI objects and device contexts and keeps each kind in its own map. Both
// kinds get even numbers, from ranges that do not overlap, so a handle of one is never found as
// the other. The stock objects go through the same add as a program's own and are told apart
// afterwards by the handles kept for them.
constexpr HANDLE kFirstObject = 0x4000, kLastObject = 0x7FFE;
constexpr HANDLE kFirstContext = 0x2000, kLastContext = 0x3FFE;
}  // namespace

GdiTable::GdiTable() {
    auto brush = [&](Pixel colour, bool null) { return add(Brush{colour, null}); };
    auto pen = [&](Pixel colour, bool null) { return add(Pen{colour, null}); };
    // The position in this list is the stock number. The three zeros hold places 9 to 11, so that
    // the fonts pushed below land on 12 and 13.
    m_stock = {brush(rgb_pixel(255, 255, 255), false),  // WHITE_BRUSH
               brush(rgb_pixel(192, 192, 192), false),  // LTGRAY_BRUSH
               brush(rgb_pixel(128, 128, 128), false),  // GRAY_BRUSH
               brush(rgb_pixel(64, 64, 64), false),     // DKGRAY_BRUSH
               brush(kBlack, false),                    // BLACK_BRUSH
               brush(kBlack, true),                     // NULL_BRUSH
               pen(rgb_pixel(255, 255, 255), false),    // WHITE_PEN
               pen(kBlack, false),                      // BLACK_PEN
               pen(kBlack, true),                       // NULL_PEN
               0,
               0,
               0};  // palettes and fixed fonts: none here
    LOGFONT system{};
    system.lfWeight = FW_BOLD;
    std::snprintf(system.lfFaceName, LF_FACESIZE, "System");
    LOGFONT variable{};
    variable.lfWeight = FW_NORMAL;
    std::snprintf(variable.lfFaceName, LF_FACESIZE, "MS Sans Serif");
    m_stock.push_back(add(Font{variable}));  // ANSI_VAR_FONT
    m_stock.push_back(add(Font{system}));    // SYSTEM_FONT
    // Every memory context starts with this 1 x 1 bitmap selected.
    m_default_bitmap = add(Bitmap{Surface(1, 1)});
    // Must come after the last add above: the 9 brushes and pens, 2 fonts and 1 bitmap make 12,
    // which live_objects subtracts.
    m_stock_count = m_objects.size();
}

// Searches one full round from where the last search ended, so a freed handle is not given out
// again at once. After 0x7FFE the next object candidate is 0x4000. Returns 0 when the whole range
// is taken.
HANDLE GdiTable::allocate(HANDLE& next, HANDLE first, HANDLE last) {
    for (int tries = 0; tries <= last - first; tries += 2) {
        HANDLE candidate = next;
        next = static_cast<HANDLE>(next + 2 > last ? first : next + 2);
        if (!m_objects.count(candidate) && !m_contexts.count(candidate))
            return candidate;
    }
    return 0;
}

HGDIOBJ GdiTable::add(GdiObject object) {
    // With no handle left the object is not stored, and the caller gets 0.
    HANDLE handle = allocate(m_next_object, kFirstObject, kLastObject);
    if (handle)
        m_objects.emplace(handle, std::move(object));
    return handle;
}

bool GdiTable::is_stock(HGDIOBJ handle) const {
    if (handle == 0)
        return false;
    for (HGDIOBJ stock : m_stock)
        if (stock == handle)
            return true;
    return handle == m_default_bitmap;
}

bool GdiTable::is_selected(HGDIOBJ handle) const {
    for (const auto& [_, dc] : m_contexts)
        if (dc.bitmap == handle || dc.pen == handle || dc.brush == handle || dc.font == handle)
            return true;
    return false;
}

bool GdiTable::remove(HGDIOBJ handle) {
    // Deleting what a context still holds would leave the context drawing on freed memory.
    if (is_stock(handle) || is_selected(handle))
        return false;
    return m_objects.erase(handle) > 0;
}

GdiObject* GdiTable::find(HGDIOBJ handle) {
    // Map entries do not move, so the pointer holds until this handle is removed.
    auto found = m_objects.find(handle);
    return found == m_objects.end() ? nullptr : &found->second;
}

HGDIOBJ GdiTable::stock(int index) const {
    // The empty places 9 to 11 give 0 just as an index out of range does.
    return index >= 0 && static_cast<size_t>(index) < m_stock.size() ? m_stock[index] : 0;
}

HDC GdiTable::add_context(DeviceContext context) {
    HANDLE handle = allocate(m_next_context, kFirstContext, kLastContext);
    if (handle)
        m_contexts.emplace(handle, context);
    return handle;
}

bool GdiTable::remove_context(HDC handle) {
    return m_contexts.erase(handle) > 0;
}

DeviceContext* GdiTable::find_context(HDC handle) {
    auto found = m_contexts.find(handle);
    return found == m_contexts.end() ? nullptr : &found->second;
}

size_t GdiTable::live_objects() const {
    return m_objects.size() - m_stock_count;
}

}  // namespace win16::detail
