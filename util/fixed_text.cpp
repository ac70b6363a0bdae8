#include "util/fixed_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

char* writeFixed(char* out, float value, int decimals, int width) {
    char text[kFixedTextCapacity];
    char* end = nullptr;
    const bool negative = std::signbit(value);
    bool finite = std::isfinite(value);
    if (finite) {
        // Ryu's fixed-precision conversion: exact, ties to even, as glibc's printf.
        end = std::to_chars(text, text + sizeof text, double(value), std::chars_format::fixed,
                            decimals)
                  .ptr;
        if (negative && text[0] != '-') {
            // -0 prints with its sign.
            std::memmove(text + 1, text, std::size_t(end - text));
            text[0] = '-';
            ++end;
        }
    } else {
        char* p = text;
        if (negative) {
            *p++ = '-';
        }
        std::memcpy(p, std::isnan(value) ? "nan" : "inf", 3);
        end = p + 3;
    }
    const std::ptrdiff_t length = end - text;
    const std::ptrdiff_t padding = width > length ? width - length : 0;
    char* o = out;
    if (padding > 0 && finite) {
        // Zeros go between the sign and the digits.
        const std::size_t sign = text[0] == '-' ? 1 : 0;
        std::memcpy(o, text, sign);
        o += sign;
        std::memset(o, '0', std::size_t(padding));
        o += padding;
        std::memcpy(o, text + sign, std::size_t(length) - sign);
        return o + (length - std::ptrdiff_t(sign));
    }
    std::memset(o, ' ', std::size_t(padding));
    o += padding;
    std::memcpy(o, text, std::size_t(length));
    return o + length;
}

void appendFixed(std::string& text, float value, int decimals, int width) {
    char buffer[kFixedTextCapacity];
    text.append(buffer, writeFixed(buffer, value, decimals, width));
}
