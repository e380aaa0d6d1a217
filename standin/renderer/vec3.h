/*
 * Plain value arithmetic for points, directions and colours, with one type for all three, so the
 * caller has to know which it holds.
 */
#pragma once

#include <cmath>

// A point, direction or colour in the renderer's world: metres, y up.
struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vec3() = default;
    constexpr Vec3(float x, float y, float z)
        : x(x)
        , y(y)
        , z(z)
    { }

    constexpr Vec3 operator+(const Vec3 &o) const { return { x + o.x, y + o.y, z + o.z }; }
    constexpr Vec3 operator-(const Vec3 &o) const { return { x - o.x, y - o.y, z - o.z }; }
    // Works axis by axis, as when one colour tints another; dot() gives the scalar product.
    constexpr Vec3 operator*(const Vec3 &o) const { return { x * o.x, y * o.y, z * o.z }; }
    constexpr Vec3 operator*(float s) const { return { x * s, y * s, z * s }; }
    constexpr Vec3 operator-() const { return { -x, -y, -z }; }
    Vec3 &operator+=(const Vec3 &o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    // Any axis other than 0 and 1 gives z.
    float operator[](int axis) const { return axis == 0 ? x : (axis == 1 ? y : z); }
};

constexpr float dot(const Vec3 &a, const Vec3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

constexpr Vec3 cross(const Vec3 &a, const Vec3 &b)
{
    return { a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x };
}

inline float length(const Vec3 &v)
{
    return std::sqrt(dot(v, v));
}

// A zero vector has no direction, so straight up is returned instead of dividing by zero.
inline Vec3 normalized(const Vec3 &v)
{
    const float l = length(v);
    return l > 0.0f ? v * (1.0f / l) : Vec3(0.0f, 1.0f, 0.0f);
}

// t is not limited: 0 gives a, 1.5 goes half the distance past b.
constexpr Vec3 lerp(const Vec3 &a, const Vec3 &b, float t)
{
    return a + (b - a) * t;
}

constexpr float clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}
