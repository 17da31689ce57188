#pragma once
// Picking and culling helpers: lines against planes, triangles, spheres and boxes, and
// axis-aligned boxes kept either as six floats (min x, y, z, max x, y, z) or as eight
// corners. Corner i takes max x when bit 0 of i is set, max y for bit 1, max z for bit 2,
// so corner 0 is the minimum and corner 7 the maximum.
#include "engine/maths/Vector3.h"

// The plane is one-sided: only a line running along the normal (b - a) . n > 0 meets it.
// The meeting point may lie outside the segment ab; `out` is untouched on a miss.
bool IntersectLinePlane(const Vector3& a, const Vector3& b, const Vector3& planePoint,
                        const Vector3& normal, Vector3& out);
// p is taken to lie in the polygon's plane; a point on an edge counts as inside.
bool PointInTriangle(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c);
bool PointInQuad(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c,
                 const Vector3& d);
// Both faces count; a triangle behind the origin is reported with t < 0.
bool IntersectRayTriangle(const Vector3& origin, const Vector3& direction, const Vector3& a,
                          const Vector3& b, const Vector3& c, float& t, float& u, float& v);
// The distance and point are those of the line's point nearest the centre, not the entry point.
bool IntersectRaySphere(const Vector3& a, const Vector3& b, const Vector3& centre, float radius,
                        float& distance, Vector3* point = nullptr);
// The first face (in face order) through which the line from a toward b enters the box.
bool IntersectRayBox(const Vector3& a, const Vector3& b, const Vector3 corners[8], float& distance,
                     Vector3* point = nullptr);
// The nearest point of the infinite line ab; always true.
bool ClosestPointOnLine(const Vector3& p, const Vector3& a, const Vector3& b, Vector3& point,
                        float& distance);

// Faces 0..5: min z, max x, max z, min x, max y, min y. Another number leaves out unchanged.
void GetBoxFace(const Vector3 corners[8], int face, Vector3 out[4]);
void BoxCornersFromMinMax(const Vector3& minimum, const Vector3& maximum, Vector3 out[8]);
void BoxCornersFromBox(const float box[6], Vector3 out[8]);
void BoundsOfCorners(const Vector3 corners[8], Vector3& minimum, Vector3& maximum);
void BoxUnion(const float a[6], const float b[6], float out[6]);
void BoxCornersUnion(const Vector3 a[8], const Vector3 b[8], Vector3 out[8]);
