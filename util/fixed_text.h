// Fixed-point number texts without printf: the characters printf's "%0W.Df" writes in the C
// locale, for a fraction of its cost and whatever locale the process runs in (printf would write
// a decimal comma in some). Scene files print millions of numbers this way.
#pragma once

#include <cstddef>
#include <string>

// The buffer size writeFixed needs at most: sign, 39 integer digits, point, 9 decimals, padding.
constexpr std::size_t kFixedTextCapacity = 64;

// Writes `value` (as the double it converts to, as printf receives it) to `out` exactly as
// snprintf(out, n, "%0*.*f", width, decimals, double(value)) does in the C locale: rounded to
// nearest with ties to even on the exact binary value, "-" for negative values including -0
// and values that round to zero, zeros after the sign up to `width` characters. Not-a-number
// and infinities as printf writes them ("nan", "-nan", "inf", "-inf"), padded with blanks on
// the left to `width`. Preconditions: 0 <= decimals <= 9, 0 <= width <= 16, `out` has room for
// kFixedTextCapacity characters. Returns the end of the text (no NUL is written). Never throws.
char* writeFixed(char* out, float value, int decimals, int width);

// The same, appended to `text`.
void appendFixed(std::string& text, float value, int decimals, int width);
