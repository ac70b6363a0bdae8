/*
 * Reads an XML scene file and the files it includes into a Scene, checks every element against a
 * table of allowed children, and collects errors and warnings with their file and row instead of
 * stopping at the first problem. readScene creates a Reader, and its readSceneFile loads the
 * document and hands the root to readTop. The read functions build lists of Rules and pass them to
 * children, which sends each child element to its rule's callback. Leaf helpers parse element text
 * and return a fallback after reporting. A stack of Places tracks the file being read, and names
 * resolve in document order, so a material, medium or mesh must appear before anything that uses
 * it.
 */
#include "renderer/scene_reader.h"

#include "renderer/ies.h"
#include "renderer/image_io.h"
#include "renderer/spectrum.h"
#include "util/parser.h"
#include "util/xml_parse.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace zr {

namespace {

// Radiance of blackbody and peak emission with gain 1, in the renderer's unit (1000 cd/m2).
constexpr float kEmissionUnit = 10.0f;
// Counts included files below the scene file: readInclude refuses a new include once the stack of
// places holds 33 entries, so the scene file plus 32 nested includes is the deepest chain.
constexpr int kMaxIncludeDepth = 32;

// One allowed child element. read is called for each occurrence that is accepted. required makes
// its absence an error, and repeat allows it more than once. Both flags default to false, so most
// single-use elements need only a name and a callback.
struct Rule {
    const char* name;
    std::function<void(const TiXmlElement*)> read;
    bool required = false;
    bool repeat = false;
};

// Wraps a name or value in single quotes for messages, so empty or space-padded text stays
// visible.
std::string q(const std::string& s) {
    return "'" + s + "'";
}

// Strips spaces, tabs, carriage returns and newlines from both ends. An all-blank or empty string
// gives an empty result, since find_first_not_of returns npos before substr could be reached.
std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) {
        return std::string();
    }
    const std::size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

// Holds the state of one read: the options, the scene being filled, the diagnostics sink, the
// include stack and the per-path caches. It writes into the caller's Scene and Diagnostics through
// references, so both must outlive it, which readScene ensures by keeping all three on its stack.
class Reader {
public:
    Reader(const ReadOptions& options, Scene& scene, Diagnostics& diagnostics)
        : options_(options), scene_(scene), diag_(diagnostics) {}

    void readSceneFile(const std::string& path);

private:
    // One file on the include stack: its path as used for messages, and the directory that
    // relative paths inside it resolve against.
    struct Place {
        std::string path;
        std::string directory;
    };

    // --- diagnostics
    std::string where(const TiXmlNode* n) const {
        // Prefixes messages with the current file and the node's row. A null node gives row 0,
        // which is the form load uses for the scene file itself.
        return place().path + ":" + std::to_string(n != nullptr ? n->Row() : 0) + ": ";
    }
    void error(const TiXmlNode* n, const std::string& message) {
        diag_.errors.push_back(where(n) + message);
    }
    void warning(const TiXmlNode* n, const std::string& message) {
        diag_.warnings.push_back(where(n) + message);
    }
    // The innermost file being read. The stack is never empty while elements are read, because
    // readSceneFile pushes the scene file before loading it.
    const Place& place() const { return places_.back(); }

    // --- documents
    bool load(const std::string& path, const TiXmlNode* from, const std::string& what,
              TiXmlDocument& document);

    // --- structure
    void children(const TiXmlElement* e, const std::vector<Rule>& rules);
    // The helpers below report their own errors and return a fallback, so callers can keep reading
    // and collect every problem in one pass.
    bool leafText(const TiXmlElement* e, std::string& out);
    std::string text(const TiXmlElement* e);
    bool number(const TiXmlElement* e, double& out);
    float real(const TiXmlElement* e, float fallback = 0);
    int integer(const TiXmlElement* e, int fallback = 0);
    bool boolean(const TiXmlElement* e);
    Vec3 vector(const TiXmlElement* e);
    bool numbers(const TiXmlElement* e, std::size_t count, std::vector<double>& out);
    void empty(const TiXmlElement* e);
    // Accepts an element whose content is not checked at all, unlike empty, which refuses any
    // child.
    void ignored(const TiXmlElement* e) { (void)e; }

    // --- scene elements
    void readTop(const TiXmlElement* root, bool sceneFile);
    // The read functions below fill scene_ directly or through the references they are given.
    // Several only check elements that the path tracer does not use, so the scene is still
    // validated in full.
    void readSettings(const TiXmlElement* e);
    void readFilter(const TiXmlElement* e);
    void readCamera(const TiXmlElement* e);
    void readApertureShape(const TiXmlElement* e);
    std::string imagePath(const TiXmlElement* e, const char* what);
    void readToneMapping(const TiXmlElement* e);
    void readSkylight(const TiXmlElement* e);
    void readBackground(const TiXmlElement* e);
    void readBackgroundSettings(const TiXmlElement* e);
    int readMaterial(const TiXmlElement* e);
    void readMaterialType(const TiXmlElement* e, Material& m);
    void readTextureDefinition(const TiXmlElement* e, Material& m);
    void readParam(const TiXmlElement* e, Material& m, Param& p, bool colour);
    Vec3 readSpectrum(const TiXmlElement* container);
    Vec3 readSpectrumElement(const TiXmlElement* e);
    void readMedium(const TiXmlElement* e);
    void readInclude(const TiXmlElement* e);
    void readAlias(const TiXmlElement* e);
    void readMesh(const TiXmlElement* e);
    void readModel(const TiXmlElement* e, bool portal);
    void readSphere(const TiXmlElement* e);
    void readLayerName(const TiXmlElement* e);
    EmissionScale readEmissionScale(const TiXmlElement* e);
    // Resolves a material name against the names and aliases defined so far. user names the
    // referring element for the message. The result is -1 when the name is unknown.
    int materialNamed(const TiXmlElement* at, const std::string& name, const std::string& user);

    // Loads an image once per path. Both functions keep failures in their caches as null, so a
    // missing file shared by several elements is reported only at its first use.
    std::shared_ptr<const Image> image(const TiXmlElement* at, const std::string& path,
                                       const char* what);
    std::shared_ptr<const IesProfile> profile(const TiXmlElement* at, const std::string& path);

    // Read settings such as drive mappings and the renderer's own directory, owned by the caller.
    const ReadOptions& options_;
    Scene& scene_;
    Diagnostics& diag_;
    // Include stack, with the scene file at the bottom; readInclude pushes and pops around each
    // included document.
    std::vector<Place> places_;
    // Caches keyed by the path that was checked, holding null for files that failed.
    std::map<std::string, std::shared_ptr<const Image>> images_;
    std::map<std::string, std::shared_ptr<const IesProfile>> profiles_;
    std::set<std::string> failedFiles_;
    // Medium name to index into scene_.media, filled in document order. A later medium of the same
    // name replaces the entry, so internal_medium_name finds the latest one before it.
    std::map<std::string, int> mediumIndex_;
    // Set by readCamera and readSettings so readSceneFile can report a missing camera or
    // renderer_settings after the whole tree, includes among them, has been read.
    bool sawCamera_ = false;
    bool sawSettings_ = false;
};

