/*
 * Records shapes when the draw calls are made and replays them on every draw(). The public calls
 * reduce to two kinds of entry: add() stores one filled polygon, addOutline() stores one line per
 * edge. Both append to shapes_, which draw() walks in order, so later shapes cover earlier ones. A
 * lineWidth of 0 marks a filled polygon, and addOutline() refuses that width to keep the two kinds
 * apart.
 */
#include "engine/scene/DrawNode.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/scene/RenderContext.h"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979323846f;
constexpr unsigned kMaxSegments = 1024;

bool finite(Vec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool allFinite(const std::vector<Vec2>& points) { return std::all_of(points.begin(), points.end(), finite); }

// Enough sides for a smooth edge at this radius.
unsigned sidesFor(float radius) { return std::clamp(static_cast<unsigned>(radius * 0.75f), 12u, 96u); }

// The last point stops one step short of the full turn, so the first is not repeated. With 4
// segments and angle 0 the points lie at 0, 90, 180 and 270 degrees. Fewer than 3 segments become
// 3, and the upper limit bounds the allocation.
std::vector<Vec2> circlePoints(Vec2 center, float radius, float angle, unsigned segments) {
  segments = std::clamp(segments, 3u, kMaxSegments);
  std::vector<Vec2> points;
  points.reserve(segments);
  for (unsigned i = 0; i < segments; ++i) {
    const float a = angle + 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
    points.emplace_back(center.x + radius * std::cos(a), center.y + radius * std::sin(a));
  }
  return points;
}

}  // namespace

Ptr<DrawNode> DrawNode::create() { return createNode<DrawNode>(); }

bool DrawNode::init() {
  setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
  return true;
}

void DrawNode::add(std::vector<Vec2> points, const Color4B& color) {
  // Input that cannot show, or that holds a NaN or infinite coordinate, is dropped silently and
  // does not count in shapeCount().
  if (points.size() < 3 || color.a == 0 || !allFinite(points)) return;
  shapes_.push_back(Shape{std::move(points), color});
}

void DrawNode::drawDot(Vec2 position, float radius, const Color4B& color) {
  // Written as a negation so that a NaN radius is refused too.
  if (!(radius > 0)) return;
  add(circlePoints(position, radius, 0, sidesFor(radius)), color);
}

void DrawNode::drawSegment(Vec2 from, Vec2 to, float radius, const Color4B& color) {
  if (!(radius > 0) || !finite(from) || !finite(to)) return;
  const Vec2 along = to - from;
  const float length = along.length();
  // Equal ends give no direction to build the caps from, and the shape is then just a dot.
  if (length == 0) {
    drawDot(from, radius, color);
    return;
  }
  // One convex outline: a half circle round `to`, then one round `from`, so a
  // translucent segment is not darker where its parts would overlap.
  const float heading = std::atan2(along.y, along.x);
  // A radius of 40 gives 30 sides, so 15 steps and 16 points for each cap, 32 in all.
  const unsigned half = sidesFor(radius) / 2;
  std::vector<Vec2> points;
  points.reserve(2 * (half + 1));
  // Each arc runs counter-clockwise over half a turn. From (0,0) to (10,0) with radius 2, the
  // first goes (10,-2), (12,0), (10,2) and the second (0,2), (-2,0), (0,-2); the straight sides
  // come from joining the arcs' ends.
  for (const auto& [end, start] : {std::pair{to, heading - kPi / 2}, std::pair{from, heading + kPi / 2}}) {
    for (unsigned i = 0; i <= half; ++i) {
      const float a = start + kPi * static_cast<float>(i) / static_cast<float>(half);
      points.emplace_back(end.x + radius * std::cos(a), end.y + radius * std::sin(a));
    }
  }
  add(std::move(points), color);
}

void DrawNode::drawLine(Vec2 from, Vec2 to, const Color4B& color) { addOutline({from, to}, false, 1, color); }

void DrawNode::addOutline(const std::vector<Vec2>& points, bool closed, float width, const Color4B& color) {
  if (!(width > 0) || !std::isfinite(width) || points.size() < 2 || color.a == 0 || !allFinite(points)) return;
  // Three closed points give three edges, the last wrapping to point 0 through the modulo below.
  // Two points give one edge even when closed, since the way back would draw the same line again.
  const size_t edges = closed && points.size() > 2 ? points.size() : points.size() - 1;
  for (size_t i = 0; i < edges; ++i) {
    const Vec2 a = points[i], b = points[(i + 1) % points.size()];
    // draw() divides by the length of the line, so edges without length must not be stored.
    if (a == b) continue;
    shapes_.push_back(Shape{{a, b}, color, width});
  }
}

