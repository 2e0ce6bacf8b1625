// Window frames with title and menu bars, scroll bars, buttons, and icons with their labels.
#include "desktop/builtin/desktop_chrome.h"

#include <algorithm>

#include "desktop/builtin/desktop_glyphs.h"

namespace win16::detail::builtin {

namespace {

constexpr int kFrame = 5;     // black line, three of grey, black line
constexpr int kCaption = 18;  // the title bar, without the line below it
constexpr int kMenuBar = 18;

// A small solid triangle pointing up, down, left or right, centred on (cx, cy).
void draw_arrow(DesktopPainter& p, int cx, int cy, int dx, int dy) {
    for (int i = 0; i < 4; ++i) {
        const int half = 3 - i;
        if (dy != 0)
            p.hline(cx - half, cy + (dy < 0 ? i - 1 : 2 - i), 2 * half + 1, VGA_BLACK);
        else
            p.vline(cx + (dx < 0 ? i - 1 : 2 - i), cy - half, 2 * half + 1, VGA_BLACK);
    }
}

}  // namespace

void draw_button(DesktopPainter& p, const Rect& r) {
    p.fill(r, VGA_SILVER);
    p.bevel(r, VGA_WHITE, VGA_GREY, 2);
}

void draw_scroll_bar(DesktopPainter& p, const Rect& r, bool vertical, double position) {
    if (r.empty())
        return;
    DesktopPainter q = p.clipped(r);
    q.fill(r, VGA_SILVER);
    q.checker(inset(r, 1), VGA_SILVER, VGA_WHITE);
    q.frame(r, VGA_BLACK);
    const int across = vertical ? r.width() : r.height();
    const int along = vertical ? r.height() : r.width();
    if (along < 3 * across)
        return;
    auto cell = [&](int offset) {
        return vertical ? rect_at(r.left, r.top + offset, across, across)
                        : rect_at(r.left + offset, r.top, across, across);
    };
    Rect first = cell(0);
    Rect last = cell(along - across);
    const int travel = along - 3 * across + 2;
    Rect thumb = cell(across - 1 + static_cast<int>(position * travel));
    for (const Rect& b : {first, last}) {
        draw_button(q, inset(b, 1));
        q.frame(b, VGA_BLACK);
    }
    draw_button(q, inset(thumb, 1));
    q.frame(thumb, VGA_BLACK);
    if (vertical) {
        draw_arrow(q, first.left + across / 2, first.top + across / 2 - 1, 0, -1);
        draw_arrow(q, first.left + across / 2, last.top + across / 2 - 1, 0, 1);
    } else {
        draw_arrow(q, first.left + across / 2 - 1, first.top + across / 2, -1, 0);
        draw_arrow(q, last.left + across / 2 - 1, last.top + across / 2, 1, 0);
    }
}

Rect draw_window(DesktopPainter& painter, const Rect& r, const WindowLook& look) {
    if (r.empty())
        return {};
    DesktopPainter p = painter.clipped(r);
    p.fill(r, VGA_SILVER);
    p.frame(r, VGA_BLACK);
    p.frame(inset(r, kFrame - 1), VGA_BLACK);
    // The marks across the border where the corner sizing areas begin.
    const int corner = kFrame + kCaption;
    if (r.width() > 2 * corner + 2 && r.height() > 2 * corner + 2) {
        for (int x : {r.left + corner, r.right - 1 - corner}) {
            p.vline(x, r.top, kFrame, VGA_BLACK);
            p.vline(x, r.bottom - kFrame, kFrame, VGA_BLACK);
        }
        for (int y : {r.top + corner, r.bottom - 1 - corner}) {
            p.hline(r.left, y, kFrame, VGA_BLACK);
            p.hline(r.right - kFrame, y, kFrame, VGA_BLACK);
        }
    }
    const Rect inside = inset(r, kFrame);
    if (inside.empty())
        return {};
    DesktopPainter q = p.clipped(inside);

    // Title bar: control-menu box, title, minimise and maximise buttons.
    const Rect caption{inside.left, inside.top, inside.right, inside.top + kCaption};
    q.fill(caption, look.active ? VGA_NAVY : VGA_WHITE);
    q.hline(inside.left, caption.bottom, inside.width(), VGA_BLACK);
    const Rect menu_box{caption.left, caption.top, caption.left + kCaption, caption.bottom};
    q.fill(menu_box, VGA_SILVER);
    q.vline(menu_box.right, caption.top, kCaption, VGA_BLACK);
    q.fill(menu_box.left + 4, caption.top + 8, 12, 4, VGA_GREY);
    q.box(rect_at(menu_box.left + 3, caption.top + 7, 12, 4), VGA_WHITE, VGA_BLACK);
    const int buttons_left = caption.right - 2 * (kCaption + 1);
    for (int i = 0; i < 2; ++i) {
        const Rect b =
            rect_at(buttons_left + i * (kCaption + 1) + 1, caption.top, kCaption, kCaption);
        q.vline(b.left - 1, caption.top, kCaption, VGA_BLACK);
        draw_button(q, b);
        draw_arrow(q, b.left + kCaption / 2 - 1, caption.top + kCaption / 2 - 1, 0,
                   i == 0 ? 1 : -1);
    }
    const Rect title_area{menu_box.right + 1, caption.top, buttons_left, caption.bottom};
    DesktopPainter t = q.clipped(title_area);
    const int title_x =
        title_area.left + std::max(2, (title_area.width() - text_width(look.title)) / 2);
    draw_text(t, title_x, caption.top + 5, look.title, look.active ? VGA_WHITE : VGA_BLACK);

    int client_top = caption.bottom + 1;
    if (!look.menu.empty()) {
        const Rect bar{inside.left, client_top, inside.right, client_top + kMenuBar};
        q.fill(bar, VGA_WHITE);
        int x = bar.left + 6;
        std::string_view items = look.menu;
        while (!items.empty()) {
            const size_t split = items.find('|');
            const std::string_view item = items.substr(0, split);
            // The first letter is underlined, as the keyboard mnemonic was.
            q.hline(x, bar.top + 5 + kBaseRow + 2, glyph_for(item.front()).width, VGA_BLACK);
            x = draw_text(q, x, bar.top + 5, item, VGA_BLACK) + 9;
            items = split == std::string_view::npos ? std::string_view{} : items.substr(split + 1);
        }
        q.hline(inside.left, bar.bottom, inside.width(), VGA_BLACK);
        client_top = bar.bottom + 1;
    }
    Rect client{inside.left, client_top, inside.right, inside.bottom};
    if (look.scroll_bars && client.width() > 3 * kScrollBar && client.height() > 3 * kScrollBar) {
        const Rect vertical{client.right - kScrollBar, client.top - 1, client.right + 1,
                            client.bottom - kScrollBar + 1};
        const Rect horizontal{client.left - 1, client.bottom - kScrollBar,
                              client.right - kScrollBar + 1, client.bottom + 1};
        draw_scroll_bar(q, vertical, true, 0.0);
        draw_scroll_bar(q, horizontal, false, 0.0);
        q.fill(rect_at(client.right - kScrollBar + 1, client.bottom - kScrollBar + 1,
                       kScrollBar - 1, kScrollBar - 1),
               VGA_SILVER);
        client.right -= kScrollBar;
        client.bottom -= kScrollBar;
    }
    return client.empty() ? Rect{} : client;
}

void draw_labelled_icon(DesktopPainter& p, int x, int y, const LabelledIcon& icon,
                        COLORREF label_colour, bool selected) {
    p.icon(x, y, icon.icon->picture, icon.icon->dither_a, icon.icon->dither_b);
    const int width = text_width(icon.label);
    const int left = x + ICON_SIZE / 2 - width / 2;
    const int top = y + ICON_SIZE + 3;
    if (selected) {
        p.fill(left - 2, top - 1, width + 4, kTextHeight + 2, VGA_NAVY);
        label_colour = VGA_WHITE;
    }
    draw_text(p, left, top, icon.label, label_colour);
}

}  // namespace win16::detail::builtin
