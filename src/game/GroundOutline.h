#pragma once
// Outlines the game draws on the ground: the direction arrow's shape and the lifting of outline
// points onto the ground. The engine hands the lifted points to the world's renderer.
#include <cstdint>
#include <vector>

#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"

class ITerrainGround;

inline constexpr int32_t ARROW_OUTLINE_POINTS = 7;
// The arrow pointing along +z from the origin: a shaft 64 wide and factor x 128 long, then a
// head 128 wide and 64 long.
void GetArrowOutline(float factor, Vector3 (&out)[ARROW_OUTLINE_POINTS]);
// Turned by rotation (radians about the vertical), then moved to the position.
Matrix4 GetArrowWorld(const Vector3& position, float rotation);
// The points through the world matrix, each lifted 20 above the ground there, or above the
// water where that lies higher; false without ground or with fewer than two points.
bool LiftOntoGround(const ITerrainGround* ground, const Vector3* points, int32_t count, const Matrix4& world,
                    std::vector<Vector3>& out);
