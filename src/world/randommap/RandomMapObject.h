#pragma once
// CRandomMapObject: one object the generator placed, until the game makes it a game object.
// While it lives its footprint is set in the terrain's blocking grid, so later objects cannot
// overlap it; going, it clears the footprint again when its type blocks paths.
#include <cstdint>

#include "engine/maths/Matrix4.h"
#include "engine/maths/Vector3.h"

class CRandomMapTerrain;
class IModelInstance;
struct ProjectObjectEntry;

// Footprint: the cells covered by the model's "blocking01" box under the world transform, or by
// its bounding box; without a model the object's own cell. Corners inclusive.
struct RandomMapFootprint {
    int32_t x1 = 0, y1 = 0, x2 = -1, y2 = -1;
};
RandomMapFootprint ComputeRandomMapFootprint(IModelInstance* model, const Matrix4& world, const Vector3& position,
                                             const CRandomMapTerrain& terrain);
Matrix4 RandomMapObjectWorld(const Vector3& position, float xRot, float yRot, float zRot);

class CRandomMapObject {
public:
    explicit CRandomMapObject(CRandomMapTerrain* terrain) : m_Terrain(terrain) {}
    virtual ~CRandomMapObject();
    CRandomMapObject(const CRandomMapObject&) = delete;
    CRandomMapObject& operator=(const CRandomMapObject&) = delete;

    // False when the entry is missing; sets the footprint in the blocking grid.
    bool Init(const ProjectObjectEntry* entry, IModelInstance* model, const Vector3& position, float xRot, float yRot,
              float zRot, int32_t player);

    uint32_t Guid() const { return m_Guid; }
    const Matrix4& World() const { return m_World; }
    const Vector3& Position() const { return m_Position; }
    float YRot() const { return m_YRot; }
    // 0..7, or 8 for no player.
    int32_t Owner() const { return m_Owner; }
    int32_t Kind() const { return m_Kind; }
    const RandomMapFootprint& Footprint() const { return m_Footprint; }

private:
    uint32_t m_Guid = 0;
    Matrix4 m_World;
    Vector3 m_Position;
    float m_XRot = 0.0f, m_YRot = 0.0f, m_ZRot = 0.0f;
    int32_t m_Owner = 8;
    int32_t m_Kind = 0;
    bool m_BlockPath = false;
    RandomMapFootprint m_Footprint;
    CRandomMapTerrain* m_Terrain;
    bool m_Set = false;
};
