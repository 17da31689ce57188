#pragma once
// The walk on top of a placed pattern's wall: its definition's walk paths (polylines in the
// pattern's space, up to four arms that meet where their points coincide) placed by the
// pattern's matrix and read as one graph.
#include "engine/maths/Vector3.h"

#include <vector>

struct CPattern;

// A point of a walk on the wall, world units; w is the walk's width there.
struct WalkPathPoint {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
};

// The walk's width where the tile files give none: half a map cell.
inline constexpr float WALK_PATH_DEFAULT_WIDTH = 64.0f;

// Along the walk paths from the point of the walk nearest to start to the one nearest to
// target (the nearest points of the paths' segments, not only their corners), by the shortest
// way over the arms; empty when the pattern has no walk path. The heights are the walk's own.
std::vector<WalkPathPoint> FindWalkPath(const CPattern& pattern, const Vector3& start, const Vector3& target);

// The height of the first point of the first walk path that has points, in the tile's own
// space (above the pattern's foot), world units; 0 without one.
float GetWalkPathHeight(const CPattern& pattern);
