/*
 * Builds the cube, sphere and plane as meshes of points, polygons and one UVW entry per polygon,
 * and turns them into polygon objects; it also subdivides polygon objects and twists point lists.
 * buildPrimitive reads the primitive's parameters, falling back to the same defaults
 * writeInitialParameters writes, calls a generator, and hands the mesh to toObject. Each generator
 * runs orient on its polygons so that fronts face away from the origin or along the plane's
 * facing. subdivide repeats subdivideOnce and keeps, per new polygon, the input polygon it came
 * from, which it uses to carry polygon selection tags over.
 */
#include "headless/primitives.h"

#include "plugin/host/host_ids.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace headless {

namespace {

constexpr Real kPi = 3.14159265358979f;

// Built side by side: polygons index points, and uvw holds one entry per polygon at the same
// position, an order orient and toObject rely on.
struct Mesh {
    std::vector<Vector> points;
    std::vector<HostPolygon> polygons;
    std::vector<HostUvw> uvw;
};

// The front normal, not normalised: for a triangle the cross product of its two edges from a, for
// a quadrangle that of its diagonals; only its sign against a direction is used.
Vector polygonNormal(const std::vector<Vector>& pts, const HostPolygon& p) {
    if (p.isTriangle()) {
        return cross(pts[std::size_t(p.b)] - pts[std::size_t(p.a)],
                     pts[std::size_t(p.c)] - pts[std::size_t(p.a)]);
    }
    return cross(pts[std::size_t(p.c)] - pts[std::size_t(p.a)],
                 pts[std::size_t(p.d)] - pts[std::size_t(p.b)]);
}

// Reverses the polygon (and its UVW corners) when its front does not face `outward`.
void orient(Mesh& mesh, std::size_t i, const Vector& outward) {
    HostPolygon& p = mesh.polygons[i];
    // A normal at right angles to outward (dot product 0) counts as facing and is left alone.
    if (dot(polygonNormal(mesh.points, p), outward) >= 0) {
        return;
    }
    HostUvw& t = mesh.uvw[i];
    // A triangle stores c again in d; swapping a and c reverses it, and d is set to the new c to
    // keep that form. A quadrangle keeps a and c and swaps b and d, which reverses its order too.
    if (p.isTriangle()) {
        std::swap(p.a, p.c);
        p.d = p.c;
        std::swap(t.a, t.c);
        t.d = t.c;
    } else {
        std::swap(p.b, p.d);
        std::swap(t.b, t.d);
    }
}

// The average of the corners; a triangle's d repeats c and is left out so c does not count twice.
Vector centre(const Mesh& mesh, const HostPolygon& p) {
    const auto& q = mesh.points;
    const Vector sum = q[std::size_t(p.a)] + q[std::size_t(p.b)] + q[std::size_t(p.c)] +
                       (p.isTriangle() ? Vector() : q[std::size_t(p.d)]);
    return sum / (p.isTriangle() ? 3.0f : 4.0f);
}

// Point i takes x from bit 0, y from bit 1 and z from bit 2 of i, so point 3 is (+x, +y, -z).
// Every face gets the whole unit square of UVs.
Mesh cube(const Vector& size) {
    const Vector h = size * 0.5f;
    Mesh m;
    for (int i = 0; i < 8; ++i) {
        m.points.push_back({(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z});
    }
    // Each face lists the four points that agree in one bit: {0, 1, 3, 2} are those with bit 2
    // clear, the -z face; orient fixes any face wound inward, since the centre of each face points
    // outward from the origin.
    const HostPolygon faces[6] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                  {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    const HostUvw square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    for (const HostPolygon& f : faces) {
        m.polygons.push_back(f);
        m.uvw.push_back(square);
        orient(m, m.polygons.size() - 1, centre(m, f));
    }
    return m;
}

// Rings of `around` points between poles at plus and minus radius on y. With 24 segments: 12
// rings, 1 + 11 × 24 + 1 = 266 points, and 24 × 12 = 288 polygons, a triangle at each pole and
// quadrangles between, per column.
Mesh sphere(Real radius, int32_t segments) {
    const int32_t around = std::clamp(segments, kMinSphereSegments, kMaxSphereSegments);
    // At least two rings, so there is always one ring of points: 3 segments give 2 rings, 3 points
    // around, and only pole triangles.
    const int32_t rings = std::max(2, around / 2);
    Mesh m;
    m.points.push_back({0, radius, 0});
    for (int32_t r = 1; r < rings; ++r) {
        const Real theta = kPi * Real(r) / Real(rings);
        for (int32_t s = 0; s < around; ++s) {
            const Real phi = 2.0f * kPi * Real(s) / Real(around);
            m.points.push_back({radius * std::sin(theta) * std::sin(phi), radius * std::cos(theta),
                                -radius * std::sin(theta) * std::cos(phi)});
        }
    }
    m.points.push_back({0, -radius, 0});
    const int32_t south = int32_t(m.points.size()) - 1;
    // s wraps, so column `around` is column 0 again and the last column closes the sphere in
    // positions.
    const auto ringPoint = [&](int32_t r, int32_t s) { return 1 + (r - 1) * around + s % around; };
    // u does not wrap: the last column runs to u = 1 while its points are those of u = 0, so the
    // texture does not run backwards across the seam.
    const auto uv = [&](int32_t r, int32_t s) {
        return Vector(Real(s) / Real(around), Real(r) / Real(rings), 0);
    };
    for (int32_t s = 0; s < around; ++s) {
        const int32_t c = ringPoint(1, s + 1);
        // Pole triangles repeat their last corner (c equal to d), the triangle form.
        m.polygons.push_back({0, ringPoint(1, s), c, c});
        m.uvw.push_back({uv(0, s), uv(1, s), uv(1, s + 1), uv(1, s + 1)});
        for (int32_t r = 1; r + 1 < rings; ++r) {
            m.polygons.push_back({ringPoint(r, s), ringPoint(r + 1, s), ringPoint(r + 1, s + 1),
                                  ringPoint(r, s + 1)});
            m.uvw.push_back({uv(r, s), uv(r + 1, s), uv(r + 1, s + 1), uv(r, s + 1)});
        }
        const int32_t last = rings - 1;
        m.polygons.push_back(
            {ringPoint(last, s), south, ringPoint(last, s + 1), ringPoint(last, s + 1)});
        m.uvw.push_back({uv(last, s), uv(rings, s), uv(last, s + 1), uv(last, s + 1)});
    }
    // Each polygon is oriented by its centre, which points outward on a sphere centred at the
    // origin.
    for (std::size_t i = 0; i < m.polygons.size(); ++i) {
        orient(m, i, centre(m, m.polygons[i]));
    }
    return m;
}

Mesh plane(Real width, Real height, int32_t widthSegments, int32_t heightSegments,
           int32_t orientation) {
    const int32_t ws = std::clamp(widthSegments, kMinPlaneSegments, kMaxPlaneSegments);
    const int32_t hs = std::clamp(heightSegments, kMinPlaneSegments, kMaxPlaneSegments);
    Vector facing;
    switch (orientation) {
    case PlaneOrientation::kPlusX:
        facing = {1, 0, 0};
        break;
    case PlaneOrientation::kMinusX:
        facing = {-1, 0, 0};
        break;
    case PlaneOrientation::kMinusY:
        facing = {0, -1, 0};
        break;
    case PlaneOrientation::kPlusZ:
        facing = {0, 0, 1};
        break;
    case PlaneOrientation::kMinusZ:
        facing = {0, 0, -1};
        break;
    // kPlusY and any value not listed face +y.
    default:
        facing = {0, 1, 0};
        break;
    }
    // (s, t) runs over the plane's width and height; the two axes across the facing axis.
    const auto place = [&](Real s, Real t) -> Vector {
        // Plus and minus along one axis give the same positions; orient then turns the winding
        // around for the minus side.
        if (facing.x != 0) {
            return {0, t, s};
        }
        if (facing.y != 0) {
            return {s, 0, t};
        }
        return {s, t, 0};
    };
    Mesh m;
    // (ws + 1) × (hs + 1) points, row by row: 20 × 20 segments give 441 points and 400
    // quadrangles.
    for (int32_t j = 0; j <= hs; ++j) {
        for (int32_t i = 0; i <= ws; ++i) {
            m.points.push_back(
                place(width * (Real(i) / Real(ws) - 0.5f), height * (Real(j) / Real(hs) - 0.5f)));
        }
    }
    const auto at = [&](int32_t i, int32_t j) { return j * (ws + 1) + i; };
    const auto uv = [&](int32_t i, int32_t j) {
        // v falls from 1 at the first row to 0 at the last, while u rises from 0 to 1 along a row.
        return Vector(Real(i) / Real(ws), 1.0f - Real(j) / Real(hs), 0);
    };
    for (int32_t j = 0; j < hs; ++j) {
        for (int32_t i = 0; i < ws; ++i) {
            m.polygons.push_back({at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
            m.uvw.push_back({uv(i, j), uv(i, j + 1), uv(i + 1, j + 1), uv(i + 1, j)});
            orient(m, m.polygons.size() - 1, facing);
        }
    }
    return m;
}

// The UVW tag goes first (pred nullptr), then a copy of the source's first Phong tag, if it has
// one, after it; name and display colour also come from the primitive.
std::unique_ptr<HObject> toObject(Mesh mesh, const HObject& source) {
    auto object = std::make_unique<HObject>(HostType::kPolygonObject);
    object->setName(source.name());
    object->setPoints(std::move(mesh.points));
    object->setPolygons(std::move(mesh.polygons));
    auto uvwTag = std::make_unique<HTag>(HostType::kUvwTag);
    *uvwTag->uvwData() = std::move(mesh.uvw);
    HostTag* pred = object->insertTag(std::move(uvwTag), nullptr);
    if (const HostTag* phong = source.tag(HostType::kPhongTag, 0)) {
        object->insertTag(static_cast<const HTag*>(phong)->copyTag(), pred);
    }
    object->setDisplayColour(source.displayColour());
    return object;
}

// Order-independent: edges (5, 2) and (2, 5) both give (2 << 32) | 5, so neighbouring polygons
// find the same midpoint. subdivideOnce checks that indices are not negative before calling it.
uint64_t edgeKey(int32_t a, int32_t b) {
    const auto lo = uint32_t(std::min(a, b));
    const auto hi = uint32_t(std::max(a, b));
    return (uint64_t(lo) << 32) | hi;
}

// One subdivision step of points, polygons and the carried per-polygon data.
struct Step {
    std::vector<Vector> points;
    std::vector<HostPolygon> polygons;
    // For each new polygon, the old polygon it came from.
    std::vector<int32_t> origin;
    std::vector<HostUvw> uvw;
};

// Old points keep their indices; each polygon appends one centre point and each edge one midpoint,
// shared through `midpoints`. A cube (8 points, 12 edges, 6 quadrangles) gives 8 + 6 + 12 = 26
// points and 24 quadrangles.
Step subdivideOnce(const std::vector<Vector>& points, const std::vector<HostPolygon>& polygons,
                   const std::vector<HostUvw>* uvw) {
    Step out;
    out.points = points;
    std::unordered_map<uint64_t, int32_t> midpoints;
    const auto valid = [&](int32_t i) { return i >= 0 && std::size_t(i) < points.size(); };
    const auto midpoint = [&](int32_t a, int32_t b) {
        const auto [it, isNew] = midpoints.emplace(edgeKey(a, b), int32_t(out.points.size()));
        if (isNew) {
            out.points.push_back((points[std::size_t(a)] + points[std::size_t(b)]) * 0.5f);
        }
        return it->second;
    };
    const auto mid = [](const Vector& a, const Vector& b) { return (a + b) * 0.5f; };
    for (std::size_t i = 0; i < polygons.size(); ++i) {
        const HostPolygon& p = polygons[i];
        // A polygon with an index out of range is dropped without an origin entry, so origin stays
        // aligned with the new polygons.
        if (!valid(p.a) || !valid(p.b) || !valid(p.c) || !valid(p.d)) {
            continue;
        }
        // Polygons past the end of the UVW data, or without any, get default UVWs; UVs are
        // interpolated per polygon and never shared between neighbours.
        const HostUvw t = uvw != nullptr && i < uvw->size() ? (*uvw)[i] : HostUvw();
        const int32_t face = int32_t(out.points.size());
        if (p.isTriangle()) {
            out.points.push_back(
                (points[std::size_t(p.a)] + points[std::size_t(p.b)] + points[std::size_t(p.c)]) /
                3.0f);
            const int32_t ab = midpoint(p.a, p.b), bc = midpoint(p.b, p.c), ca = midpoint(p.c, p.a);
            const Vector tf = (t.a + t.b + t.c) / 3.0f;
            // A triangle gives three quadrangles, one per corner, each running corner, edge
            // midpoint, centre, edge midpoint in the triangle's own winding.
            out.polygons.push_back({p.a, ab, face, ca});
            out.uvw.push_back({t.a, mid(t.a, t.b), tf, mid(t.c, t.a)});
            out.polygons.push_back({ab, p.b, bc, face});
            out.uvw.push_back({mid(t.a, t.b), t.b, mid(t.b, t.c), tf});
            out.polygons.push_back({ca, face, bc, p.c});
            out.uvw.push_back({mid(t.c, t.a), tf, mid(t.b, t.c), t.c});
            out.origin.insert(out.origin.end(), 3, int32_t(i));
            continue;
        }
        out.points.push_back((points[std::size_t(p.a)] + points[std::size_t(p.b)] +
                              points[std::size_t(p.c)] + points[std::size_t(p.d)]) /
                             4.0f);
        const int32_t ab = midpoint(p.a, p.b), bc = midpoint(p.b, p.c), cd = midpoint(p.c, p.d),
                      da = midpoint(p.d, p.a);
        const Vector tf = (t.a + t.b + t.c + t.d) / 4.0f;
        // A quadrangle gives four quadrangles, one per corner, in the same pattern and winding.
        out.polygons.push_back({p.a, ab, face, da});
        out.uvw.push_back({t.a, mid(t.a, t.b), tf, mid(t.d, t.a)});
        out.polygons.push_back({ab, p.b, bc, face});
        out.uvw.push_back({mid(t.a, t.b), t.b, mid(t.b, t.c), tf});
        out.polygons.push_back({face, bc, p.c, cd});
        out.uvw.push_back({tf, mid(t.b, t.c), t.c, mid(t.c, t.d)});
        out.polygons.push_back({da, face, cd, p.d});
        out.uvw.push_back({mid(t.d, t.a), tf, mid(t.c, t.d), t.d});
        out.origin.insert(out.origin.end(), 4, int32_t(i));
    }
    return out;
}

} // namespace

bool isPrimitive(int32_t type) {
    return type == HostType::kCube || type == HostType::kSphere || type == HostType::kPlane;
}

// Writes the defaults buildPrimitive falls back to when a parameter is missing; a subdivision
// generator starts at level 1 and a twist deformer without twist.
void writeInitialParameters(HObject& object) {
    HostContainer& d = object.data();
    switch (object.type()) {
    case HostType::kCube:
        d.setVector(CubeParam::kSize, {kDefaultCubeSize, kDefaultCubeSize, kDefaultCubeSize});
        break;
    case HostType::kSphere:
        d.setReal(SphereParam::kRadius, kDefaultSphereRadius);
        d.setInt(SphereParam::kSegments, kDefaultSphereSegments);
        break;
    case HostType::kPlane:
        d.setReal(PlaneParam::kWidth, kDefaultPlaneSize);
        d.setReal(PlaneParam::kHeight, kDefaultPlaneSize);
        d.setInt(PlaneParam::kWidthSegments, kDefaultPlaneSegments);
        d.setInt(PlaneParam::kHeightSegments, kDefaultPlaneSegments);
        d.setInt(PlaneParam::kOrientation, kDefaultPlaneOrientation);
        break;
    case HostType::kSubdivisionGenerator:
        d.setInt(SubdivisionGeneratorParam::kLevel, 1);
        break;
    case HostType::kTwistDeformer:
        d.setReal(TwistDeformerParam::kAnglePerUnit, 0.0f);
        break;
    default:
        break;
    }
}

// Missing parameters fall back to the defaults; segment counts are clamped inside sphere and plane
// rather than here.
std::unique_ptr<HObject> buildPrimitive(const HObject& primitive) {
    const HostContainer& d = primitive.data();
    switch (primitive.type()) {
    case HostType::kCube:
        return toObject(
            cube(d.getVector(CubeParam::kSize,
                             Vector(kDefaultCubeSize, kDefaultCubeSize, kDefaultCubeSize))),
            primitive);
    case HostType::kSphere:
        return toObject(sphere(d.getReal(SphereParam::kRadius, kDefaultSphereRadius),
                               d.getInt(SphereParam::kSegments, kDefaultSphereSegments)),
                        primitive);
    case HostType::kPlane:
        return toObject(plane(d.getReal(PlaneParam::kWidth, kDefaultPlaneSize),
                              d.getReal(PlaneParam::kHeight, kDefaultPlaneSize),
                              d.getInt(PlaneParam::kWidthSegments, kDefaultPlaneSegments),
                              d.getInt(PlaneParam::kHeightSegments, kDefaultPlaneSegments),
                              d.getInt(PlaneParam::kOrientation, kDefaultPlaneOrientation)),
                        primitive);
    default:
        return nullptr;
    }
}

// Only the first UVW tag's data is read and subdivided. The level is clamped to
// 0..kMaxSubdivisionLevel, so 0 or a negative level gives a copy of the input's geometry and tags.
std::unique_ptr<HObject> subdivide(const HObject& input, int32_t level) {
    const HostTag* uvwTag = input.tag(HostType::kUvwTag, 0);
    std::vector<HostUvw> uvw;
    if (uvwTag != nullptr) {
        uvw = *const_cast<HostTag*>(uvwTag)->uvwData();
    }
    std::vector<Vector> points = input.points();
    std::vector<HostPolygon> polygons = input.polygons();
    // origin[i]: the input polygon that polygon i comes from.
    std::vector<int32_t> origin(polygons.size());
    for (std::size_t i = 0; i < origin.size(); ++i) {
        origin[i] = int32_t(i);
    }
    // Each step turns every quadrangle into four and every triangle into three quadrangles: a cube
    // at the maximum level 6 has 6 × 4⁶ = 24576 quadrangles.
    for (int32_t l = 0; l < std::min(std::max(level, 0), kMaxSubdivisionLevel); ++l) {
        Step step = subdivideOnce(points, polygons, &uvw);
        // A step's origins index the previous step's polygons; mapping them through origin keeps
        // origin pointing at input polygons.
        for (int32_t& o : step.origin) {
            o = origin[std::size_t(o)];
        }
        points = std::move(step.points);
        polygons = std::move(step.polygons);
        origin = std::move(step.origin);
        uvw = std::move(step.uvw);
    }

    auto object = std::make_unique<HObject>(HostType::kPolygonObject);
    object->setName(input.name());
    object->setPoints(std::move(points));
    object->setPolygons(std::move(polygons));
    object->setDisplayColour(input.displayColour());
    HostTag* pred = nullptr;
    for (const auto& t : input.tags()) {
        std::unique_ptr<HTag> copy = static_cast<const HTag&>(*t).copyTag();
        // The selection is rebuilt: new polygon i is selected when the input polygon it came from
        // was.
        if (HostPolygonSelection* selection = copy->polygonSelection()) {
            const HostPolygonSelection old = *selection;
            selection->clear();
            for (std::size_t i = 0; i < origin.size(); ++i) {
                if (old.isSelected(origin[i])) {
                    selection->select(int32_t(i));
                }
            }
        } else if (std::vector<HostUvw>* data = copy->uvwData()) {
            *data = uvw;
        }
        // Any UVW tag copy receives the subdivided UVWs of the first UVW tag; other tags are
        // copied unchanged, and pred keeps them in the input's order.
        pred = object->insertTag(std::move(copy), pred);
    }
    return object;
}

// Turns each point about the y axis by anglePerUnit × y radians: with 0.01, a point at height 100
// turns by 1 radian and points at y = 0 stay where they are.
void twist(std::vector<Vector>& points, Real anglePerUnit) {
    for (Vector& p : points) {
        const Real a = anglePerUnit * p.y;
        const Real c = std::cos(a), s = std::sin(a);
        p = {c * p.x + s * p.z, p.y, -s * p.x + c * p.z};
    }
}

} // namespace headless