void DrawNode::drawPolygon(const std::vector<Vec2>& points, const Color4B& fill, float borderWidth,
                           const Color4B& border) {
  // The fill goes in first so that the border lies over it. Either may be dropped without
  // affecting the other.
  add(points, fill);
  addOutline(points, true, borderWidth, border);
}

void DrawNode::drawSolidPoly(const std::vector<Vec2>& points, const Color4B& color) { add(points, color); }

void DrawNode::drawPoly(const std::vector<Vec2>& points, bool closed, const Color4B& color) {
  addOutline(points, closed, 1, color);
}

void DrawNode::drawCircle(Vec2 center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                          const Color4B& color) {
  if (!(radius > 0) || !std::isfinite(angle)) return;
  addOutline(circlePoints(center, radius, angle, segments), true, 1, color);
  if (drawLineToCenter)
    addOutline({center, Vec2(center.x + radius * std::cos(angle), center.y + radius * std::sin(angle))}, false, 1,
               color);
}

void DrawNode::drawSolidCircle(Vec2 center, float radius, float angle, unsigned segments, const Color4B& color) {
  if (!(radius > 0) || !std::isfinite(angle)) return;
  add(circlePoints(center, radius, angle, segments), color);
}

void DrawNode::drawRect(Vec2 origin, Vec2 destination, const Color4B& color) {
  // The corners go round the rectangle, so the edges do not cross, whichever two opposite corners
  // are given.
  addOutline({origin, {destination.x, origin.y}, destination, {origin.x, destination.y}}, true, 1, color);
}

void DrawNode::drawSolidRect(Vec2 origin, Vec2 destination, const Color4B& color) {
  add({origin, {destination.x, origin.y}, destination, {origin.x, destination.y}}, color);
}

void DrawNode::drawTriangle(Vec2 p1, Vec2 p2, Vec2 p3, const Color4B& color) { add({p1, p2, p3}, color); }

void DrawNode::draw(RenderContext& context, const AffineTransform& world, const DrawState& state) {
  // One output pixel in this node's units: the renderer's scale times the node's own.
  float scaleX = 1, scaleY = 1;
  SDL_RenderGetScale(context.renderer(), &scaleX, &scaleY);
  // The square root of the determinant is the average scale of both axes. At half size in both
  // directions it is 0.5, so onePixel is 2 units and a line of width 1 is widened to 2, one pixel
  // on the output.
  const float pixels = std::sqrt(std::fabs((world.a * world.d - world.b * world.c) * scaleX * scaleY));
  // A transform that collapses the node to no area has no pixel size; 0 leaves the line's own
  // width in force.
  const float onePixel = pixels > 0 ? 1 / pixels : 0;
  std::vector<Vec2> quad(4);
  for (const Shape& shape : shapes_) {
    // Adding 127 before dividing rounds to the nearest value: 128 tinted by 127 gives 64, where
    // plain division would give 63.
    const Color4B c(static_cast<uint8_t>((shape.color.r * state.color.r + 127) / 255),
                    static_cast<uint8_t>((shape.color.g * state.color.g + 127) / 255),
                    static_cast<uint8_t>((shape.color.b * state.color.b + 127) / 255),
                    static_cast<uint8_t>((shape.color.a * state.opacity + 127) / 255));
    if (shape.lineWidth == 0) {
      context.fillPolygon(shape.points, world, c);
      continue;
    }
    const Vec2 a = shape.points[0], b = shape.points[1], along = b - a;
    // Perpendicular to the line and half its width long. For a line along (10,0) of width 2 it is
    // (0,1), so the quad reaches one unit to either side.
    const Vec2 side = Vec2(-along.y, along.x) * (std::max(shape.lineWidth, onePixel) * 0.5f / along.length());
    quad[0] = a + side;
    quad[1] = b + side;
    quad[2] = b - side;
    quad[3] = a - side;
    context.fillPolygon(quad, world, c);
  }
}

}  // namespace engine
