// The medium a specular or glossy transparent material names, read from the material file's
// medium elements into the helper's medium parameters.
#include "commands/import_zvm_convert.h"

#include "objects/material_helper_ids.h"
#include "plugin/host/container.h"
#include "plugin/host/text_number.h"

namespace {

// The first text node of the child `name`, when there is one.
const char* text(const TiXmlElement& parent, const char* name) {
    // Null when there is no such child or when its first node is not text; every setter below
    // reads null as "leave this helper parameter as it is".
    const TiXmlElement* e = parent.FirstChildElement(name);
    return e != nullptr ? e->GetText() : nullptr;
}

// Writes only when the child has text, so an absent element keeps whatever the helper already
// holds. The text goes through the host's text-to-real conversion, where a malformed number reads
// as 0.
void setReal(HostContainer& h, int32_t id, const TiXmlElement& parent, const char* name) {
    if (const char* t = text(parent, name)) {
        h.setReal(id, textToReal(t));
    }
}

// Like setReal, but the child's text goes through the host's text-to-integer conversion before it
// is stored.
void setInt(HostContainer& h, int32_t id, const TiXmlElement& parent, const char* name) {
    if (const char* t = text(parent, name)) {
        h.setInt(id, textToInt(t));
    }
}

// Stores the child's text unchanged, with no number conversion; the wavelength bounds and the
// tabulated values stay text this way.
void setText(HostContainer& h, int32_t id, const TiXmlElement& parent, const char* name) {
    if (const char* t = text(parent, name)) {
        h.setString(id, t);
    }
}

// The colour of an rgb spectrum element's rgb text, brought into 0..1.
NormalisedColour rgbColour(const TiXmlElement& rgb) {
    // A missing rgb text becomes the empty string, which rgbText reads as 0 0 0.
    const char* t = text(rgb, "rgb");
    const Zarvex::Vec3 v = rgbText(t != nullptr ? t : "");
    // Example: "2 1 0.5" normalises to 1, 0.5, 0.25 with factor 2.
    return normaliseColour(v.x, v.y, v.z);
}

// Where one coefficient spectrum's values go.
struct SpectrumParameters {
    // Each field is the id of a helper parameter, so one reader serves both absorption and
    // scattering.
    int32_t type;
    int32_t uniform, blackbody, peak, rgb, tabulated; // values of `type`
    int32_t value, temperature, gain;
    int32_t colour, scale, gamma;
    int32_t start, end, count, values;
    // Absorption keeps the colour that passes, 1 - the colour of the file.
    bool complement;
};

// Absorption inverts the colour: a file rgb of 0.2 0.5 1 is stored as the colour 0.8 0.5 0.
constexpr SpectrumParameters kAbsorption = {MATHELPER_ABSORPTION_TYPE,
                                            MATHELPER_ABSORPTION_UNIFORM,
                                            MATHELPER_ABSORPTION_BLACKBODY,
                                            MATHELPER_ABSORPTION_PEAK,
                                            MATHELPER_ABSORPTION_RGB,
                                            MATHELPER_ABSORPTION_TABULATED,
                                            MATHELPER_ABSORPTION_VALUE,
                                            MATHELPER_ABSORPTION_TEMPERATURE,
                                            MATHELPER_ABSORPTION_GAIN,
                                            MATHELPER_ABSORPTION_COLOUR,
                                            MATHELPER_ABSORPTION_SCALE,
                                            MATHELPER_ABSORPTION_GAMMA,
                                            MATHELPER_ABSORPTION_START,
                                            MATHELPER_ABSORPTION_END,
                                            MATHELPER_ABSORPTION_COUNT,
                                            MATHELPER_ABSORPTION_VALUES,
                                            true};

constexpr SpectrumParameters kScattering = {MATHELPER_SCATTERING_TYPE,
                                            MATHELPER_SCATTERING_UNIFORM,
                                            MATHELPER_SCATTERING_BLACKBODY,
                                            MATHELPER_SCATTERING_PEAK,
                                            MATHELPER_SCATTERING_RGB,
                                            MATHELPER_SCATTERING_TABULATED,
                                            MATHELPER_SCATTERING_VALUE,
                                            MATHELPER_SCATTERING_TEMPERATURE,
                                            MATHELPER_SCATTERING_GAIN,
                                            MATHELPER_SCATTERING_COLOUR,
                                            MATHELPER_SCATTERING_SCALE,
                                            MATHELPER_SCATTERING_GAMMA,
                                            MATHELPER_SCATTERING_START,
                                            MATHELPER_SCATTERING_END,
                                            MATHELPER_SCATTERING_COUNT,
                                            MATHELPER_SCATTERING_VALUES,
                                            false};

// Every spectrum form present is read in this order, so the last one present sets the type.
void readCoefficientSpectrum(HostContainer& h, const TiXmlElement& spectrum,
                             const SpectrumParameters& p) {
    // Each form that is present writes its own values. Example: a spectrum with both uniform and
    // rgb stores the uniform value and the rgb colour, and the type ends as rgb.
    if (const TiXmlElement* e = spectrum.FirstChildElement("uniform")) {
        h.setInt(p.type, p.uniform);
        setReal(h, p.value, *e, "value");
    }
    if (const TiXmlElement* e = spectrum.FirstChildElement("blackbody")) {
        h.setInt(p.type, p.blackbody);
        setReal(h, p.temperature, *e, "temperature");
        setReal(h, p.gain, *e, "gain");
    }
    // Only the type is set for a peak spectrum; none of its values are read.
    if (spectrum.FirstChildElement("peak") != nullptr) {
        h.setInt(p.type, p.peak);
    }
    if (const TiXmlElement* e = spectrum.FirstChildElement("rgb")) {
        h.setInt(p.type, p.rgb);
        const NormalisedColour c = rgbColour(*e);
        const Vector colour(Real(c.red), Real(c.green), Real(c.blue));
        // The complement is taken after normalising, and the scale is kept. Example: absorption
        // rgb "2 1 0.5" becomes 1, 0.5, 0.25, is stored as the colour 0, 0.5, 0.75, and scale 2 is
        // written.
        h.setVector(p.colour, p.complement ? Vector(1, 1, 1) - colour : colour);
        h.setReal(p.scale, Real(c.factor));
        setReal(h, p.gamma, *e, "gamma");
    }
    if (const TiXmlElement* e = spectrum.FirstChildElement("regular_tabulated")) {
        h.setInt(p.type, p.tabulated);
        setText(h, p.start, *e, "start_wavelength");
        setText(h, p.end, *e, "end_wavelength");
        // Only the count is converted to a number; the start, the end and the value list stay
        // text.
        setInt(h, p.count, *e, "num_values");
        setText(h, p.values, *e, "values");
    }
}

// A henyey_greenstein child is checked after uniform, so when both are present the type ends as
// Henyey-Greenstein.
void readPhaseFunction(HostContainer& h, const TiXmlElement& phase) {
    if (phase.FirstChildElement("uniform") != nullptr) {
        h.setInt(MATHELPER_PHASE_FUNCTION, MATHELPER_PHASE_UNIFORM);
    }
    const TiXmlElement* hg = phase.FirstChildElement("henyey_greenstein");
    if (hg == nullptr) {
        return;
    }
    h.setInt(MATHELPER_PHASE_FUNCTION, MATHELPER_PHASE_HENYEY_GREENSTEIN);
    // Without g_spectrum the type is still Henyey-Greenstein, but every g parameter keeps its
    // previous value.
    const TiXmlElement* g = hg->FirstChildElement("g_spectrum");
    if (g == nullptr) {
        return;
    }
    if (const TiXmlElement* e = g->FirstChildElement("uniform")) {
        h.setInt(MATHELPER_G_TYPE, MATHELPER_G_UNIFORM);
        setReal(h, MATHELPER_G_VALUE, *e, "value");
    }
    if (const TiXmlElement* e = g->FirstChildElement("rgb")) {
        h.setInt(MATHELPER_G_TYPE, MATHELPER_G_RGB);
        const NormalisedColour c = rgbColour(*e);
        // The colour is normalised, but its factor is dropped because g has no scale parameter.
        // Example: "2 1 0.5" is stored as 1, 0.5, 0.25.
        h.setReal(MATHELPER_G_RED, Real(c.red));
        h.setReal(MATHELPER_G_GREEN, Real(c.green));
        h.setReal(MATHELPER_G_BLUE, Real(c.blue));
        setReal(h, MATHELPER_G_GAMMA, *e, "gamma");
    }
}

} // namespace

