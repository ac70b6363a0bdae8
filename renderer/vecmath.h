// Small vector math for the stand-in renderer.
#pragma once

#include <cmath>

namespace zr {

struct Vec3 {
    float x = 0, y = 0, z = 0;
    Vec3() = default;
    Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
    explicit Vec3(float v) : x(v), y(v), z(v) {}
    // Any index other than 0 or 1 reads z.
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

inline Vec3 operator+(Vec3 a, Vec3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator-(Vec3 a) {
    return {-a.x, -a.y, -a.z};
}
inline Vec3 operator*(Vec3 a, Vec3 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline Vec3 operator*(Vec3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
inline Vec3 operator*(float s, Vec3 a) {
    return a * s;
}
inline Vec3 operator/(Vec3 a, float s) {
    return a * (1.0f / s);
}
inline Vec3& operator+=(Vec3& a, Vec3 b) {
    return a = a + b;
}
inline Vec3& operator*=(Vec3& a, Vec3 b) {
    return a = a * b;
}
inline Vec3& operator*=(Vec3& a, float s) {
    return a = a * s;
}
inline float dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float length(Vec3 a) {
    return std::sqrt(dot(a, a));
}
inline Vec3 normalize(Vec3 a) {
    const float l = length(a);
    // A zero vector is returned unchanged rather than divided by zero.
    return l > 0 ? a / l : a;
}
inline float maxComponent(Vec3 a) {
    // fmax ignores a NaN argument, so a single NaN component does not win.
    return std::fmax(a.x, std::fmax(a.y, a.z));
}
// Luminance of linear sRGB primaries.
inline float luminance(Vec3 c) {
    return 0.2126f * c.x + 0.7152f * c.y + 0.0722f * c.z;
}

// An orthonormal frame around a unit normal.
struct Frame {
    Vec3 t, b, n;
    // Precondition: n_ has unit length. Taking sign from n.z keeps sign + n.z at magnitude 1 or
    // more, so a never divides by zero, and copysign sends -0.0 to -1. For n = (0, 0, 1): a =
    // -0.5, bb = 0, t = (1, 0, 0), b = (0, 1, 0).
    explicit Frame(Vec3 n_) : n(n_) {
        const float sign = std::copysign(1.0f, n.z);
        const float a = -1.0f / (sign + n.z);
        const float bb = n.x * n.y * a;
        t = {1.0f + sign * n.x * n.x * a, sign * bb, -sign * n.x};
        b = {bb, sign + n.y * n.y * a, -n.y};
    }
    Vec3 toWorld(Vec3 v) const { return t * v.x + b * v.y + n * v.z; }
    // t, b and n are orthonormal, so toLocal undoes toWorld.
    Vec3 toLocal(Vec3 v) const { return {dot(v, t), dot(v, b), dot(v, n)}; }
};

constexpr float kPi = 3.14159265358979323846f;

} // namespace zr