// Reads a whole file and parses it as XML into document. It returns false after one error for a
// missing, unreadable or unparsable file. from is null only for the scene file, whose messages are
// then keyed to the file's own path instead of to an including element.
bool Reader::load(const std::string& path, const TiXmlNode* from, const std::string& what,
                  TiXmlDocument& document) {
    std::error_code ec;
    // A directory or missing path fails here before any stream is opened; the error_code keeps
    // filesystem failures from throwing.
    if (path.empty() || !fs::is_regular_file(path, ec)) {
        if (from == nullptr) {
            diag_.errors.push_back(path + ":0: " + what + " does not exist");
        } else {
            error(from, what + " " + q(path) + " does not exist");
        }
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // End of file sets failbit together with eofbit after a complete read, so only a failure
    // without eof counts as a read error.
    if (!in.good() && !in.eof()) {
        error(from, "cannot read " + what + " " + q(path));
        return false;
    }
    const std::string content = buffer.str();
    // parseXmlDocument is tried first. The code below only works out a reason to show when it
    // refuses the content.
    if (parseXmlDocument(content, document)) {
        return true;
    }
    std::string why;
    int row = 0;
    // Too deep a nesting is named first, and the probe parse is not run on such a document.
    if (xmlNestingDepth(content) > kMaxXmlNestingDepth) {
        why = "elements nest deeper than " + std::to_string(kMaxXmlNestingDepth) + " levels";
    } else {
        // A second, plain TinyXML parse supplies the description and row of a syntax error. If it
        // parses cleanly, the refusal is reported as the text not being one complete document.
        TiXmlDocument probe;
        probe.Parse(content.c_str());
        if (probe.Error()) {
            why = probe.ErrorDesc();
            row = probe.ErrorRow();
        } else {
            why = "the text is not one complete XML document";
        }
    }
    if (from == nullptr) {
        diag_.errors.push_back(path + ":" + std::to_string(row) + ": " + what +
                               " does not parse: " + why);
    } else {
        error(from, what + " " + q(path) + " does not parse: " + why + " (line " +
                        std::to_string(row) + ")");
    }
    return false;
}

// Checks and dispatches the children of e against rules. Non-blank text is an error, comments and
// declarations are skipped, and an unknown element is reported and skipped. A second occurrence of
// a non-repeating element is reported and not read, so the first one's value stands. After the
// loop, each required rule that matched nothing is reported against e.
void Reader::children(const TiXmlElement* e, const std::vector<Rule>& rules) {
    std::vector<int> seen(rules.size(), 0);
    for (const TiXmlNode* n = e->FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (n->Type() == TiXmlNode::TINYXML_TEXT) {
            // Only the first 40 characters of stray text go into the message, which keeps long
            // runs of text out of it.
            if (!trim(n->Value()).empty()) {
                error(n, "unexpected text " + q(trim(n->Value()).substr(0, 40)) + " in " +
                             q(e->Value()));
            }
            continue;
        }
        const TiXmlElement* c = n->ToElement();
        if (c == nullptr) {
            continue; // comments and declarations
        }
        std::size_t i = 0;
        // A linear search by name. Rule lists are short, and the first rule with a matching name
        // wins.
        while (i < rules.size() && c->ValueStr() != rules[i].name) {
            ++i;
        }
        if (i == rules.size()) {
            error(c, "unknown element " + q(c->ValueStr()) + " in " + q(e->Value()));
            continue;
        }
        // seen counts every occurrence, including refused duplicates, so the required check below
        // is not fooled by an element that appeared only twice.
        if (seen[i]++ > 0 && !rules[i].repeat) {
            error(c, "element " + q(c->ValueStr()) + " appears twice in " + q(e->Value()));
            continue;
        }
        rules[i].read(c);
    }
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (rules[i].required && seen[i] == 0) {
            error(e, q(e->Value()) + " lacks its " + q(rules[i].name) + " element");
        }
    }
}

// Collects the text of an element that must hold a value and no child elements. All text nodes are
// joined, and comments between them are passed over. The first child element is reported and makes
// it return false, with out cleared.
bool Reader::leafText(const TiXmlElement* e, std::string& out) {
    out.clear();
    for (const TiXmlNode* n = e->FirstChild(); n != nullptr; n = n->NextSibling()) {
        if (n->Type() == TiXmlNode::TINYXML_ELEMENT) {
            error(n, "element " + q(n->Value()) + " inside " + q(e->Value()) +
                         ", which holds a value");
            return false;
        }
        if (n->Type() == TiXmlNode::TINYXML_TEXT) {
            out += n->ValueStr();
        }
    }
    return true;
}

// Like leafText but drops the success flag; on a child element the error is already reported and
// the text is empty.
std::string Reader::text(const TiXmlElement* e) {
    std::string out;
    leafText(e, out);
    return out;
}

// Parses the trimmed text as one finite double. Empty text, trailing characters after the number
// and infinities or NaN are all reported the same way and return false.
bool Reader::number(const TiXmlElement* e, double& out) {
    std::string t;
    if (!leafText(e, t)) {
        return false;
    }
    t = trim(t);
    Parser p(t.data(), t.size());
    if (t.empty() || !p.parseDouble(out) || !p.atEnd() || !std::isfinite(out)) {
        error(e, q(t) + " is not a number (in " + q(e->Value()) + ")");
        return false;
    }
    return true;
}

// Adds a float range check to number. Magnitudes above 3.0e38 are refused, so the float conversion
// stays finite. Any failure returns fallback, which callers use to keep the field's default.
float Reader::real(const TiXmlElement* e, float fallback) {
    double v = 0;
    if (!number(e, v)) {
        return fallback;
    }
    if (std::fabs(v) > 3.0e38) {
        error(e, q(e->Value()) + " is out of range");
        return fallback;
    }
    return float(v);
}

// Parses the trimmed text as a 32-bit integer with nothing after it. The two extreme int32 values
// are reported out of range and give the fallback.
int Reader::integer(const TiXmlElement* e, int fallback) {
    std::string t;
    if (!leafText(e, t)) {
        return fallback;
    }
    t = trim(t);
    Parser p(t.data(), t.size());
    std::int32_t v = 0;
    if (t.empty() || !p.parseInt(v) || !p.atEnd()) {
        error(e, q(t) + " is not an integer (in " + q(e->Value()) + ")");
        return fallback;
    }
    if (v == INT32_MAX || v == INT32_MIN) {
        error(e, q(e->Value()) + " is out of range");
        return fallback;
    }
    return v;
}

// Only the exact words true and false, after trimming, are accepted. Other text is reported and
// reads as false, the same value as an explicit false.
bool Reader::boolean(const TiXmlElement* e) {
    const std::string t = trim(text(e));
    if (t == "true") {
        return true;
    }
    if (t != "false") {
        error(e, q(t) + " is not true or false (in " + q(e->Value()) + ")");
    }
    return false;
}

// Parses whitespace-separated finite numbers, each within the float range, and requires exactly
// count of them. For count 3, the text 1 2 3 passes, while 1 2 gives a count error and 1 2 x a
// format error. On any error, out is left partly filled and false is returned.
bool Reader::numbers(const TiXmlElement* e, std::size_t count, std::vector<double>& out) {
    std::string t;
    if (!leafText(e, t)) {
        return false;
    }
    out.clear();
    Parser p(t.data(), t.size());
    // Leading whitespace is skipped first, so the loop starts at a number or at the end of the
    // text.
    p.skipWhitespace();
    while (!p.atEnd()) {
        double v = 0;
        if (!p.parseDouble(v) || !std::isfinite(v) || std::fabs(v) > 3.0e38) {
            error(e, q(trim(t)) + " is not a list of " + std::to_string(count) + " numbers (in " +
                         q(e->Value()) + ")");
            return false;
        }
        out.push_back(v);
        // After each number the text must go on with whitespace or end, so two numbers run
        // together with another separator are refused.
        if (!p.skipWhitespace() && !p.atEnd()) {
            error(e, q(trim(t)) + " is not a list of " + std::to_string(count) + " numbers (in " +
                         q(e->Value()) + ")");
            return false;
        }
    }
    if (out.size() != count) {
        error(e, q(e->Value()) + " holds " + std::to_string(out.size()) + " numbers instead of " +
                     std::to_string(count));
        return false;
    }
    return true;
}

// Three numbers as a Vec3. On any failure it returns a default Vec3, and callers such as
// readCamera then check that value.
Vec3 Reader::vector(const TiXmlElement* e) {
    std::vector<double> v;
    if (!numbers(e, 3, v)) {
        return Vec3();
    }
    return Vec3(float(v[0]), float(v[1]), float(v[2]));
}

// Refuses any child element or non-blank text, for marker elements such as autofocus or box.
void Reader::empty(const TiXmlElement* e) {
    children(e, {});
}

// ------------------------------------------------------------------------------------------

void Reader::readSceneFile(const std::string& path) {
    // The scene's directory comes from the absolute path when the filesystem can produce it, and
    // from the path as given otherwise. It becomes the base for relative paths in the scene file.
    fs::path p(path);
    std::error_code ec;
    const fs::path absolute = fs::absolute(p, ec);
    scene_.file = path;
    scene_.directory = (ec ? p : absolute).parent_path().string();
    // The scene file is pushed before loading so that where() has a place even for errors raised
    // while loading.
    places_.push_back({path, scene_.directory});
    TiXmlDocument document;
    // A missing or unparsable scene file leaves the scene empty. Only that one error is reported,
    // and the camera and settings checks are not reached.
    if (!load(path, nullptr, "scene file", document)) {
        return;
    }
    const TiXmlElement* root = document.RootElement();
    if (root->ValueStr() != "scene") {
        error(root, "the root element is " + q(root->ValueStr()) + " instead of 'scene'");
        return;
    }
    // A second root element is reported but does not stop the read; the scene element is still
    // read in full.
    if (root->NextSiblingElement() != nullptr) {
        error(root->NextSiblingElement(), "a second root element after 'scene'");
    }
    // Checks for camera and settings follow the whole read, so a renderer_settings element found
    // in an include also counts.
    readTop(root, true);
    if (!sawCamera_) {
        error(root, "the scene has no 'camera'");
    }
    if (!sawSettings_) {
        error(root, "the scene has no 'renderer_settings'");
    }
}