void ZvmMaterialImporter::importMedium(HostContainer& h, const TiXmlElement& scenedata,
                                       const std::string& mediumName) {
    // The first medium whose name text equals mediumName wins. Mediums without a name are skipped,
    // and later duplicates are never reached.
    const TiXmlElement* medium = scenedata.FirstChildElement("medium");
    for (; medium != nullptr; medium = medium->NextSiblingElement("medium")) {
        const char* name = text(*medium, "name");
        if (name != nullptr && mediumName == name) {
            break;
        }
    }
    // An unknown name, or a medium without precedence text, leaves the helper wholly untouched,
    // even when the medium has a basic element.
    if (medium == nullptr || text(*medium, "precedence") == nullptr) {
        return;
    }
    setInt(h, MATHELPER_PRECEDENCE, *medium, "precedence");
    // Without a basic element only the precedence is written, and the medium type is not set.
    const TiXmlElement* basic = medium->FirstChildElement("basic");
    if (basic == nullptr) {
        return;
    }
    h.setInt(MATHELPER_MEDIUM_TYPE, MATHELPER_MEDIUM_BASIC);
    setReal(h, MATHELPER_MEDIUM_IOR, *basic, "ior");
    setReal(h, MATHELPER_CAUCHY_B_COEFF, *basic, "cauchy_b_coeff");
    // The absorption spectrum is optional; without it, the absorption parameters keep their
    // values.
    if (const TiXmlElement* a = basic->FirstChildElement("absorption_coefficient_spectrum")) {
        readCoefficientSpectrum(h, *a, kAbsorption);
    }
    const TiXmlElement* sss = basic->FirstChildElement("subsurface_scattering");
    if (sss == nullptr) {
        return;
    }
    // Subsurface scattering is switched on as soon as the element exists, even when it has no
    // scattering spectrum or phase function inside.
    h.setBool(MATHELPER_SUBSURFACE_SCATTERING, true);
    if (const TiXmlElement* s = sss->FirstChildElement("scattering_coefficient_spectrum")) {
        readCoefficientSpectrum(h, *s, kScattering);
    }
    if (const TiXmlElement* phase = sss->FirstChildElement("phase_function")) {
        readPhaseFunction(h, *phase);
    }
}
