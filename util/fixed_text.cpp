#include "util/fixed_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint64_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                     100000, 1000000, 10000000, 100000000, 1000000000};

// The digits of `value` with `decimals` decimals, without its sign, when it is m * 2^e with
// m < 2^24 and the result fits 64 bits: m * 10^decimals * 2^e rounded to the nearest integer
// with ties to even is exactly what printf rounds the binary value to. Null when the value is
// too large for the shortcut. A `kDecimals` of 0 or more stands for `decimals`: the scene's
// formats, whose divisions by 10^decimals then compile to multiplications.
template <int kDecimals> char* writeExactFixed(char* out, float value, int runtimeDecimals) {
    const int decimals = kDecimals >= 0 ? kDecimals : runtimeDecimals;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const uint32_t exponentField = (bits >> 23) & 0xFFu;
    const uint64_t mantissa =
        exponentField == 0 ? (bits & 0x7FFFFFu) : ((bits & 0x7FFFFFu) | 0x800000u);
    const int exponent = exponentField == 0 ? -149 : int(exponentField) - 150;
    const uint64_t scale = kPowersOfTen[decimals];
    uint64_t scaled = 0;
    if (exponent >= 0) {
        // An integer below 2^63, times 10^decimals below 2^64 only when small enough.
        if (exponent > 39 || (mantissa << exponent) > UINT64_MAX / scale) {
            return nullptr;
        }
        scaled = (mantissa << exponent) * scale;
    } else {
        // m * 10^decimals < 2^24 * 10^9 < 2^54: exact.
        const uint64_t n = mantissa * scale;
        const int shift = -exponent;
        if (shift < 64) {
            scaled = n >> shift;
            const uint64_t rest = n & ((uint64_t(1) << shift) - 1);
            const uint64_t half = uint64_t(1) << (shift - 1);
            if (rest > half || (rest == half && (scaled & 1) != 0)) {
                ++scaled;
            }
        }
        // Else the value is below 2^54 / 2^64 of a unit: it rounds to zero.
    }
    out = std::to_chars(out, out + 24, scaled / scale).ptr;
    if (decimals > 0) {
        *out++ = '.';
        uint64_t fraction = scaled % scale;
        for (int i = decimals; i > 0; --i) {
            out[i - 1] = char('0' + fraction % 10);
            fraction /= 10;
        }
        out += decimals;
    }
    return out;
}

} // namespace

char* writeFixed(char* out, float value, int decimals, int width) {
    char text[kFixedTextCapacity];
    char* end = nullptr;
    const bool negative = std::signbit(value);
    bool finite = std::isfinite(value);
    if (finite && decimals >= 0 && decimals <= 9) {
        char* digits = text + (negative ? 1 : 0);
        switch (decimals) {
        case 6:
            end = writeExactFixed<6>(digits, value, decimals);
            break;
        case 8:
            end = writeExactFixed<8>(digits, value, decimals);
            break;
        default:
            end = writeExactFixed<-1>(digits, value, decimals);
            break;
        }
        if (end != nullptr && negative) {
            text[0] = '-';
        }
    }
    if (end == nullptr && finite) {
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
    } else if (!finite) {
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
