// Signed-distance shapes: a distance function (negative inside, in drawing units) and a
// conservative bounding box, with the primitives and operations the art is built from.
#pragma once

#include <functional>
#include <vector>

#include "frontend/art/geometry.h"

namespace jollop::frontend::art {

struct Shape {
  std::function<float(Vec2)> distance;
  Rect bounds = Rect::Everything();

  float operator()(Vec2 p) const { return distance(p); }
};

// Primitives.
Shape Circle(Vec2 centre, float radius);
Shape Ellipse(Vec2 centre, Vec2 radii);
Shape RoundedBox(Vec2 centre, Vec2 half, float corner);
Shape Capsule(Vec2 a, Vec2 b, float radius);
// Closed polygon through the points (either winding).
Shape Polygon(std::vector<Vec2> points);
// Regular polygon with `sides` corners, the first one straight up, rounded by `corner`.
Shape RegularPolygon(Vec2 centre, float radius, int sides, float corner, float rotation = 0.0F);
// Star with `points` tips (first one up); `inner` is the inner radius as a fraction of `radius`.
Shape Star(Vec2 centre, float radius, int points, float inner, float corner);
// Heart whose width is about 2 * `half_width`, centred on its bounding box.
Shape Heart(Vec2 centre, float half_width);
// Half-plane: inside where Dot(p - origin, normal) < 0.
Shape HalfPlane(Vec2 origin, Vec2 normal);
// Ring of `radius` and half-thickness `half`.
Shape Ring(Vec2 centre, float radius, float half);

// Operations.
Shape Union(Shape a, Shape b);
Shape Union(std::vector<Shape> shapes);
Shape Intersect(Shape a, Shape b);
Shape Subtract(Shape a, Shape b);
Shape Offset(Shape a, float by);  // grows (by > 0) or shrinks the shape
Shape Outline(Shape a, float half);  // band of half-thickness `half` around the edge
Shape Translate(Shape a, Vec2 by);
Shape ScaleAbout(Shape a, Vec2 centre, float factor);
Shape RotateAbout(Shape a, Vec2 centre, float radians);
// Swaps x and y about a centre (turns a horizontal design into a vertical one).
Shape Transpose(Shape a, Vec2 centre);
// Smooth union with blend radius k.
Shape Blend(Shape a, Shape b, float k);

// Outward unit normal at p, where the distance is already known to be d (forward differences).
Vec2 Normal(const Shape& s, Vec2 p, float d, float eps);

}  // namespace jollop::frontend::art
