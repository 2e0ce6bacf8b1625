// The text calls of win16.h: fonts, metrics, extents, TextOut and DrawText, over the interface
// font of gdi/text and a context's colours and background mode.
#include <win16.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "gdi/draw_target.h"
#include "gdi/text/font_library.h"
#include "gdi/text/text_layout.h"
#include "gdi/text/text_painter.h"
#include "platform.h"

using namespace win16::detail;

namespace {

constexpr COLORREF kInvalidColour = 0xFFFFFFFF;

GdiTable& gdi() {
    return Platform::current().gdi();
}

DrawTargets& draw_targets() {
    return Platform::current().draw_targets();
}

// The font a context draws with, as the library realises it.
std::optional<TextFont> font_of(const DeviceContext& context) {
    const Font* font = gdi().find_as<Font>(context.font);
    if (!font)
        font = gdi().find_as<Font>(gdi().stock(SYSTEM_FONT));
    if (!font)
        return std::nullopt;
    return interface_fonts().realise(font->request);
}

// A count below zero means the text ends at its zero byte.
std::string_view text_of(LPCSTR text, int count) {
    if (!text)
        return {};
    return std::string_view(text, count < 0 ? std::strlen(text) : static_cast<size_t>(count));
}

std::optional<Pixel> background_of(const DeviceContext& context) {
    if (context.background_mode != OPAQUE)
        return std::nullopt;
    return colour_pixel(context.background_colour);
}

}  // namespace

HFONT CreateFontIndirect(const LOGFONT* font) {
    if (!font)
        return 0;
    return gdi().add(Font{*font});
}

BOOL GetTextMetrics(HDC dc, TEXTMETRIC* metrics) {
    const DeviceContext* context = gdi().find_context(dc);
    if (!context || !metrics)
        return FALSE;
    std::optional<TextFont> font = font_of(*context);
    if (!font)
        return FALSE;
    *metrics = TEXTMETRIC{};
    metrics->tmHeight = static_cast<int16_t>(font->height);
    metrics->tmAscent = static_cast<int16_t>(font->ascent);
    metrics->tmDescent = static_cast<int16_t>(font->descent);
    metrics->tmInternalLeading = static_cast<int16_t>(font->internal_leading);
    metrics->tmExternalLeading = 0;
    metrics->tmAveCharWidth = static_cast<int16_t>(font->average_width);
    metrics->tmMaxCharWidth = static_cast<int16_t>(font->max_width);
    metrics->tmWeight = static_cast<int16_t>(font->weight);
    return TRUE;
}

DWORD GetTextExtent(HDC dc, LPCSTR text, int count) {
    const DeviceContext* context = gdi().find_context(dc);
    if (!context)
        return 0;
    std::optional<TextFont> font = font_of(*context);
    if (!font)
        return 0;
    int width = 0;
    for (char c : text_of(text, std::max(count, 0)))
        width += font->advance(static_cast<uint8_t>(c));
    return static_cast<DWORD>(MAKELONG(static_cast<WORD>(width), static_cast<WORD>(font->height)));
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
    const DeviceContext* context = gdi().find_context(dc);
    Target target;
    if (!context || count < 0 || !draw_targets().resolve(dc, target))
        return FALSE;
    std::optional<TextFont> font = font_of(*context);
    if (!font)
        return FALSE;
    // TextOut draws every byte as a character, '&' and line feeds included.
    const auto lines = layout_text(text_of(text, count), DT_SINGLELINE | DT_NOPREFIX, 0, *font);
    for (const TextLine& line : lines)
        paint_line(target, *font, line, static_cast<int16_t>(x) + target.origin_x,
                   static_cast<int16_t>(y) + target.origin_y, colour_pixel(context->text_colour),
                   background_of(*context), kNoLimit);
    return TRUE;
}

COLORREF SetTextColor(HDC dc, COLORREF colour) {
    DeviceContext* context = gdi().find_context(dc);
    if (!context)
        return kInvalidColour;
    return std::exchange(context->text_colour, colour);
}

COLORREF SetBkColor(HDC dc, COLORREF colour) {
    DeviceContext* context = gdi().find_context(dc);
    if (!context)
        return kInvalidColour;
    return std::exchange(context->background_colour, colour);
}

int SetBkMode(HDC dc, int mode) {
    DeviceContext* context = gdi().find_context(dc);
    if (!context || (mode != OPAQUE && mode != TRANSPARENT))
        return 0;
    return std::exchange(context->background_mode, mode);
}

int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format) {
    const DeviceContext* context = gdi().find_context(dc);
    if (!context || !rect || !text)
        return 0;
    std::optional<TextFont> font = font_of(*context);
    if (!font)
        return 0;
    const int left = rect->left, top = rect->top, right = rect->right, bottom = rect->bottom;
    const auto lines = layout_text(text_of(text, count), format, right - left, *font);
    const int height = static_cast<int>(lines.size()) * font->height;

    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const TextLine& line : lines) widest = std::max(widest, line.width);
        rect->right = static_cast<int16_t>(left + widest);
        rect->bottom = static_cast<int16_t>(top + height);
        return height;
    }

    int y = top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = top + (bottom - top - font->height) / 2;
        else if (format & DT_BOTTOM)
            y = bottom - font->height;
    }
    Target target;
    if (!draw_targets().resolve(dc, target))
        return 0;
    const Rect limit = (format & DT_NOCLIP) ? kNoLimit
                                            : Rect{left, top, right, bottom}.offset(
                                                  target.origin_x, target.origin_y);
    for (size_t i = 0; i < lines.size(); ++i) {
        const TextLine& line = lines[i];
        int x = left;
        if (format & DT_CENTER)
            x = left + (right - left - line.width) / 2;
        else if (format & DT_RIGHT)
            x = right - line.width;
        paint_line(target, *font, line, x + target.origin_x,
                   y + static_cast<int>(i) * font->height + target.origin_y,
                   colour_pixel(context->text_colour), background_of(*context), limit);
    }
    // With the text moved down, what it returns is how far down the text ends.
    return (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? y - top + height
                                                                           : height;
}
