// The host's conversions between numbers and text, as plug-ins use them for values typed by
// users or read from files outside the strict readers. Locale-independent.
#pragma once

#include "plugin/host/types.h"

#include <cstdint>
#include <string>

// The number `text` holds, with blanks around it allowed; 0 for text that is not a number as a
// whole (empty, words, a number followed by other characters), as the host answers. Values
// beyond the single-precision range give 0 too. Does not throw.
Real textToReal(const std::string& text);
// As textToReal for a whole decimal number with an optional sign; 0 beyond the 32-bit range.
int32_t textToInt(const std::string& text);
// The shortest text that reads back as the same single-precision value ("400", "0.25",
// "1e-07"); "0" for zero, infinities and NaN. Does not throw except std::bad_alloc.
std::string realToText(Real value);