// Reads the top level of the scene file or of an included document. Includes may hold materials,
// media, further includes, aliases and renderer_settings. The camera, environment and geometry
// rules are added only for the scene file, so those elements inside an include are reported as
// unknown.
void Reader::readTop(const TiXmlElement* root, bool sceneFile) {
    std::vector<Rule> rules = {
        {"material", [this](const TiXmlElement* c) { readMaterial(c); }, false, true},
        {"medium", [this](const TiXmlElement* c) { readMedium(c); }, false, true},
        {"include", [this](const TiXmlElement* c) { readInclude(c); }, false, true},
        {"alias_material", [this](const TiXmlElement* c) { readAlias(c); }, false, true},
    };
    // An included file may carry the render settings (the material preview keeps them in a file
    // of their own); the rest of the scene belongs to the scene file.
    rules.push_back({"renderer_settings", [this](const TiXmlElement* c) { readSettings(c); }});
    // The rule order matters only for lookup speed; children handles the elements in document
    // order, which gives the define-before-use order of materials, media and meshes.
    if (sceneFile) {
        const std::vector<Rule> more = {
            {"camera", [this](const TiXmlElement* c) { readCamera(c); }},
            {"tonemapping", [this](const TiXmlElement* c) { readToneMapping(c); }},
            {"skylight", [this](const TiXmlElement* c) { readSkylight(c); }},
            {"background", [this](const TiXmlElement* c) { readBackground(c); }},
            {"background_settings", [this](const TiXmlElement* c) { readBackgroundSettings(c); }},
            {"layer_name", [this](const TiXmlElement* c) { readLayerName(c); }, false, true},
            {"mesh", [this](const TiXmlElement* c) { readMesh(c); }, false, true},
            {"model", [this](const TiXmlElement* c) { readModel(c, false); }, false, true},
            {"exit_portal", [this](const TiXmlElement* c) { readModel(c, true); }, false, true},
            {"sphere", [this](const TiXmlElement* c) { readSphere(c); }, false, true},
        };
        // Each environment element is single-use, so children already reports a repeat of one
        // kind. The count below catches two different kinds.
        rules.insert(rules.end(), more.begin(), more.end());
    }
    children(root, rules);
    // FirstChildElement finds each kind at most once, so environments ranges from 0 to 3.
    // Whichever of these elements was read last sets environment.kind.
    const int environments = (root->FirstChildElement("skylight") != nullptr) +
                             (root->FirstChildElement("background") != nullptr) +
                             (root->FirstChildElement("background_settings") != nullptr);
    if (environments > 1) {
        error(root, "more than one of 'skylight', 'background' and 'background_settings'");
    }
}

// Fills Settings from renderer_settings. Many elements are only type-checked through flag, whole
// and value, since the path tracer does not use them. width and height are required, and the size
// check runs after all children so it sees both.
void Reader::readSettings(const TiXmlElement* e) {
    sawSettings_ = true;
    Settings& s = scene_.settings;
    auto flag = [this](const TiXmlElement* c) { boolean(c); };
    auto whole = [this](const TiXmlElement* c) { integer(c); };
    auto value = [this](const TiXmlElement* c) { real(c); };
    const TiXmlElement* widthElement = nullptr;
    // Threads are automatic unless auto_choose_num_threads is false. A refused num_threads becomes
    // 0, which also means automatic.
    bool autoThreads = true;
    int threads = 0;
    children(
        e,
        {
            {"render_foreground_alpha", flag},
            {"metropolis", flag},
            {"large_mutation_prob", value},
            {"max_change", value},
            {"max_num_consec_rejections", whole},
            {"max_depth", whole},
            {"bih_tri_threshold", whole},
            {"halt_time", [&](const TiXmlElement* c) { s.haltTime = real(c, -1); }},
            {"halt_samples_per_pixel",
             [&](const TiXmlElement* c) {
                 s.haltSamplesPerPixel = real(c, -1);
                 // The value from the file is checked before any sample buffers depend on it.
                 // Above 1000000 it is reset to -1, the same as no halt.
                 if (s.haltSamplesPerPixel > kMaxSamplesPerPixel) {
                     error(c, "halt_samples_per_pixel " + trim(text(c)) + " is above the limit " +
                                  std::to_string(int(kMaxSamplesPerPixel)));
                     s.haltSamplesPerPixel = -1;
                 }
             }},
            {"bidirectional", flag},
            {"hybrid", flag},
            {"logging", flag},
            {"display_period", whole},
            {"image_save_period", whole},
            {"save_untonemapped_exr", flag},
            {"save_tonemapped_exr", flag},
            {"save_zvi", flag},
            {"auto_choose_num_threads", [&](const TiXmlElement* c) { autoThreads = boolean(c); }},
            {"num_threads",
             [&](const TiXmlElement* c) {
                 threads = integer(c);
                 if (threads < 1 || threads > kMaxThreads) {
                     error(c, "num_threads must be from 1 to " + std::to_string(kMaxThreads));
                     threads = 0;
                 }
             }},
            {"cache_trees", flag},
            {"polarisation", flag},
            {"aperture_diffraction", flag},
            {"post_process_diffraction", flag},
            {"super_sample_factor",
             [&](const TiXmlElement* c) {
                 s.superSampleFactor = integer(c, 1);
                 if (s.superSampleFactor < 1 || s.superSampleFactor > kMaxSuperSample) {
                     error(c, "super_sample_factor must be from 1 to " +
                                  std::to_string(kMaxSuperSample));
                     s.superSampleFactor = 1;
                 }
             }},
            {"splat_filter", [this](const TiXmlElement* c) { readFilter(c); }},
            {"downsize_filter", [this](const TiXmlElement* c) { readFilter(c); }},
            {"watermark", flag},
            {"info_overlay", flag},
            {"render_region",
             [&](const TiXmlElement* c) {
                 // The region corners are stored as written; all four are required, and a missing
                 // one is reported and left at 0.
                 s.renderRegion = true;
                 children(c,
                          {{"x1", [&](const TiXmlElement* v) { s.regionX1 = integer(v); }, true},
                           {"x2", [&](const TiXmlElement* v) { s.regionX2 = integer(v); }, true},
                           {"y1", [&](const TiXmlElement* v) { s.regionY1 = integer(v); }, true},
                           {"y2", [&](const TiXmlElement* v) { s.regionY2 = integer(v); }, true}});
             }},
            {"width",
             [&](const TiXmlElement* c) {
                 widthElement = c;
                 s.width = integer(c);
             },
             true},
            {"height", [&](const TiXmlElement* c) { s.height = integer(c); }, true},
        });
    s.numThreads = autoThreads ? 0 : threads;
    const TiXmlElement* at = widthElement != nullptr ? widthElement : e;
    // Each side must be from 1 to 16384 and the product at most 64 x 1024 x 1024 = 67108864
    // pixels. For example, 8192 x 8192 is exactly 67108864 and passes, while 16384 x 16384 is
    // refused. A refused size becomes 0 x 0.
    if (s.width < 1 || s.height < 1 || s.width > kMaxImageSide || s.height > kMaxImageSide ||
        (long long)s.width * s.height > kMaxImagePixels) {
        // When neither width nor height is present, children has already reported them missing, so
        // no second message is added.
        if (widthElement != nullptr || e->FirstChildElement("height") != nullptr) {
            error(at, "image size " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                          " is outside 1 to " + std::to_string(kMaxImageSide) + " a side and " +
                          std::to_string(kMaxImagePixels) + " pixels");
        }
        s.width = s.height = 0;
    }
}

// Both filter elements only take one of these shapes, and their values are checked but not kept.
void Reader::readFilter(const TiXmlElement* e) {
    auto value = [this](const TiXmlElement* c) { real(c); };
    children(e, {{"mn_cubic",
                  [&](const TiXmlElement* c) {
                      children(c, {{"ring", value, true}, {"blur", value, true}});
                  }},
                 {"box", [this](const TiXmlElement* c) { empty(c); }},
                 {"gaussian", [this](const TiXmlElement* c) { empty(c); }}});
}

