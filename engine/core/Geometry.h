/*
 * Supplies the small value types that positions, areas, transforms and colours are passed around
 * in. They hold no resources and share no mutable state, so copies are independent.
 * AffineTransform works on the others: apply maps a single point, and applyRect builds on it to
 * find the box around a transformed Rect. Comparisons are exact, member by member, with no
 * tolerance for rounding.
 */
#pragma once
// Plain value types of the scene graph: points, sizes, rectangles, 2D affine
// transforms and colours. Design units, origin bottom-left, y up, unless a
// function says otherwise.
#include <cmath>
#include <cstdint>

namespace engine {

struct Vec2 {
  float x = 0, y = 0;
  constexpr Vec2() = default;
  constexpr Vec2(float px, float py) : x(px), y(py) {}
  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2& operator+=(Vec2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  constexpr Vec2& operator-=(Vec2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  // Exact float comparison: two points reached by different arithmetic may differ in the last bit
  // and compare unequal.
  constexpr bool operator==(const Vec2&) const = default;
  float length() const { return std::sqrt(x * x + y * y); }
  float distance(Vec2 o) const { return (*this - o).length(); }
  // Only declared here, because a constexpr member of type Vec2 needs the complete type; the
  // values follow the struct. The other types do the same.
  static const Vec2 ZERO;
  static const Vec2 ANCHOR_MIDDLE;
  static const Vec2 ANCHOR_BOTTOM_LEFT;
  static const Vec2 ANCHOR_TOP_LEFT;
};
inline constexpr Vec2 Vec2::ZERO{0, 0};
inline constexpr Vec2 Vec2::ANCHOR_MIDDLE{0.5f, 0.5f};
inline constexpr Vec2 Vec2::ANCHOR_BOTTOM_LEFT{0, 0};
// Anchors are fractions of a size with y up, so the top edge is y = 1.
inline constexpr Vec2 Vec2::ANCHOR_TOP_LEFT{0, 1};

struct Size {
  float width = 0, height = 0;
  constexpr Size() = default;
  constexpr Size(float w, float h) : width(w), height(h) {}
  constexpr bool operator==(const Size&) const = default;
  constexpr Size operator*(float s) const { return {width * s, height * s}; }
  static const Size ZERO;
};
inline constexpr Size Size::ZERO{0, 0};

// The origin is the corner with the smallest x and y, which holds only while width and height are
// not negative. With a negative width getMaxX() falls below getMinX() and containsPoint() is false
// for every point.
struct Rect {
  Vec2 origin;
  Size size;
  constexpr Rect() = default;
  constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
  constexpr Rect(Vec2 o, Size s) : origin(o), size(s) {}
  constexpr float getMinX() const { return origin.x; }
  constexpr float getMaxX() const { return origin.x + size.width; }
  constexpr float getMidX() const { return origin.x + size.width * 0.5f; }
  constexpr float getMinY() const { return origin.y; }
  constexpr float getMaxY() const { return origin.y + size.height; }
  constexpr float getMidY() const { return origin.y + size.height * 0.5f; }
  // Edges included, so a touch on the border of a button still hits it.
  constexpr bool containsPoint(Vec2 p) const {
    return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
  }
  // True unless one rectangle lies wholly beyond an edge of the other. Touching counts: x ranges 0
  // to 10 and 10 to 20 overlap at 10, in line with containsPoint().
  constexpr bool intersectsRect(const Rect& r) const {
    return !(getMaxX() < r.getMinX() || r.getMaxX() < getMinX() || getMaxY() < r.getMinY() || r.getMaxY() < getMinY());
  }
  constexpr bool operator==(const Rect&) const = default;
  static const Rect ZERO;
};
inline constexpr Rect Rect::ZERO{0, 0, 0, 0};

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
  // The defaults form the identity, so a default-constructed transform leaves points where they
  // are.
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
  constexpr Vec2 apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // this ∘ other: apply other first, then this.
  constexpr AffineTransform operator*(const AffineTransform& o) const {
    // Order matters. With this = move by (10, 0) and other = scale by 2, the point (3, 0) goes to
    // (6, 0) and then (16, 0); the other way round it would end at (26, 0).
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  // Inverts the 2×2 part, then runs the negated translation through it. Scale 2 with tx = 10 gives
  // scale 0.5 with tx = -5, so 3 maps to 16 and back to 3.
  AffineTransform inverse() const {
    const float det = a * d - b * c;
    // A transform that flattens the plane, such as a scale of 0, has no inverse; the identity is
    // returned, so callers get no sign of failure.
    if (det == 0) return {};
    const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
  }
  // Axis-aligned bounds of a transformed rectangle.
  Rect applyRect(const Rect& r) const;
  static const AffineTransform IDENTITY;
};
inline constexpr AffineTransform AffineTransform::IDENTITY{};

// All four corners are needed, since a rotation can make any of them the extreme one. A quarter
// turn (a = 0, b = 1, c = -1, d = 0) takes the rectangle at (0, 0) sized 2×1 to origin (-1, 0),
// size 1×2. For a slanted rectangle the box is larger than the shape itself.
inline Rect AffineTransform::applyRect(const Rect& r) const {
  const Vec2 p[4] = {apply(r.origin), apply({r.getMaxX(), r.getMinY()}), apply({r.getMinX(), r.getMaxY()}),
                     apply({r.getMaxX(), r.getMaxY()})};
  float minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
  for (const auto& q : p) {
    minX = std::fmin(minX, q.x);
    maxX = std::fmax(maxX, q.x);
    minY = std::fmin(minY, q.y);
    maxY = std::fmax(maxY, q.y);
  }
  // Built from minimum and maximum, so the size is not negative even when the transform mirrors.
  return {minX, minY, maxX - minX, maxY - minY};
}

struct Color3B {
  uint8_t r = 255, g = 255, b = 255;
  constexpr Color3B() = default;
  constexpr Color3B(uint8_t pr, uint8_t pg, uint8_t pb) : r(pr), g(pg), b(pb) {}
  constexpr bool operator==(const Color3B&) const = default;
  static const Color3B WHITE, BLACK, RED, GREEN, BLUE, YELLOW, GRAY, ORANGE;
};
inline constexpr Color3B Color3B::WHITE{255, 255, 255};
inline constexpr Color3B Color3B::BLACK{0, 0, 0};
inline constexpr Color3B Color3B::RED{255, 0, 0};
inline constexpr Color3B Color3B::GREEN{0, 255, 0};
inline constexpr Color3B Color3B::BLUE{0, 0, 255};
inline constexpr Color3B Color3B::YELLOW{255, 255, 0};
inline constexpr Color3B Color3B::GRAY{166, 166, 166};
inline constexpr Color3B Color3B::ORANGE{255, 127, 0};

struct Color4B {
  uint8_t r = 255, g = 255, b = 255, a = 255;
  constexpr Color4B() = default;
  constexpr Color4B(uint8_t pr, uint8_t pg, uint8_t pb, uint8_t pa) : r(pr), g(pg), b(pb), a(pa) {}
  // Not explicit on purpose of use: a Color3B can stand wherever a Color4B is expected and becomes
  // opaque.
  constexpr Color4B(Color3B c, uint8_t pa = 255) : r(c.r), g(c.g), b(c.b), a(pa) {}
  constexpr bool operator==(const Color4B&) const = default;
};

}  // namespace engine
