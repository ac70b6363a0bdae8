/*
 * Parses the numeric text of an IES light profile into an IesProfile and answers intensity queries
 * on it. A Numbers cursor starts just after the TILT line and reads comma- or whitespace-separated
 * finite numbers, throwing a message that names the value it expected. parseIes reads the header
 * fields in their fixed order, keeps only the multiplier, the angle lists and the scaled candela
 * grid, and checks both angle lists. readIesFile adds the file name to any parse error.
 * IesProfile::relative folds the horizontal angle by the profile's symmetry, then interpolates the
 * grid bilinearly and divides by the largest value.
 */
#include "renderer/ies.h"

#include "util/parser.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zr {

namespace {

// A forward-only cursor over the text from offset `at`; each call consumes exactly one value, so
// callers must read fields in file order.
class Numbers {
public:
    Numbers(const std::string& text, std::size_t at)
        : parser_(text.data() + at, text.size() - at) {}
    // `what` only feeds the messages: running out of text gives "the file ends before WHAT", while
    // an unparsable, infinite or NaN value gives "WHAT is not a number".
    double next(const char* what) {
        skip();
        double v = 0;
        if (parser_.atEnd()) {
            throw std::runtime_error(std::string("the file ends before ") + what);
        }
        if (!parser_.parseDouble(v) || !(std::isfinite(v))) {
            throw std::runtime_error(std::string(what) + " is not a number");
        }
        return v;
    }
    // Accepts only whole numbers within low..high inclusive: with low 0, "3.0" gives 3, while
    // "2.5" and "-1" throw "out of range". The range is checked before the conversion, so int(v)
    // never truncates or overflows.
    int count(const char* what, int low, int high) {
        const double v = next(what);
        if (v != std::floor(v) || v < low || v > high) {
            throw std::runtime_error(std::string(what) + " is out of range");
        }
        return int(v);
    }

private:
    // Commas may sit between runs of whitespace, so "1, 2,,3" reads as 1, 2 and 3.
    void skip() {
        parser_.skipWhitespace();
        while (parser_.parseChar(',')) {
            parser_.skipWhitespace();
        }
    }
    Parser parser_;
};

// Requires strictly rising values, so two equal neighbours fail; lists of zero or one element
// pass. NaN cannot reach here because next() rejects it.
void ascending(const std::vector<float>& v, const char* what) {
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (!(v[i] > v[i - 1])) {
            throw std::runtime_error(std::string("the ") + what + " are not ascending");
        }
    }
}

// Returns the fraction t in 0..1 between angles[index] and angles[index + 1], clamped at both
// ends. Example: angles {0, 45, 90} and a = 60 give index 1 and t = (60 - 45) / 45 = 1/3. A single
// angle gives index 0 and t 0, so the caller must clamp index + 1.
float interpolate(const std::vector<float>& angles, float a, int& index) {
    if (angles.size() == 1 || a <= angles.front()) {
        index = 0;
        return 0;
    }
    if (a >= angles.back()) {
        index = int(angles.size()) - 2;
        return 1;
    }
    // upper_bound finds the first angle greater than `a`, so index is the last angle not above
    // `a`; since `a` lies strictly inside the range here, index stays within 0..size-2.
    const auto it = std::upper_bound(angles.begin(), angles.end(), a);
    index = int(it - angles.begin()) - 1;
    return (a - angles[std::size_t(index)]) /
           (angles[std::size_t(index) + 1] - angles[std::size_t(index)]);
}

} // namespace