// Reads the camera and then repairs impossible values with an error. This keeps the camera usable
// for rendering even when the file is wrong, since the error still makes readScene return false.
void Reader::readCamera(const TiXmlElement* e) {
    sawCamera_ = true;
    Camera& c = scene_.camera;
    children(
        e,
        {
            {"aspect_ratio", [&](const TiXmlElement* v) { c.aspectRatio = real(v); }},
            {"exposure_duration", [&](const TiXmlElement* v) { real(v); }},
            {"pos", [&](const TiXmlElement* v) { c.pos = vector(v); }, true},
            {"up", [&](const TiXmlElement* v) { c.up = vector(v); }, true},
            {"forwards", [&](const TiXmlElement* v) { c.forwards = vector(v); }, true},
            {"focus_distance", [&](const TiXmlElement* v) { c.focusDistance = real(v); }},
            {"sensor_width", [&](const TiXmlElement* v) { c.sensorWidth = real(v); }},
            {"lens_sensor_dist", [&](const TiXmlElement* v) { c.lensSensorDist = real(v); }},
            {"aperture_radius", [&](const TiXmlElement* v) { c.apertureRadius = real(v); }},
            {"aperture_shape", [this](const TiXmlElement* v) { readApertureShape(v); }},
            {"obstacle_map",
             [this](const TiXmlElement* v) {
                 children(v,
                          {{"path", [this](const TiXmlElement* p) { imagePath(p, "obstacle map"); },
                            true}});
             }},
            {"white_balance",
             [&](const TiXmlElement* v) {
                 // The white point is checked against a fixed list but not stored.
                 static const std::set<std::string> known = {
                     "E", "D50", "D55", "D65", "D75", "A", "B", "C", "9300", "F2", "F7", "F11"};
                 const std::string t = trim(text(v));
                 if (known.count(t) == 0) {
                     error(v, "white point " + q(t) + " is unknown");
                 }
             }},
            {"autofocus",
             [&](const TiXmlElement* v) {
                 empty(v);
                 c.autofocus = true;
             }},
            {"lens_shift_up_distance", [&](const TiXmlElement* v) { c.shiftUp = real(v); }},
            {"lens_shift_right_distance", [&](const TiXmlElement* v) { c.shiftRight = real(v); }},
        });
    // A failed vector read gives a zero vector, and parallel vectors give a zero cross product.
    // Either case resets both to the struct's defaults, looking along +y with +z up.
    if (length(c.forwards) == 0 || length(cross(c.forwards, c.up)) == 0) {
        error(e, "the camera's 'forwards' and 'up' must be non-zero and not parallel");
        c.forwards = {0, 1, 0};
        c.up = {0, 0, 1};
    }
    // The negated comparisons also catch a value that real refused, which falls back to 0 and
    // fails the check.
    if (!(c.sensorWidth > 0) || !(c.lensSensorDist > 0)) {
        error(e, "the camera's sensor_width and lens_sensor_dist must be above 0");
        c.sensorWidth = c.lensSensorDist = 0.036f;
    }
    if (c.apertureRadius < 0) {
        error(e, "the camera's aperture_radius is negative");
        c.apertureRadius = 0;
    }
}

// Validates the aperture shape without storing it; image paths are still loaded so a missing file
// is reported.
void Reader::readApertureShape(const TiXmlElement* e) {
    auto value = [this](const TiXmlElement* c) { real(c); };
    children(e, {{"circular", [this](const TiXmlElement* c) { empty(c); }},
                 {"generated",
                  [&](const TiXmlElement* c) {
                      children(c, {{"num_blades", [this](const TiXmlElement* v) { integer(v); }},
                                   {"blade_offset", value},
                                   {"blade_curvature_radius", value},
                                   {"start_angle", value}});
                  }},
                 {"image", [this](const TiXmlElement* c) {
                      children(c,
                               {{"path",
                                 [this](const TiXmlElement* p) { imagePath(p, "aperture image"); },
                                 true}});
                  }}});
    // children already refuses a second element of the same shape. The count of all child elements
    // catches two different shapes, for example circular next to generated.
    int shapes = 0;
    for (const TiXmlElement* c = e->FirstChildElement(); c != nullptr;
         c = c->NextSiblingElement()) {
        ++shapes;
    }
    if (shapes > 1) {
        error(e, "'aperture_shape' holds more than one shape");
    }
}

// Resolves a written path against the current file's directory and loads it through the image
// cache for its error messages. An empty resolved path means resolve gave nothing, so the written
// text is checked and named instead. The result is returned, empty or not.
std::string Reader::imagePath(const TiXmlElement* e, const char* what) {
    const std::string written = trim(text(e));
    const std::string path = options_.drives.resolve(written, place().directory);
    image(e, path.empty() ? written : path, what);
    return path;
}

// Looks up the cache first, so a second request for the same path returns the same shared image,
// or null without a new message.
std::shared_ptr<const Image> Reader::image(const TiXmlElement* at, const std::string& path,
                                           const char* what) {
    const auto it = images_.find(path);
    if (it != images_.end()) {
        return it->second;
    }
    std::error_code ec;
    if (path.empty() || !fs::is_regular_file(path, ec)) {
        error(at, std::string(what) + " " + q(path) + " does not exist");
        // Failures are stored as null so later uses of the path skip the filesystem check and the
        // message.
        images_[path] = nullptr;
        return nullptr;
    }
    auto loaded = std::make_shared<Image>();
    try {
        // readImageFile signals a bad file by throwing std::runtime_error. Its message is added to
        // the error and the cached entry becomes null.
        readImageFile(path, *loaded);
    } catch (const std::runtime_error& failure) {
        error(at, std::string(what) + " " + q(path) + " does not load: " + failure.what());
        loaded = nullptr;
    }
    images_[path] = loaded;
    return loaded;
}

// Loads an IES light profile with the same caching as image. A missing file and a refused file
// both cache null, and only the first use reports it.
std::shared_ptr<const IesProfile> Reader::profile(const TiXmlElement* at, const std::string& path) {
    const auto it = profiles_.find(path);
    if (it != profiles_.end()) {
        return it->second;
    }
    std::error_code ec;
    std::shared_ptr<IesProfile> loaded;
    if (path.empty() || !fs::is_regular_file(path, ec)) {
        error(at, "light profile " + q(path) + " does not exist");
    } else {
        try {
            loaded = std::make_shared<IesProfile>(readIesFile(path));
        } catch (const std::runtime_error& failure) {
            error(at, failure.what());
        }
    }
    profiles_[path] = loaded;
    return loaded;
}

// Sets the tone mapping kind and its values from the one child element. A refused value falls back
// to the ToneMapping defaults passed to real. The count check after children reports zero or
// several mappings.
void Reader::readToneMapping(const TiXmlElement* e) {
    ToneMapping& t = scene_.toneMapping;
    children(
        e,
        {{"linear",
          [&](const TiXmlElement* c) {
              t.kind = ToneMapping::Linear;
              children(c, {{"scale", [&](const TiXmlElement* v) { t.scale = real(v, 1); }, true}});
          }},
         {"reinhard",
          [&](const TiXmlElement* c) {
              t.kind = ToneMapping::Reinhard;
              children(c, {{"pre_scale", [&](const TiXmlElement* v) { t.preScale = real(v, 3); }},
                           {"post_scale", [&](const TiXmlElement* v) { t.postScale = real(v, 1); }},
                           {"burn", [&](const TiXmlElement* v) { t.burn = real(v, 10); }}});
          }},
         {"camera", [&](const TiXmlElement* c) {
              t.kind = ToneMapping::CameraResponse;
              children(
                  c, {{"film_iso", [&](const TiXmlElement* v) { t.filmIso = real(v, 200); }},
                      {"ev_adjust", [&](const TiXmlElement* v) { t.evAdjust = real(v); }},
                      {"response_function_path", [&](const TiXmlElement* v) {
                           const std::string written = trim(text(v));
                           // The response curve resolves against the renderer's directory, not the
                           // scene's. A missing curve is only a warning, because responsePath then
                           // stays empty and a standard film curve is used.
                           const std::string path =
                               options_.drives.resolve(written, options_.rendererDirectory);
                           std::error_code ec;
                           if (written.empty() || path.empty() || !fs::is_regular_file(path, ec)) {
                               warning(v, "camera response function " +
                                              q(path.empty() ? written : path) +
                                              " does not exist; a standard film curve is used");
                           } else {
                               t.responsePath = path;
                           }
                       }}});
          }}});
    // The count uses element children, so comments do not count. With two different mappings, kind
    // is left as the later one.
    if (e->FirstChildElement() == nullptr) {
        error(e, "'tonemapping' holds no tone mapping");
    } else if (e->FirstChildElement()->NextSiblingElement() != nullptr) {
        error(e, "'tonemapping' holds more than one tone mapping");
    }
}

