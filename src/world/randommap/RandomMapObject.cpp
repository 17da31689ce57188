/*
 * Puts one object on the map: Init builds its world transform, derives the rectangle of cells it
 * covers and marks them in the terrain's blocking grid. The stored rectangle is what the
 * destructor walks again, so marking and clearing cover the same cells. The terrain must therefore
 * outlive its objects.
 */
#include "world/randommap/RandomMapObject.h"

#include <cmath>

#include "engine/object3d/ModelInstance.h"
#include "objects/ProjectCatalog.h"
#include "path/StepHelpers.h"
#include "world/randommap/RandomMapTerrain.h"

Matrix4 RandomMapObjectWorld(const Vector3& position, float xRot, float yRot, float zRot)
{
    Matrix4 translation, rx, ry, rz, rxy, moved, world;
    Mat4TranslationVec(translation, position);
    Mat4RotationX(rx, xRot);
    Mat4RotationY(ry, yRot);
    Mat4RotationZ(rz, zRot);
    // Matrix products do not commute: X and Y are combined first, then put behind the translation,
    // and Z comes last. Another order turns the object differently.
    Mat4Multiply(rxy, rx, ry);
    Mat4Multiply(moved, translation, rxy);
    Mat4Multiply(world, moved, rz);
    return world;
}

RandomMapFootprint ComputeRandomMapFootprint(IModelInstance* model, const Matrix4& world, const Vector3& position,
                                             const CRandomMapTerrain& terrain)
{
    int32_t rect[4];
    RandomMapFootprint f;
    // The bounding box is only tried when the helper yields no rectangle, and neither is asked
    // without a model.
    if (model && (GetHelperGridRect(model, "blocking01", world, rect, terrain.TileX(), terrain.TileZ()) ||
                  GetBoxGridRect(rect, model, world, terrain.TileX(), terrain.TileZ()))) {
        f.x1 = rect[0];
        f.y1 = rect[1];
        f.x2 = rect[2];
        f.y2 = rect[3];
        return f;
    }
    // Rounds down rather than towards zero: with tiles of 128, x = -10 lies in cell -1, not in
    // cell 0.
    f.x1 = f.x2 = static_cast<int32_t>(std::floor(position.x / static_cast<float>(terrain.TileX())));
    f.y1 = f.y2 = static_cast<int32_t>(std::floor(position.z / static_cast<float>(terrain.TileZ())));
    return f;
}

bool CRandomMapObject::Init(const ProjectObjectEntry* entry, IModelInstance* model, const Vector3& position, float xRot,
                            float yRot, float zRot, int32_t player)
{
    m_Position = position;
    m_XRot = xRot;
    m_YRot = yRot;
    m_ZRot = zRot;
    m_Owner = player < 0 || player > 7 ? 8 : player;
    // Without an entry m_Set stays false, so the destructor leaves the grid alone.
    if (!entry)
        return false;
    m_Guid = entry->m_GUID;
    m_BlockPath = entry->m_BlockPath != 0;
    m_World = RandomMapObjectWorld(position, xRot, yRot, zRot);
    m_Footprint = ComputeRandomMapFootprint(model, m_World, position, *m_Terrain);
    // Corners are inclusive, and the part of a footprint beyond the map is skipped. Cells are
    // marked whether or not the type blocks paths; m_BlockPath only decides about clearing them.
    for (int32_t y = m_Footprint.y1; y <= m_Footprint.y2; ++y)
        for (int32_t x = m_Footprint.x1; x <= m_Footprint.x2; ++x)
            if (m_Terrain->IsCell(x, y))
                m_Terrain->Blocking(x, y) = 1;
    m_Set = true;
    return true;
}

CRandomMapObject::~CRandomMapObject()
{
    if (!m_Set || !m_BlockPath)
        return;
    for (int32_t y = m_Footprint.y1; y <= m_Footprint.y2; ++y)
        for (int32_t x = m_Footprint.x1; x <= m_Footprint.x2; ++x)
            if (m_Terrain->IsCell(x, y))
                m_Terrain->Blocking(x, y) = 0;
}