// Any text before "TILT=" (the keyword lines) is skipped unread; the numbers start on the line
// after it.
IesProfile parseIes(const std::string& text) {
    const std::size_t tilt = text.find("TILT=");
    if (tilt == std::string::npos) {
        throw std::runtime_error("no TILT line");
    }
    std::size_t lineEnd = text.find('\n', tilt);
    if (lineEnd == std::string::npos) {
        throw std::runtime_error("the file ends after the TILT line");
    }
    // The mode is whatever follows the five characters "TILT=" on that line; trailing CR and
    // spaces are removed so files with CRLF line ends still match "NONE".
    std::string mode = text.substr(tilt + 5, lineEnd - tilt - 5);
    while (!mode.empty() && (mode.back() == '\r' || mode.back() == ' ')) {
        mode.pop_back();
    }
    Numbers n(text, lineEnd + 1);
    // The tilt block is read only to skip it: the geometry, the pair count, then that many angles
    // followed by that many factors (2 * pairs values).
    if (mode == "INCLUDE") {
        n.next("the lamp-to-luminaire geometry");
        const int pairs = n.count("the number of tilt angles", 0, 100000);
        for (int i = 0; i < 2 * pairs; ++i) {
            n.next("a tilt value");
        }
    } else if (mode != "NONE") {
        throw std::runtime_error("TILT=" + mode + " is not supported (only NONE and INCLUDE)");
    }
    // The lamp count, lumens, photometric type, units, dimensions and ballast fields are read only
    // to check them and move past them.
    n.count("the number of lamps", 0, 1000000);
    n.next("the lumens per lamp");
    const double multiplier = n.next("the candela multiplier");
    const int numVertical = n.count("the number of vertical angles", 1, 100000);
    const int numHorizontal = n.count("the number of horizontal angles", 1, 100000);
    // The product is formed in double so that two counts of 100000 cannot overflow int; the limit
    // also keeps numVertical * numHorizontal in the candela loop within int.
    if (double(numVertical) * numHorizontal > 100000) {
        throw std::runtime_error("more than 100000 candela values");
    }
    n.count("the photometric type", 1, 3);
    n.count("the units type", 1, 2);
    n.next("the width");
    n.next("the length");
    n.next("the height");
    n.next("the ballast factor");
    n.next("the ballast-lamp factor");
    n.next("the input watts");
    IesProfile p;
    for (int i = 0; i < numVertical; ++i) {
        p.vertical.push_back(float(n.next("a vertical angle")));
    }
    for (int i = 0; i < numHorizontal; ++i) {
        p.horizontal.push_back(float(n.next("a horizontal angle")));
    }
    // Both lists are checked only after both have been read, so an error in the numbers is
    // reported before an ordering error.
    ascending(p.vertical, "vertical angles");
    ascending(p.horizontal, "horizontal angles");
    for (int i = 0; i < numVertical * numHorizontal; ++i) {
        // Values come in file order, every vertical value for one horizontal angle before the
        // next, which gives the layout candela[h * nv + v]. A negative multiplier turns any
        // nonzero value negative and is rejected here.
        const double c = n.next("a candela value") * multiplier;
        if (c < 0) {
            throw std::runtime_error("a candela value is negative");
        }
        p.candela.push_back(float(c));
        // When every value is 0, maxCandela stays 0 and relative() returns 0 for all directions.
        p.maxCandela = std::max(p.maxCandela, float(c));
    }
    return p;
}

// The file is read whole in binary mode, so CR bytes reach parseIes, which strips them from the
// TILT line and treats them elsewhere as whitespace.
IesProfile readIesFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot open light profile '" + path + "'");
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return parseIes(text.str());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("light profile '" + path + "' does not load: " + e.what());
    }
}

// Directions outside the vertical range, or a profile with no positive value, give 0.
float IesProfile::relative(float gamma, float phi) const {
    if (maxCandela <= 0 || gamma > vertical.back() || gamma < vertical.front()) {
        return 0;
    }
    // Horizontal symmetry by the last horizontal angle.
    const float last = horizontal.back();
    // Wraps phi into 0..360: -30 gives fmod -30, plus 360 is 330, and the outer fmod keeps 330.
    phi = std::fmod(std::fmod(phi, 360.0f) + 360.0f, 360.0f);
    // A single horizontal angle means the profile is the same at every azimuth.
    if (horizontal.size() == 1) {
        phi = horizontal[0];
    } else if (last <= 90.0f) {
        phi = std::fmod(phi, 180.0f);
        phi = phi > 90.0f ? 180.0f - phi : phi;
    } else if (last <= 180.0f) {
        phi = phi > 180.0f ? 360.0f - phi : phi;
    }
    int vi = 0, hi = 0;
    const float vt = interpolate(vertical, gamma, vi);
    const float ht = horizontal.size() == 1 ? 0 : interpolate(horizontal, phi, hi);
    const std::size_t nv = vertical.size();
    // Indices are clamped, so the index + 1 taken in the single-angle and last-angle cases reads
    // the last row or column again.
    auto c = [&](int h, int v) {
        const int hh = std::min(h, int(horizontal.size()) - 1);
        const int vv = std::min(v, int(nv) - 1);
        return candela[std::size_t(hh) * nv + std::size_t(vv)];
    };
    // Bilinear blend: interpolate along the vertical angle in the two horizontal columns, then
    // between those columns by ht.
    const float a = c(hi, vi) * (1 - vt) + c(hi, vi + 1) * vt;
    const float b = c(hi + 1, vi) * (1 - vt) + c(hi + 1, vi + 1) * vt;
    return (a * (1 - ht) + b * ht) / maxCandela;
}

} // namespace zr