// Switches the environment to sun and sky. A zero sun direction is only warned about, and
// turbidity is clamped into 1 to 20, so 25 becomes 20 and 0.5 becomes 1.
void Reader::readSkylight(const TiXmlElement* e) {
    Environment& env = scene_.environment;
    env.kind = Environment::SunSky;
    children(e, {{"sundir", [&](const TiXmlElement* c) { env.sunDir = vector(c); }, true},
                 {"turbidity", [&](const TiXmlElement* c) { env.turbidity = real(c, 2); }},
                 {"extra_atmospheric",
                  [&](const TiXmlElement* c) { env.extraAtmospheric = boolean(c); }}});
    if (length(env.sunDir) == 0) {
        warning(e, "the sun direction is zero; the sun is left out");
    }
    if (env.turbidity < 1 || env.turbidity > 20) {
        warning(e, "turbidity outside 1 to 20 is clamped");
        env.turbidity = std::clamp(env.turbidity, 1.0f, 20.0f);
    }
}

void Reader::readBackground(const TiXmlElement* e) {
    Environment& env = scene_.environment;
    env.kind = Environment::Uniform;
    children(
        e, {{"spectrum", [&](const TiXmlElement* c) { env.background = readSpectrum(c); }, true}});
}

// The background material is read with readMaterial, so it is appended to scene.materials and
// indexed by name like any top-level material. Its index is kept in the environment.
void Reader::readBackgroundSettings(const TiXmlElement* e) {
    Environment& env = scene_.environment;
    env.kind = Environment::BackgroundMaterial;
    children(
        e, {{"background_material",
             [&](const TiXmlElement* c) {
                 children(
                     c, {{"material",
                          [&](const TiXmlElement* m) { env.backgroundMaterial = readMaterial(m); },
                          true}});
             },
             true},
            {"emission_scale",
             [&](const TiXmlElement* c) { env.backgroundScales.push_back(readEmissionScale(c)); },
             false, true}});
}

// Pairs a layer index with its name. Repeated indices are all kept in file order.
void Reader::readLayerName(const TiXmlElement* e) {
    std::pair<int, std::string> layer;
    children(e, {{"layer_name", [&](const TiXmlElement* c) { layer.second = text(c); }, true},
                 {"layer_index", [&](const TiXmlElement* c) { layer.first = integer(c); }, true}});
    scene_.layerNames.push_back(layer);
}

// --- materials --------------------------------------------------------------------------------

int Reader::readMaterial(const TiXmlElement* e) {
    // Each material keeps its file and row so later messages can point at where it was defined.
    Material m;
    m.file = place().path;
    m.line = e->Row();
    // The order here must match Material::Kind, since the loop turns a type's position into the
    // kind: position 6, blend, becomes Material::Blend.
    static const char* const kTypes[] = {"diffuse",  "oren_nayar",         "phong",
                                         "specular", "glossy_transparent", "diffuse_transmitter",
                                         "blend",    "null_material"};
    int types = 0;
    std::vector<Rule> rules = {{"name", [&](const TiXmlElement* c) { m.name = text(c); }, true}};
    for (int k = 0; k < 8; ++k) {
        // k is captured by value so each rule keeps its own type; types counts the type elements
        // found, for the check below.
        rules.push_back({kTypes[k], [&, k](const TiXmlElement* c) {
                             ++types;
                             m.kind = Material::Kind(k);
                             readMaterialType(c, m);
                         }});
    }
    children(e, rules);
    // With no type the material becomes Null after the error. With several, each type element is
    // read in turn into the same material, and the last one sets the kind.
    if (types == 0) {
        error(e, "material " + q(m.name) + " has no material type");
        m.kind = Material::Null;
    } else if (types > 1) {
        error(e, "material " + q(m.name) + " has more than one material type");
    }
    if (m.name.empty()) {
        error(e, "a material without a name");
    }
    // The material is appended even after errors, so its index stays valid for whoever receives
    // it. Only a named material goes into materialIndex, and a later one of the same name takes
    // over the name for everything read after it.
    const int index = int(scene_.materials.size());
    scene_.materials.push_back(std::move(m));
    const Material& stored = scene_.materials.back();
    if (!stored.name.empty()) {
        scene_.materialIndex[stored.name] = index;
    }
    return index;
}

// Reads the content of a material's type element into m. The texture, bump, displacement,
// emission, base_emission and layer rules are shared. Each type adds its own rules, null_material
// accepts no content, and texture references are checked after every child has been read.
void Reader::readMaterialType(const TiXmlElement* e, Material& m) {
    // Makes a rule callback that reads into one Param of this material. p is captured by reference
    // and must be a member of m or a local that outlives children.
    auto param = [&](Param& p, bool colour) {
        return [this, &m, &p, colour](const TiXmlElement* c) { readParam(c, m, p, colour); };
    };
    std::vector<Rule> rules = {
        {"texture", [&](const TiXmlElement* c) { readTextureDefinition(c, m); }, false, true},
        {"bump", param(m.bump, false)},
        {"displacement",
         [&](const TiXmlElement* c) {
             // Displacement is read into a throwaway Param so its content is still checked, then
             // warned about.
             Param ignoredParam;
             readParam(c, m, ignoredParam, false);
             warning(c, "displacement is not rendered");
         }},
        {"emission", param(m.emissionMap, true)},
        {"base_emission",
         [&](const TiXmlElement* c) {
             m.emits = true;
             children(c, {{"constant", [&](const TiXmlElement* k) { m.emission = readSpectrum(k); },
                           true}});
         }},
        {"layer", [&](const TiXmlElement* c) { m.layer = integer(c); }},
    };
    const std::string type = e->ValueStr();
    if (type == "diffuse" || type == "oren_nayar" || type == "diffuse_transmitter") {
        rules.push_back({"albedo", param(m.albedo, true)});
        rules.push_back({"random_triangle_colours", [&](const TiXmlElement* c) { boolean(c); }});
        if (type == "oren_nayar") {
            // sigma is read as a Param so a constant, texture or shader is accepted, but only the
            // constant's first component is kept.
            rules.push_back({"sigma", [&](const TiXmlElement* c) {
                                 Param sigma;
                                 readParam(c, m, sigma, false);
                                 m.sigma = sigma.value.x;
                             }});
        }
    } else if (type == "phong") {
        rules.push_back({"nk_data", [&](const TiXmlElement* c) {
                             m.hasNk = true;
                             const std::string t = trim(text(c));
                             if (t.empty()) {
                                 error(c, "'nk_data' is empty");
                             }
                         }});
        rules.push_back({"ior", [&](const TiXmlElement* c) { m.ior = real(c, 1.5f); }});
        rules.push_back({"fresnel_scale", [&](const TiXmlElement* c) { real(c); }});
        rules.push_back({"specular_reflectivity", param(m.specularReflectivity, true)});
        rules.push_back({"diffuse_albedo", param(m.albedo, true)});
        rules.push_back({"exponent", param(m.exponent, false)});
    } else if (type == "specular" || type == "glossy_transparent") {
        // A medium must come earlier in document order, counting media from includes read before
        // this point. An unknown name leaves mediumIndex at -1 after the error.
        rules.push_back({"internal_medium_name",
                         [&](const TiXmlElement* c) {
                             m.medium = trim(text(c));
                             const auto it = mediumIndex_.find(m.medium);
                             if (it == mediumIndex_.end()) {
                                 error(c, "medium " + q(m.medium) +
                                              " is not defined by any medium before it");
                             } else {
                                 m.mediumIndex = it->second;
                             }
                         },
                         true});
        if (type == "specular") {
            rules.push_back(
                {"transparent", [&](const TiXmlElement* c) { m.transparent = boolean(c); }});
        } else {
            rules.push_back({"exponent", param(m.exponent, false)});
        }
    } else if (type == "blend") {
        // A blend can only name materials already defined, so a blend can never name itself, which
        // is added to the index only after this returns.
        rules.push_back({"a_name",
                         [&](const TiXmlElement* c) {
                             m.blendA = trim(text(c));
                             m.blendAIndex = materialNamed(c, m.blendA, "blend");
                         },
                         true});
        rules.push_back({"b_name",
                         [&](const TiXmlElement* c) {
                             m.blendB = trim(text(c));
                             m.blendBIndex = materialNamed(c, m.blendB, "blend");
                         },
                         true});
        rules.push_back({"step_blend", [&](const TiXmlElement* c) { m.stepBlend = boolean(c); }});
        rules.push_back({"blend", param(m.blend, false)});
    } else { // null_material
        // A null material accepts no children at all, not even texture or emission.
        rules.clear();
    }
    children(e, rules);
    // Texture references are checked once every texture of the material is known.
    for (const Param* p :
         {&m.albedo, &m.exponent, &m.bump, &m.blend, &m.specularReflectivity, &m.emissionMap}) {
        // A texture reference may appear before the texture it names, so the check waits until
        // children has read every texture. An index of 2 with two textures defined is out of
        // range.
        if (p->kind == Param::Texture && (p->texture < 0 || p->texture >= int(m.textures.size()))) {
            error(e, "material " + q(m.name) + " refers to texture index " +
                         std::to_string(p->texture) + " but defines " +
                         std::to_string(m.textures.size()) + " textures");
        }
    }
    // Every type except phong gets a mid-grey albedo of 0.8 when none is given; phong keeps an
    // absent diffuse_albedo as None.
    if (m.albedo.kind == Param::None && type != "phong") {
        m.albedo.kind = Param::Constant;
        m.albedo.value = Vec3(0.8f);
    }
}

