/*
 * Converts between numbers and text in the host's manner. Both readers trim blanks, drop one
 * leading '+', parse with std::from_chars and answer 0 unless the whole remaining text is one
 * number in range, while realToText writes the shortest round-trip form with std::to_chars.
 */
#include "plugin/host/text_number.h"

#include <charconv>
#include <cmath>

namespace {

// The text without blanks around it.
std::string_view trimmed(const std::string& text) {
    std::string_view s(text);
    while (!s.empty() &&
           (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) {
        s.remove_prefix(1);
    }
    while (!s.empty() &&
           (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

} // namespace

Real textToReal(const std::string& text) {
    std::string_view s = trimmed(text);
    // std::from_chars accepts a '-' but not a '+', so one '+' is removed first: " +2.5 " reads as
    // 2.5, while "2.5x" gives 0 because end stops before the x.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    // 3.4028234663852886e38 is the largest finite float, so a double such as 1e39 that Real cannot
    // hold gives 0 rather than infinity.
    if (s.empty() || error != std::errc() || end != s.data() + s.size() || !std::isfinite(value) ||
        std::fabs(value) > 3.4028234663852886e38) {
        return 0;
    }
    return Real(value);
}

int32_t textToInt(const std::string& text) {
    std::string_view s = trimmed(text);
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) {
        return 0;
    }
    return value;
}

std::string realToText(Real value) {
    // -0 compares equal to 0, so it also prints as "0".
    if (!std::isfinite(value) || value == 0) {
        return "0";
    }
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}
