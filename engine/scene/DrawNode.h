#pragma once
// Shapes drawn in code: filled and outlined polygons, segments with round
// ends, circles, dots, rectangles, lines and triangles, in colours with
// alpha. Each call adds to what the node draws until clear(). Polygons are
// filled as convex shapes (a fan from the first point). Lines and outlines
// are never drawn thinner than one pixel of the output, so a one-unit line
// stays visible in a window smaller than the design size. Coordinates are the
// node's own (y up); colours are tinted and faded by the node like any other.
#include <vector>

#include "engine/scene/Node.h"

namespace engine {

class DrawNode : public Node {
 public:
  static Ptr<DrawNode> create();
  bool init() override;

  void drawDot(Vec2 position, float radius, const Color4B& color);
  // A thick line with round ends, `radius` half its thickness.
  void drawSegment(Vec2 from, Vec2 to, float radius, const Color4B& color);
  // A line one design unit wide.
  void drawLine(Vec2 from, Vec2 to, const Color4B& color);
  // Filled with `fill` (alpha 0 = not filled) and outlined `borderWidth` wide (0 = no outline).
  void drawPolygon(const std::vector<Vec2>& points, const Color4B& fill, float borderWidth, const Color4B& border);
  void drawSolidPoly(const std::vector<Vec2>& points, const Color4B& color);
  // An outline one unit wide; `closed` joins the last point to the first.
  void drawPoly(const std::vector<Vec2>& points, bool closed, const Color4B& color);
  // Outline of a circle with `segments` sides turned by `angle` radians; with
  // drawLineToCenter a radius is drawn at that angle too.
  void drawCircle(Vec2 center, float radius, float angle, unsigned segments, bool drawLineToCenter,
                  const Color4B& color);
  void drawSolidCircle(Vec2 center, float radius, float angle, unsigned segments, const Color4B& color);
  // Axis-aligned rectangle between two corners.
  void drawRect(Vec2 origin, Vec2 destination, const Color4B& color);
  void drawSolidRect(Vec2 origin, Vec2 destination, const Color4B& color);
  void drawTriangle(Vec2 p1, Vec2 p2, Vec2 p3, const Color4B& color);
  void clear() { shapes_.clear(); }
  size_t shapeCount() const { return shapes_.size(); }

  void draw(RenderContext& context, const AffineTransform& world, const DrawState& state) override;

 private:
  struct Shape {
    std::vector<Vec2> points;  // a convex polygon in order, or the two ends of a line
    Color4B color;
    float lineWidth = 0;  // 0 = a filled polygon
  };
  void add(std::vector<Vec2> points, const Color4B& color);
  void addOutline(const std::vector<Vec2>& points, bool closed, float width, const Color4B& color);

  std::vector<Shape> shapes_;
};

}  // namespace engine