// Appends one texture to m. Its position in m.textures is the index that texture_index and shader
// programs refer to. The texture is appended even when its path fails, so later indices keep their
// positions.
void Reader::readTextureDefinition(const TiXmlElement* e, Material& m) {
    Texture t;
    // Each mapping value keeps its default when its text is refused, because the field itself is
    // passed as the fallback.
    auto value = [this](float& out) {
        return [this, &out](const TiXmlElement* c) { out = real(c, out); };
    };
    children(e, {{"uv_set", [this](const TiXmlElement* c) { text(c); }},
                 {"path",
                  [&](const TiXmlElement* c) {
                      const std::string written = trim(text(c));
                      if (written.empty()) {
                          error(c, "the texture path is empty");
                          return;
                      }
                      t.path = options_.drives.resolve(written, place().directory);
                      // The image is loaded through the cache. When resolve gives nothing, the
                      // written path is tried and named in any message.
                      t.image = image(c, t.path.empty() ? written : t.path, "texture");
                  },
                  true},
                 {"exponent", value(t.exponent)},
                 {"a", value(t.a)},
                 {"b", value(t.b)},
                 {"c", value(t.c)},
                 {"tex_coord_generation", [&](const TiXmlElement* c) {
                      // Rotation axes and angles are checked but not stored. Only the choice of
                      // spherical generation is kept.
                      auto axisRotation = [&](const TiXmlElement* r) {
                          children(
                              r, {{"axis_rotation", [&](const TiXmlElement* a) {
                                       children(
                                           a, {{"axis", [&](const TiXmlElement* v) { vector(v); }},
                                               {"angle", [&](const TiXmlElement* v) { real(v); }}});
                                   }}});
                      };
                      children(c, {{"uv", [this](const TiXmlElement* u) { empty(u); }},
                                   {"spherical", [&](const TiXmlElement* s) {
                                        t.spherical = true;
                                        children(s, {{"rotation", axisRotation}});
                                    }}});
                  }}});
    m.textures.push_back(std::move(t));
}

// Reads a material parameter that must hold exactly one of constant, texture or shader, in any
// order. The Param keeps whichever was read last, and kinds counts them all for the check at the
// end.
void Reader::readParam(const TiXmlElement* e, Material& m, Param& p, bool colour) {
    int kinds = 0;
    children(
        e, {{"constant",
             [&](const TiXmlElement* c) {
                 ++kinds;
                 p.kind = Param::Constant;
                 // A colour parameter holding a spectrum element is read as a spectrum. Plain text
                 // becomes a grey Vec3 from one number, which is also how non-colour parameters
                 // read.
                 if (colour && c->FirstChildElement() != nullptr) {
                     p.value = readSpectrum(c);
                 } else {
                     p.value = Vec3(real(c));
                 }
             }},
            {"texture",
             [&](const TiXmlElement* c) {
                 ++kinds;
                 p.kind = Param::Texture;
                 // An absent or refused texture_index stays -1, which readMaterialType then
                 // reports as out of range.
                 children(c, {{"texture_index",
                               [&](const TiXmlElement* i) { p.texture = integer(i, -1); }, true}});
             }},
            {"shader", [&](const TiXmlElement* c) {
                 ++kinds;
                 std::string program;
                 children(c, {{"shader", [&](const TiXmlElement* s) { program = text(s); }, true}});
                 // Shader programs are rendered as the first texture they sample.
                 static const std::regex sample(R"(sample2DTexture\w*\s*\(\s*(\d{1,6}))");
                 std::smatch match;
                 if (std::regex_search(program, match, sample)) {
                     p.kind = Param::Texture;
                     p.texture = std::stoi(match[1].str());
                 } else {
                     p.kind = Param::Constant;
                     // A program without such a call becomes a constant of 0.8 for colours and 0
                     // otherwise.
                     p.value = Vec3(colour ? 0.8f : 0.0f);
                 }
                 warning(c, "material " + q(m.name) + ": the shader program is rendered " +
                                (p.kind == Param::Texture ? "as the texture it samples"
                                                          : "as a constant"));
             }}});
    if (kinds != 1) {
        error(e, q(e->Value()) + " must hold one of 'constant', 'texture' and 'shader'");
    }
}

// Reads one spectrum element from container and converts it to linear RGB. The kinds are marked
// repeat so that two spectra reach the count check below, giving one clear message. The last one
// read is returned.
Vec3 Reader::readSpectrum(const TiXmlElement* container) {
    Vec3 result;
    int count = 0;
    auto one = [&](const TiXmlElement* c) {
        ++count;
        result = readSpectrumElement(c);
    };
    children(container, {{"uniform", one, false, true},
                         {"rgb", one, false, true},
                         {"blackbody", one, false, true},
                         {"peak", one, false, true},
                         {"regular_tabulated", one, false, true}});
    if (count != 1) {
        error(container, q(container->Value()) + " must hold exactly one spectrum");
    }
    return result;
}

// Converts one spectrum element to RGB by its tag; anything not matched by the earlier branches is
// handled as regular_tabulated. Values refused by real keep the defaults set here. Blackbody and
// peak results are multiplied by kEmissionUnit.
Vec3 Reader::readSpectrumElement(const TiXmlElement* e) {
    const std::string kind = e->ValueStr();
    auto value = [this](float& out) {
        return [this, &out](const TiXmlElement* c) { out = real(c, out); };
    };
    if (kind == "uniform") {
        float v = 0;
        children(e, {{"value", value(v), true}});
        return Vec3(v);
    }
    if (kind == "rgb") {
        Vec3 c;
        float gamma = 1;
        children(e, {{"rgb", [&](const TiXmlElement* v) { c = vector(v); }, true},
                     {"gamma", value(gamma), true}});
        // Each channel is raised to gamma, so 0.5 with gamma 2 gives 0.25. Channels at or below 0
        // give 0, and a gamma at or below 0 is treated as 1.
        auto channel = [gamma](float x) {
            return x <= 0 ? 0.0f : std::pow(x, gamma > 0 ? gamma : 1.0f);
        };
        return Vec3(channel(c.x), channel(c.y), channel(c.z));
    }
    if (kind == "blackbody") {
        float temperature = 6500, gain = 1;
        children(e, {{"temperature", value(temperature), true}, {"gain", value(gain), true}});
        // Temperatures at or below 0 and above 1000000 give black after the error; the negated
        // test also catches the 0 case.
        if (!(temperature > 0) || temperature > 1e6f) {
            error(e, "blackbody temperature must be above 0 and at most 1000000");
            return Vec3();
        }
        return blackbodyToRgb(temperature, gain * kEmissionUnit);
    }
    if (kind == "peak") {
        float from = 400, width = 100, to = -1, base = 0, peak = 1;
        children(e, {{"peak_min", value(from), true},
                     {"peak_width", value(width)},
                     {"peak_max", value(to)},
                     {"base_value", value(base), true},
                     {"peak_value", value(peak), true}});
        // peak_width is optional only when peak_max is given. When both are present, peak_max sets
        // the upper end and the width is unused.
        if (e->FirstChildElement("peak_width") == nullptr &&
            e->FirstChildElement("peak_max") == nullptr) {
            error(e, "'peak' lacks its 'peak_width' element");
        }
        if (e->FirstChildElement("peak_max") == nullptr) {
            // Without peak_max the band ends at peak_min plus the width, so a peak_min of 500 and
            // a width of 50 end at 550.
            to = from + width;
        }
        return peakToRgb(from, to, base, peak) * kEmissionUnit;
    }
    // regular_tabulated
    float start = 400, end = 700;
    int count = 0;
    std::vector<double> values;
    const TiXmlElement* valuesElement = nullptr;
    children(e, {{"start_wavelength", value(start), true},
                 {"end_wavelength", value(end), true},
                 {"num_values", [&](const TiXmlElement* c) { count = integer(c); }, true},
                 {"values", [&](const TiXmlElement* c) { valuesElement = c; }, true}});
    // num_values is bounded before numbers is asked for that many, so a huge count is refused
    // before any parsing.
    if (count < 1 || count > 100000) {
        error(e, "num_values must be from 1 to 100000");
        return Vec3();
    }
    // The values must number exactly num_values. Any failure, including a reversed wavelength
    // range, gives black.
    if (valuesElement != nullptr && numbers(valuesElement, std::size_t(count), values)) {
        if (end < start) {
            error(e, "end_wavelength is below start_wavelength");
            return Vec3();
        }
        std::vector<float> v(values.begin(), values.end());
        return tabulatedToRgb(v, start, end);
    }
    return Vec3();
}

