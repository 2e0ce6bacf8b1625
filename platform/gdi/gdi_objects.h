// GDI objects and device contexts behind their 16-bit handles. The table counts what is alive,
// so tests can prove that nothing leaks.
#pragma once

#include <win16.h>

#include <map>
#include <memory>
#include <unordered_map>
#include <variant>
#include <vector>

#include "gdi/mapping.h"
#include "gdi/surface.h"

namespace win16::detail {

struct Bitmap {
    Surface surface;
};
struct Pen {
    Pixel colour = kBlack;
    bool null = false;
};
struct Brush {
    Pixel colour = kBlack;
    bool null = false;
};

// A font as the program asked for it; the text code finds the face that renders it.
struct Font {
    LOGFONT request{};
};

struct DeviceContext {
    HWND window = 0;  // a window context draws on the screen; otherwise a memory context
    bool memory = false;
    bool whole_window = false;  // draws on the frame too (GetWindowDC), not just the client area
    HBITMAP bitmap = 0;         // the bitmap selected into a memory context
    HPEN pen = 0;
    HBRUSH brush = 0;
    int pen_x = 0;  // the current position, for MoveTo and LineTo
    int pen_y = 0;
    HFONT font = 0;
    COLORREF text_colour = 0x000000;
    COLORREF background_colour = 0xFFFFFF;
    int background_mode = 2;  // OPAQUE
    Mapping mapping;          // logical to device points (SetMapMode and the origins and extents)
};

using GdiObject = std::variant<Bitmap, Pen, Brush, Font>;

// The visible part of a window as its contexts draw on it, in screen coordinates, and the
// window layout it was found for.
struct ClipCache {
    uint32_t generation = 0;
    std::vector<Rect> clips;
};

class GdiTable {
  public:
    GdiTable();
    // A copy would keep pointing into the original's clip cache.
    GdiTable(const GdiTable&) = delete;
    GdiTable& operator=(const GdiTable&) = delete;

    HGDIOBJ add(GdiObject object);
    bool remove(HGDIOBJ handle);  // false for stock objects, unknown handles and selected ones
    GdiObject* find(HGDIOBJ handle);
    template <class T>
    T* find_as(HGDIOBJ handle) {
        GdiObject* object = find(handle);
        return object ? std::get_if<T>(object) : nullptr;
    }
    HGDIOBJ stock(int index) const;
    HBITMAP default_bitmap() const { return m_default_bitmap; }
    bool is_stock(HGDIOBJ handle) const;

    HDC add_context(DeviceContext context);
    bool remove_context(HDC handle);
    DeviceContext* find_context(HDC handle);

    // Live objects made by the program (stock objects not counted) and live contexts.
    size_t live_objects() const;
    size_t live_contexts() const { return m_contexts.size(); }
    bool is_selected(HGDIOBJ handle) const;

    // The clipping of a window's contexts, by window and whether the frame is included. It
    // lives with the platform: another platform numbers its windows and layouts afresh.
    // The last one found is kept at hand, as a tick draws hundreds of times on one context.
    ClipCache& clip_cache(HWND window, bool whole_window) {
        const uint32_t key = window | (whole_window ? 0x10000u : 0u);
        if (!m_last_clip || key != m_last_clip_key) {
            m_last_clip = &m_clip_cache[key];
            m_last_clip_key = key;
        }
        return *m_last_clip;
    }

  private:
    HANDLE allocate(HANDLE& next, HANDLE first, HANDLE last);

    std::map<HANDLE, GdiObject> m_objects;
    std::map<HANDLE, DeviceContext> m_contexts;
    std::unordered_map<uint32_t, ClipCache> m_clip_cache;  // entries are never erased
    ClipCache* m_last_clip = nullptr;
    uint32_t m_last_clip_key = 0;
    std::vector<HGDIOBJ> m_stock;  // indexed by stock-object number
    HBITMAP m_default_bitmap = 0;
    size_t m_stock_count = 0;
    HANDLE m_next_object = 0x4000;
    HANDLE m_next_context = 0x2000;
};

}  // namespace win16::detail
