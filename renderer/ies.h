// Light profiles: IES photometric files (LM-63) with vertical angles from the emitter's normal.
#pragma once

#include <string>
#include <vector>

namespace zr {

struct IesProfile {
    std::vector<float> vertical;   // degrees, ascending, 0 = along the emitter's normal
    std::vector<float> horizontal; // degrees, ascending
    // candela[h * vertical.size() + v], multiplier applied
    std::vector<float> candela;
    float maxCandela = 0;

    // Relative intensity in 0..1 towards vertical angle `gamma` and horizontal angle `phi`
    // (degrees), interpolated; 0 beyond the last vertical angle.
    float relative(float gamma, float phi) const;
};

// Parses the text of an IES file. Throws std::runtime_error with a message that names the
// problem ("no TILT line", "the number of vertical angles is not a number", ...) when the text is
// not a complete profile, when angles are not ascending, or when it claims more than 100000
// values.
IesProfile parseIes(const std::string& text);

// Reads and parses the file at `path`; the message names the file.
IesProfile readIesFile(const std::string& path);

} // namespace zr