// Reads a named medium and appends it to scene.media. Exactly one of basic, dermis and epidermis
// is expected; the last one read sets ior and absorption. Values the path tracer does not use are
// parsed into scratch and dropped.
void Reader::readMedium(const TiXmlElement* e) {
    Medium medium;
    auto value = [this](float& out) {
        return [this, &out](const TiXmlElement* c) { out = real(c, out); };
    };
    float scratch = 0;
    int kinds = 0;
    children(e, {{"name", [&](const TiXmlElement* c) { medium.name = trim(text(c)); }, true},
                 {"precedence", [&](const TiXmlElement* c) { integer(c); }},
                 {"basic",
                  [&](const TiXmlElement* c) {
                      ++kinds;
                      children(
                          c, {{"ior", value(medium.ior), true},
                              {"cauchy_b_coeff", value(scratch)},
                              {"absorption_coefficient_spectrum",
                               [&](const TiXmlElement* s) { medium.absorption = readSpectrum(s); }},
                              {"subsurface_scattering", [&](const TiXmlElement* s) {
                                   // Subsurface scattering content is still checked in full,
                                   // though only a warning is kept.
                                   warning(s, "subsurface scattering is not rendered");
                                   children(
                                       s,
                                       {{"scattering_coefficient_spectrum",
                                         [&](const TiXmlElement* x) { readSpectrum(x); }},
                                        {"phase_function", [&](const TiXmlElement* x) {
                                             children(
                                                 x,
                                                 {{"uniform",
                                                   [this](const TiXmlElement* u) { empty(u); }},
                                                  {"henyey_greenstein", [&](const TiXmlElement* h) {
                                                       children(h, {{"g_spectrum",
                                                                     [&](const TiXmlElement* g) {
                                                                         readSpectrum(g);
                                                                     },
                                                                     true}});
                                                   }}});
                                         }}});
                               }}});
                  }},
                 {"dermis",
                  [&](const TiXmlElement* c) {
                      ++kinds;
                      // Dermis uses a fixed ior and absorption; hemoglobin_fraction is checked but
                      // does not change them.
                      medium.ior = 1.4f;
                      medium.absorption = Vec3(0.5f, 2.0f, 3.0f);
                      children(c, {{"hemoglobin_fraction", value(scratch)}});
                  }},
                 {"epidermis", [&](const TiXmlElement* c) {
                      ++kinds;
                      medium.ior = 1.4f;
                      float melanin = 0.25f;
                      children(c, {{"melanin_fraction", value(melanin)},
                                   {"melanin_type_blend", value(scratch)}});
                      // Absorption grows with melanin: the default 0.25 gives a factor of 1.5, so
                      // the absorption is 3, 6 and 10.5 per metre.
                      medium.absorption = Vec3(2.0f, 4.0f, 7.0f) * (0.5f + 4 * melanin);
                  }}});
    if (kinds != 1) {
        error(e, "medium " + q(medium.name) + " must hold one of 'basic', 'dermis' and " +
                     "'epidermis'");
    }
    // The negated test also covers a refused ior, which keeps its 1.5 default; only a value read
    // as 0 or below trips it.
    if (!(medium.ior > 0)) {
        error(e, "medium " + q(medium.name) + " has an index of refraction below or at 0");
        medium.ior = 1;
    }
    // The medium is appended even after errors, and its name is indexed to point at it, replacing
    // any earlier medium of the same name.
    mediumIndex_[medium.name] = int(scene_.media.size());
    scene_.media.push_back(medium);
}

// Reads an included document in place, as if its top-level elements stood at this point. A place
// is pushed for it so its relative paths and messages use its own file and directory, and it is
// popped afterwards. Self-inclusion through any chain of open files is refused, as is nesting past
// kMaxIncludeDepth.
void Reader::readInclude(const TiXmlElement* e) {
    std::string written;
    children(e, {{"pathname", [&](const TiXmlElement* c) { written = trim(text(c)); }, true}});
    if (written.empty()) {
        // When pathname is absent, children has already reported it, so only a present but blank
        // pathname gets its own message.
        if (e->FirstChildElement("pathname") != nullptr) {
            error(e, "the include's pathname is empty");
        }
        return;
    }
    const std::string path = options_.drives.resolve(written, place().directory);
    // Compares against every open file, so an include of the same path string at any depth on the
    // stack counts as a cycle.
    for (const Place& p : places_) {
        if (p.path == path) {
            error(e, "include " + q(path) + " includes itself");
            return;
        }
    }
    if (places_.size() > kMaxIncludeDepth) {
        error(e, "includes nest deeper than " + std::to_string(kMaxIncludeDepth) + " files");
        return;
    }
    TiXmlDocument document;
    // The place is pushed only after a successful load, so load errors are reported against the
    // include element in the including file.
    if (!load(path.empty() ? written : path, e, "include", document)) {
        return;
    }
    std::error_code ec;
    places_.push_back({path, fs::path(path).parent_path().string()});
    const TiXmlElement* root = document.RootElement();
    // An included document may have either root name, but it is always read with the include
    // rules, never the scene-file ones.
    if (root->ValueStr() != "scenedata" && root->ValueStr() != "scene") {
        error(root, "the root element of a material file is " + q(root->ValueStr()) +
                        " instead of 'scenedata'");
    } else {
        readTop(root, false);
    }
    // Popping restores the including file's directory for the elements that follow the include.
    places_.pop_back();
}

// Adds a second name for an existing material. The alias points at the index current_name has at
// this moment, and it replaces any material or alias already using that name.
void Reader::readAlias(const TiXmlElement* e) {
    std::string current, alias;
    // Errors point at the current_name element when there is one, and at the alias element
    // otherwise.
    const TiXmlElement* currentElement = e;
    children(e, {{"current_name",
                  [&](const TiXmlElement* c) {
                      current = trim(text(c));
                      currentElement = c;
                  },
                  true},
                 {"new_name", [&](const TiXmlElement* c) { alias = trim(text(c)); }, true}});
    const int index = materialNamed(currentElement, current, "alias");
    if (index >= 0 && !alias.empty()) {
        scene_.materialIndex[alias] = index;
    }
}

// Looks up names and aliases defined so far, so the same name can resolve to different materials
// at different points in the file.
int Reader::materialNamed(const TiXmlElement* at, const std::string& name,
                          const std::string& user) {
    const auto it = scene_.materialIndex.find(name);
    if (it == scene_.materialIndex.end()) {
        error(at, user + " names material " + q(name) +
                      ", which no material, alias or include before it defines");
        return -1;
    }
    return it->second;
}

// --- geometry ---------------------------------------------------------------------------------

