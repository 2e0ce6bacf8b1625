// Laying out text in lines.
#include "gdi/text/text_layout.h"

#include <algorithm>

namespace win16::detail {

namespace {

// Tab stops, in average character widths, as DrawText set them.
constexpr int kTabStopChars = 8;

struct Item {
    uint8_t byte;
    bool underline;
};

bool is_break(uint8_t byte) {
    return byte == '\n' || byte == '\r';
}

// The text as characters to draw, prefixes applied, split into paragraphs at line breaks.
std::vector<std::vector<Item>> paragraphs(std::string_view text, UINT format) {
    const bool prefixes = !(format & DT_NOPREFIX);
    const bool single = format & DT_SINGLELINE;
    std::vector<std::vector<Item>> result(1);
    bool underline_next = false;
    for (size_t i = 0; i < text.size(); ++i) {
        uint8_t byte = static_cast<uint8_t>(text[i]);
        if (prefixes && byte == '&') {
            // "&&" is an '&' of its own; a lone '&' at the end shows nothing.
            if (i + 1 < text.size() && text[i + 1] == '&') {
                result.back().push_back({'&', false});
                ++i;
            } else {
                underline_next = true;
            }
            continue;
        }
        if (!single && is_break(byte)) {
            if (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            result.emplace_back();
            underline_next = false;
            continue;
        }
        result.back().push_back({byte, underline_next});
        underline_next = false;
    }
    // A break at the very end, or no text at all, starts no line.
    if (result.back().empty())
        result.pop_back();
    return result;
}

}  // namespace

std::vector<TextLine> layout_text(std::string_view text, UINT format, int width,
                                  const TextFont& font) {
    const bool wrap = (format & DT_WORDBREAK) && !(format & DT_SINGLELINE);
    const bool tabs = format & DT_EXPANDTABS;
    const int tab_stop = std::max(1, kTabStopChars * font.average_width);
    auto advance_at = [&](uint8_t byte, int x) {
        return tabs && byte == '\t' ? (x / tab_stop + 1) * tab_stop - x : font.advance(byte);
    };

    std::vector<TextLine> lines;
    for (const std::vector<Item>& paragraph : paragraphs(text, format)) {
        const size_t n = paragraph.size();
        size_t i = 0;
        do {
            TextLine line;
            int x = 0;
            bool has_word = false;
            while (i < n) {
                // The next piece: a run of blanks, then the word after it.
                size_t word = i;
                while (word < n && paragraph[word].byte == ' ') ++word;
                size_t end = word;
                while (end < n && paragraph[end].byte != ' ') ++end;
                int after = x;
                for (size_t k = i; k < end; ++k) after += advance_at(paragraph[k].byte, after);
                if (wrap && has_word && after > width)
                    break;
                for (size_t k = i; k < end; ++k) {
                    const Item& item = paragraph[k];
                    if (!(tabs && item.byte == '\t'))
                        line.chars.push_back({x, item.byte, item.underline});
                    x += advance_at(item.byte, x);
                }
                has_word = has_word || end > word;
                i = end;
            }
            line.width = x;
            lines.push_back(std::move(line));
            // The blanks where a line was broken are not drawn on either line.
            while (i < n && paragraph[i].byte == ' ') ++i;
        } while (i < n);
    }
    return lines;
}

}  // namespace win16::detail
