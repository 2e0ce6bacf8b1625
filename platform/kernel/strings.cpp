// lstrlen, lstrcmpi, AnsiUpper and wsprintf with the rules of Windows 3.1: the ANSI character
// set for letter case, and 16-bit numbers unless a format says 'l'.
#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "kernel/ansi_case.h"
#include "win16.h"

namespace {

// wsprintf never writes more than this many bytes, the zero included.
constexpr size_t kMaxOutput = 1024;

class Output {
  public:
    explicit Output(char* buffer) : m_buffer(buffer) {}

    void put(char c) {
        if (m_count < kMaxOutput - 1)
            m_buffer[m_count++] = c;
    }
    void put(char c, size_t times) {
        for (; times > 0 && m_count < kMaxOutput - 1; --times) put(c);
    }
    void put(std::string_view text) {
        for (char c : text) put(c);
    }
    int finish() {
        m_buffer[m_count] = '\0';
        return static_cast<int>(m_count);
    }

  private:
    char* m_buffer;
    size_t m_count = 0;
};

struct Conversion {
    bool left = false;
    bool zero = false;
    size_t width = 0;
    int precision = -1;  // -1: none given
};

// A number in a format never needs to be wider than the output can hold.
size_t read_count(const char*& p) {
    size_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) value = std::min(value * 10 + (*p - '0'), kMaxOutput);
    return value;
}

void put_padded(Output& out, const Conversion& conversion, std::string_view sign,
                std::string_view body) {
    const size_t length = sign.size() + body.size();
    const size_t pad = conversion.width > length ? conversion.width - length : 0;
    if (conversion.left) {
        out.put(sign);
        out.put(body);
        out.put(' ', pad);
    } else if (conversion.zero) {
        out.put(sign);
        out.put('0', pad);
        out.put(body);
    } else {
        out.put(' ', pad);
        out.put(sign);
        out.put(body);
    }
}

void put_number(Output& out, const Conversion& conversion, bool negative, uint32_t magnitude,
                unsigned base, bool upper) {
    const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    char text[48];
    size_t end = sizeof text;
    do {
        text[--end] = digits[magnitude % base];
        magnitude /= base;
    } while (magnitude != 0);
    // A precision asks for at least that many digits.
    const size_t wanted = conversion.precision > 0 ? static_cast<size_t>(conversion.precision) : 0;
    while (sizeof text - end < std::min(wanted, sizeof text)) text[--end] = '0';
    put_padded(out, conversion, negative ? "-" : "",
               std::string_view(text + end, sizeof text - end));
}

// The upper-case form of each byte: the byte whose lower-case form it is, so that AnsiUpper
// and lstrcmpi agree on every letter; bytes without one are their own.
constexpr std::array<uint8_t, 256> make_upper_table() {
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) table[static_cast<size_t>(c)] = static_cast<uint8_t>(c);
    for (int c = 0; c < 256; ++c) {
        const uint8_t lower = win16::detail::ansi_lower(static_cast<uint8_t>(c));
        if (lower != c)
            table[lower] = static_cast<uint8_t>(c);
    }
    return table;
}
constexpr std::array<uint8_t, 256> kUpper = make_upper_table();

}  // namespace

int lstrlen(LPCSTR text) {
    return text ? static_cast<int>(std::strlen(text)) : 0;
}

int lstrcmpi(LPCSTR a, LPCSTR b) {
    return win16::detail::ansi_compare_nocase(a ? a : "", b ? b : "");
}

LPSTR AnsiUpper(LPSTR text) {
    if (!text)
        return text;
    for (char* p = text; *p; ++p) *p = static_cast<char>(kUpper[static_cast<uint8_t>(*p)]);
    return text;
}

int wsprintf(LPSTR buffer, LPCSTR format, ...) {
    if (!buffer)
        return 0;
    Output out(buffer);
    va_list args;
    va_start(args, format);
    for (const char* p = format ? format : ""; *p;) {
        if (*p != '%') {
            out.put(*p++);
            continue;
        }
        ++p;
        Conversion conversion;
        for (;; ++p) {
            if (*p == '-') {
                conversion.left = true;
            } else if (*p == '0') {
                conversion.zero = true;
            } else {
                break;
            }
        }
        conversion.width = read_count(p);
        if (*p == '.') {
            ++p;
            conversion.precision = static_cast<int>(read_count(p));
        }
        // Without 'l' a number is a 16-bit WORD or int, which arrives widened to int.
        const bool is_long = *p == 'l';
        if (is_long)
            ++p;
        const char type = *p;
        if (type == '\0')
            break;
        ++p;
        switch (type) {
            case 'd':
            case 'i': {
                const int32_t value =
                    is_long ? va_arg(args, int32_t) : static_cast<int16_t>(va_arg(args, int));
                const uint32_t magnitude =
                    value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
                put_number(out, conversion, value < 0, magnitude, 10, false);
                break;
            }
            case 'u':
            case 'x':
            case 'X': {
                const uint32_t value =
                    is_long ? va_arg(args, uint32_t) : static_cast<uint16_t>(va_arg(args, int));
                put_number(out, conversion, false, value, type == 'u' ? 10 : 16, type == 'X');
                break;
            }
            case 'c': {
                const char c = static_cast<char>(va_arg(args, int));
                put_padded(out, conversion, "", std::string_view(&c, 1));
                break;
            }
            case 's': {
                const char* text = va_arg(args, const char*);
                if (!text)
                    text = "(null)";
                const size_t length = conversion.precision >= 0
                                          ? strnlen(text, static_cast<size_t>(conversion.precision))
                                          : std::strlen(text);
                put_padded(out, conversion, "", std::string_view(text, length));
                break;
            }
            default:
                // "%%", and any letter wsprintf does not know, stand for themselves.
                out.put(type);
                break;
        }
    }
    va_end(args);
    return out.finish();
}