void Reader::readMesh(const TiXmlElement* e) {
    // Reads a mesh definition, loads its file and checks the data. The mesh is stored under its
    // name only when every check passes, so models that name a failed mesh are reported as naming
    // an unknown mesh.
    MeshDef mesh;
    mesh.line = e->Row();
    const TiXmlElement* pathElement = nullptr;
    auto flag = [this](const TiXmlElement* c) { boolean(c); };
    auto value = [this](const TiXmlElement* c) { real(c); };
    children(e, {{"name", [&](const TiXmlElement* c) { mesh.name = trim(text(c)); }, true},
                 {"normal_smoothing", [&](const TiXmlElement* c) { mesh.smoothing = boolean(c); }},
                 {"external",
                  [&](const TiXmlElement* c) {
                      children(c, {{"path",
                                    [&](const TiXmlElement* p) {
                                        pathElement = p;
                                        const std::string written = trim(text(p));
                                        mesh.path =
                                            options_.drives.resolve(written, place().directory);
                                        if (mesh.path.empty()) {
                                            mesh.path = written;
                                        }
                                    },
                                    true}});
                  },
                  true},
                 {"merge_vertices_with_same_pos_and_normal", flag},
                 {"max_num_subdivisions", [this](const TiXmlElement* c) { integer(c); }},
                 {"subdivide_pixel_threshold", value},
                 {"subdivide_curvature_threshold", value},
                 {"displacement_error_threshold", value},
                 {"subdivision_smoothing", flag},
                 {"view_dependent_subdivision", flag},
                 {"wrap_u", flag},
                 {"wrap_v", flag}});
    // A second definition of a name is refused before its file is read, and the first definition
    // stays in place.
    if (scene_.meshes.count(mesh.name) != 0) {
        error(e, "mesh " + q(mesh.name) + " is defined twice");
        return;
    }
    // Without a path element children has already reported the missing external or path, so
    // nothing more is said.
    if (pathElement == nullptr) {
        return;
    }
    std::error_code ec;
    if (mesh.path.empty() || !fs::is_regular_file(mesh.path, ec)) {
        error(pathElement, "mesh file " + q(mesh.path) + " does not exist");
        return;
    }
    try {
        // readMeshFile signals a bad file with ZarvexMeshExcep, whose message is added to the
        // error.
        readMeshFile(mesh.path, mesh.data);
    } catch (const ZarvexMeshExcep& failure) {
        error(pathElement, "mesh file " + q(mesh.path) + " does not read: " + failure.what());
        return;
    }
    const ZarvexMesh& d = mesh.data;
    // Positions and normals must be finite and below 1e18 in size on each axis. uvs only need to
    // be finite.
    auto finite = [](const ZarvexVec3& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) &&
               std::fabs(v.x) < 1e18f && std::fabs(v.y) < 1e18f && std::fabs(v.z) < 1e18f;
    };
    const bool badUv = std::any_of(d.uv_pairs.begin(), d.uv_pairs.end(), [](const ZarvexUVPair& p) {
        return !std::isfinite(p.u) || !std::isfinite(p.v);
    });
    if (!std::all_of(d.verts.begin(), d.verts.end(), finite) ||
        !std::all_of(d.normals.begin(), d.normals.end(), finite) || badUv) {
        error(pathElement, "mesh file " + q(mesh.path) +
                               " holds a position, normal or uv that is not a finite number");
        return;
    }
    const std::size_t uvSets = d.num_uv_mappings;
    // Each triangle's material index must address used_materials, and each vertex index must
    // address verts. With uv sets present, each uv index multiplied by the number of sets must
    // stay below the size of uv_pairs. The first bad triangle rejects the mesh.
    for (const ZarvexTriangle& t : d.triangles) {
        bool bad = t.tri_mat_index >= d.used_materials.size();
        for (int k = 0; k < 3 && !bad; ++k) {
            bad = t.vertex_indices[k] >= d.verts.size() ||
                  (uvSets > 0 && std::size_t(t.uv_indices[k]) * uvSets >= d.uv_pairs.size());
        }
        if (bad) {
            error(pathElement, "mesh file " + q(mesh.path) +
                                   " has a triangle whose vertex, uv or material index is out "
                                   "of range");
            return;
        }
    }
    scene_.meshes.emplace(mesh.name, std::move(mesh));
}

// Reads one emission scale for a model or the background. An unknown material name is reported but
// kept as written. A negative value is reported and set to 0.
EmissionScale Reader::readEmissionScale(const TiXmlElement* e) {
    EmissionScale s;
    children(e, {{"material_name",
                  [&](const TiXmlElement* c) {
                      s.material = trim(text(c));
                      materialNamed(c, s.material, "emission_scale");
                  },
                  true},
                 {"measure",
                  [&](const TiXmlElement* c) {
                      s.measure = trim(text(c));
                      if (s.measure != "luminous_flux" && s.measure != "luminous_intensity" &&
                          s.measure != "luminance" && s.measure != "luminous_emittance") {
                          error(c, "measure " + q(s.measure) + " is not one of " +
                                       "luminous_flux, luminous_intensity, luminance and " +
                                       "luminous_emittance");
                      }
                  },
                  true},
                 {"value", [&](const TiXmlElement* c) { s.value = real(c); }, true}});
    if (s.value < 0) {
        error(e, "the emission scale is negative");
        s.value = 0;
    }
    return s;
}

// Reads a model or, when portal is set, an exit portal. Both need a known mesh, but only models
// are stored. Emission scales and IES profiles are allowed only on models. The mesh's material
// names are resolved here, against the materials defined before this element.
void Reader::readModel(const TiXmlElement* e, bool portal) {
    Model model;
    model.line = e->Row();
    // Mesh errors point at mesh_name when present, and at the model element otherwise.
    const TiXmlElement* meshElement = e;
    std::vector<Rule> rules = {
        {"scale", [&](const TiXmlElement* c) { model.scale = real(c, 1); }},
        {"mesh_name",
         [&](const TiXmlElement* c) {
             model.mesh = trim(text(c));
             meshElement = c;
         },
         true},
        {"pos", [&](const TiXmlElement* c) { model.pos = vector(c); }},
        {"rotation",
         [&](const TiXmlElement* c) {
             children(c, {{"matrix",
                           [&](const TiXmlElement* m) {
                               std::vector<double> v;
                               // A refused matrix leaves the identity from Model's initializer in
                               // place.
                               if (numbers(m, 9, v)) {
                                   std::copy(v.begin(), v.end(), model.matrix);
                               }
                           },
                           true}});
         }},
    };
    if (!portal) {
        rules.push_back(
            {"emission_scale",
             [&](const TiXmlElement* c) { model.emissionScales.push_back(readEmissionScale(c)); },
             false, true});
        rules.push_back(
            {"ies_profile",
             [&](const TiXmlElement* c) {
                 IesRef ref;
                 children(c, {{"material_name",
                               [&](const TiXmlElement* n) {
                                   ref.material = trim(text(n));
                                   materialNamed(n, ref.material, "ies_profile");
                               },
                               true},
                              {"path",
                               [&](const TiXmlElement* p) {
                                   const std::string written = trim(text(p));
                                   ref.path = options_.drives.resolve(written, place().directory);
                                   // The profile is loaded through its cache, and a missing or
                                   // refused file leaves the reference's profile null.
                                   ref.profile = profile(p, ref.path.empty() ? written : ref.path);
                               },
                               true}});
                 model.iesProfiles.push_back(ref);
             },
             false, true});
    }
    children(e, rules);
    // A refused or non-positive scale becomes 1 after the error.
    if (!(model.scale > 0)) {
        error(e, "the model's scale must be above 0");
        model.scale = 1;
    }
    const auto mesh = scene_.meshes.find(model.mesh);
    if (mesh == scene_.meshes.end()) {
        // An empty mesh name has already been reported as missing or blank by children.
        if (!model.mesh.empty()) {
            error(meshElement, (portal ? "exit portal" : std::string("model")) +
                                   " names the unknown mesh " + q(model.mesh));
        }
        return;
    }
    if (portal) {
        return; // exit portals only guide the real renderer's sampling; they are invisible
    }
    // One entry per used_materials name, in the same order, so a triangle's tri_mat_index can
    // index materialOf directly. An unknown name gives -1 after an error, and later redefinitions
    // of a name do not change this model.
    for (const std::string& name : mesh->second.data.used_materials) {
        model.materialOf.push_back(
            materialNamed(meshElement, name, "mesh " + q(model.mesh) + " of this model"));
    }
    scene_.models.push_back(std::move(model));
}

// Reads a sphere and stores it only when its radius is above 0 and its material resolved. Other
// problems are reported and the sphere is dropped.
void Reader::readSphere(const TiXmlElement* e) {
    Sphere s;
    s.line = e->Row();
    children(e, {{"center", [&](const TiXmlElement* c) { s.center = vector(c); }, true},
                 {"radius", [&](const TiXmlElement* c) { s.radius = real(c, 1); }, true},
                 {"material_name",
                  [&](const TiXmlElement* c) {
                      s.material = trim(text(c));
                      s.materialIndex = materialNamed(c, s.material, "sphere");
                  },
                  true}});
    if (!(s.radius > 0)) {
        error(e, "the sphere's radius must be above 0");
        return;
    }
    if (s.materialIndex >= 0) {
        scene_.spheres.push_back(s);
    }
}

} // namespace

// Replaces scene with a fresh one and reads path into it. It returns true when this read added no
// errors; warnings do not count, and errors already in diagnostics from earlier calls are not
// counted. The scene is filled as far as the read got, even when it returns false.
bool readScene(const std::string& path, const ReadOptions& options, Scene& scene,
               Diagnostics& diagnostics) {
    scene = Scene();
    const std::size_t before = diagnostics.errors.size();
    Reader reader(options, scene, diagnostics);
    reader.readSceneFile(path);
    return diagnostics.errors.size() == before;
}

} // namespace zr
