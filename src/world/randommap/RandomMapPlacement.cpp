// Object placement: "Fill" puts one object on every allowed cell, "ForAllPlayers" places around
// each player's start, anything else scatters objects over the map, optionally in groups. Each
// placed object blocks its footprint at once, so later objects cannot overlap it.
#include "world/randommap/RandomMapGenerator.h"

#include <cmath>

#include "engine/models/ModelService.h"
#include "engine/object3d/ModelInstance.h"
#include "objects/ProjectCatalog.h"
#include "path/StepHelpers.h"
#include "world/randommap/RandomMap.h"

namespace {

// Turns each placement record into objects on the terrain, one record after another in list order.
// A record takes one of three paths, and the two scattering paths share the same core: draw a
// catalogue entry, draw a candidate position, snap and test it, then create the object, with a
// limited number of retries per slot. The terrain is the shared state, since its blocking and
// texture cells are read by the tests and changed as objects and ground textures go down, so the
// order of records shapes the result.
constexpr int kLastAttempt = 100;
// A model's box of this name takes precedence over its bounding corners, so it decides how the
// object is aligned to the grid.
constexpr const char* kBlockingHelper = "blocking01";

// Gives false for a null model, which callers use as "no extent known". The corners are in model
// space and still need the object's world matrix.
bool BoxCorners(IModelInstance* model, Vector3 corners[8])
{
    return model && (model->GetDummyBox(kBlockingHelper, corners) || model->GetBoundingCorners(false, corners));
}

} // namespace

// Draws a fresh entry on each call, so the slots of one group can hold different objects of the
// type. True with a null model is a valid result, and the callers must pass that null on.
bool CRandomMapGenerator::ChooseObject(const RandomMapPlacement& placement, const ProjectObjectEntry*& entry,
                                       IModelInstance*& model)
{
    const uint32_t guid = GetRandomObjectGuid(placement.m_ObjectName);
    entry = m_Catalog ? m_Catalog->GetObjectEntry(static_cast<int32_t>(guid)) : nullptr;
    model = nullptr;
    if (!entry)
        return false;
    // Without models (a headless check) the object stands for its own cell.
    if (m_Models && m_Models->HasModels()) {
        // With models loaded, an entry whose model cannot be had is dropped, because its size
        // would be unknown to the tests that follow.
        model = m_Models->GetSharedObject(entry->m_FileName, 0, 0);
        if (!model)
            return false;
    }
    return true;
}

// Tests cells, not world units. The player test uses m_MinSize as a radius around the area's
// centre and compares strictly: with a size of 10, a distance of 9 is refused and one of 10 is
// allowed.
bool CRandomMapGenerator::IsObjectCellAllowed(int32_t x, int32_t y, const RandomMapPlacement& placement) const
{
    if (placement.m_AvoidPlayerAreas)
        for (const RandomMapArea& q : m_PlayerAreas)
            if (FixedToInt(FixedLength2D(IntToFixed(x - q.m_CentreX), IntToFixed(y - q.m_CentreY))) < q.m_MinSize)
                return false;
    // Without a required texture the neighbourhood is not looked at either, so m_AvoidOther has an
    // effect only together with m_PutOnto.
    if (placement.m_PutOnto.empty())
        return true;
    const int32_t required = GetTextureId(placement.m_PutOnto);
    // The margin makes a square around the cell: 0 tests the cell alone, 2 tests 5 x 5 = 25 cells.
    // Neighbours beyond the map edge are skipped and do not refuse the cell.
    const int32_t e = placement.m_AvoidOther;
    for (int32_t yy = y - e; yy <= y + e; ++yy)
        for (int32_t xx = x - e; xx <= x + e; ++xx)
            if (m_Terrain->IsCell(xx, yy) && m_Terrain->Texture(xx, yy) != required)
                return false;
    return true;
}

// Decides per axis: an object narrower than a tile goes to the middle of its cell, a wider one is
// moved until its low edge lies on a cell border. A long thin object can therefore be centred on
// one axis and edge-aligned on the other.
void CRandomMapGenerator::SnapToGrid(Vector3& position, const ProjectObjectEntry& entry, IModelInstance* model) const
{
    const float tileX = static_cast<float>(m_Terrain->TileX()), tileZ = static_cast<float>(m_Terrain->TileZ());
    Vector3 corners[8];
    // Low and high both start at the position, so an object without a box has extent 0 and is
    // centred like any small one.
    Vector3 low(position.x, 0.0f, position.z), high = low;
    if (BoxCorners(model, corners)) {
        const Matrix4 world = RandomMapObjectWorld(position, entry.m_XRot, entry.m_YRot, entry.m_ZRot);
        Vector3 moved[8];
        for (int i = 0; i < 8; ++i)
            Vec3TransformCoord(moved[i], corners[i], world);
        GetCornersMinMax(moved, low, high);
    }
    // With tiles of 100, x = 230 gives 100 * 2 + 50 = 250. Truncation goes towards zero, so x =
    // -30 ends at 50.
    if (high.x - low.x < tileX) {
        position.x = tileX * std::trunc(position.x / tileX) + static_cast<float>(m_Terrain->TileX() / 2);
    } else {
        // With tiles of 100 and a low edge at 130, f is 1.3 and the object moves back by 30, which
        // puts the edge at 100. The position moves by the same amount, so the box keeps its place
        // around it.
        const float f = low.x / tileX;
        position.x = position.x - (f - std::floor(f)) * tileX;
    }
    if (high.z - low.z < tileZ) {
        position.z = tileZ * std::trunc(position.z / tileZ) + static_cast<float>(m_Terrain->TileZ() / 2);
    } else {
        const float f = low.z / tileZ;
        position.z = position.z - (f - std::floor(f)) * tileZ;
    }
}

// Tests the position and two opposite corners of the square that reaches r to each side. Without a
// model r is 0 and the three tests fall together.
bool CRandomMapGenerator::IsInsideMap(const Vector3& position, IModelInstance* model) const
{
    const float r = model ? model->GetBoundingRadius(false) : 0.0f;
    return m_Terrain->IsInside(position.x, position.z) && m_Terrain->IsInside(position.x + r, position.z + r) &&
           m_Terrain->IsInside(position.x - r, position.z - r);
}

// The footprint's bounds are inclusive. Cells off the map count as free here, so TryPosition has
// to call IsInsideMap as well; FillPlacement relies on this test alone.
bool CRandomMapGenerator::IsFootprintFree(IModelInstance* model, const Vector3& position,
                                          const ProjectObjectEntry& entry) const
{
    const RandomMapFootprint f = ComputeRandomMapFootprint(
        model, RandomMapObjectWorld(position, entry.m_XRot, entry.m_YRot, entry.m_ZRot), position, *m_Terrain);
    for (int32_t y = f.y1; y <= f.y2; ++y)
        for (int32_t x = f.x1; x <= f.x2; ++x)
            if (m_Terrain->IsCell(x, y) && m_Terrain->Blocking(x, y) != 0)
                return false;
    return true;
}

// Needs every on-map cell of the footprint to be level, not just the one under the position.
bool CRandomMapGenerator::IsFootprintFlat(IModelInstance* model, const Vector3& position,
                                          const ProjectObjectEntry& entry) const
{
    const RandomMapFootprint f = ComputeRandomMapFootprint(
        model, RandomMapObjectWorld(position, entry.m_XRot, entry.m_YRot, entry.m_ZRot), position, *m_Terrain);
    for (int32_t y = f.y1; y <= f.y2; ++y)
        for (int32_t x = f.x1; x <= f.x2; ++x)
            if (m_Terrain->IsCell(x, y) && !m_Terrain->IsCellLevel(x, y))
                return false;
    return true;
}

// Success also records the centre, so this may be called only once nothing else can reject the
// position; otherwise a rejected centre would keep later groups away. A distance of 5 with tiles
// of 100 demands 500 world units, and exactly 500 is accepted.
bool CRandomMapGenerator::AcceptGroupCentre(const Vector3& position, std::vector<Vector3>& centres,
                                            int32_t minGroupDistance) const
{
    if (minGroupDistance > 0) {
        const float limit = static_cast<float>(minGroupDistance) * static_cast<float>(m_Terrain->TileX());
        for (const Vector3& c : centres) {
            const float dx = position.x - c.x, dy = position.y - c.y, dz = position.z - c.z;
            if (std::sqrt(dx * dx + dy * dy + dz * dz) < limit)
                return false;
        }
    }
    centres.push_back(position);
    return true;
}

// Builds the object with the entry's current rotation, the same one the footprint tests used. A
// failed Init returns before the driver is given anything and before a new angle is drawn.
bool CRandomMapGenerator::AddPlacedObject(const Vector3& position, const ProjectObjectEntry& entry, int32_t player)
{
    IModelInstance* model = nullptr;
    if (m_Models && m_Models->HasModels())
        model = m_Models->GetSharedObject(entry.m_FileName, 0, 0);
    auto object = std::make_unique<CRandomMapObject>(m_Terrain);
    if (!object->Init(&entry, model, position, entry.m_XRot, entry.m_YRot, entry.m_ZRot, player))
        return false;
    // The driver takes ownership. Without one the object is destroyed on return, and only what
    // Init did to the terrain can remain.
    if (m_Driver)
        m_Driver->AddObject(std::move(object));
    // Drawing has to wait until Init has used the old angle, or the object would stand differently
    // from the footprint that was tested. A draw of 90 gives 90 / 360 * 2 pi, about 1.57 radians.
    if (entry.m_RandomRot != 0) {
        // The next object of this entry turns by the angle drawn now, as the catalogue keeps it.
        const Fixed turn = FixedMul(FixedDiv(IntToFixed(Rand() % 361), IntToFixed(360)),
                                    FixedMul(FloatToFixed(3.14159265f), IntToFixed(2)));
        const_cast<ProjectObjectEntry&>(entry).m_YRot = FixedToFloat(turn);
    }
    return true;
}

// Later placements see the new texture, as IsObjectCellAllowed compares the same cells with their
// m_PutOnto.
void CRandomMapGenerator::PaintGroundTexture(const std::string& name, const Vector3& position, IModelInstance* model,
                                             const ProjectObjectEntry& entry)
{
    const RandomMapFootprint f = ComputeRandomMapFootprint(
        model, RandomMapObjectWorld(position, entry.m_XRot, entry.m_YRot, entry.m_ZRot), position, *m_Terrain);
    const int32_t id = GetTextureId(name);
    for (int32_t y = f.y1; y <= f.y2; ++y)
        for (int32_t x = f.x1; x <= f.x2; ++x)
            if (m_Terrain->IsCell(x, y))
                m_Terrain->Texture(x, y) = id;
}

// Changes position to its snapped place, and the caller must use that one, since the tests were
// made for it. Snapping comes first for that reason.
bool CRandomMapGenerator::TryPosition(const RandomMapPlacement& placement, Vector3& position,
                                      const ProjectObjectEntry& entry, IModelInstance* model, bool firstOfGroup,
                                      std::vector<Vector3>& centres)
{
    if (!placement.m_NoGrid)
        SnapToGrid(position, entry, model);
    // The cell is taken from the snapped position: 250 with tiles of 100 is cell 2. The texture
    // and player-area rules look at this cell, not at the whole footprint.
    const int32_t cx = static_cast<int32_t>(position.x / static_cast<float>(m_Terrain->TileX()));
    const int32_t cy = static_cast<int32_t>(position.z / static_cast<float>(m_Terrain->TileZ()));
    bool ok = IsObjectCellAllowed(cx, cy, placement);
    if (ok && placement.m_PutOnFlat)
        ok = IsFootprintFlat(model, position, entry);
    if (ok)
        ok = IsInsideMap(position, model) && IsFootprintFree(model, position, entry);
    // Last because it stores the centre. Members after the first, and placements with a single
    // group, are not held to the group distance.
    if (ok && placement.m_NumGroups > 1 && firstOfGroup)
        ok = AcceptGroupCentre(position, centres, placement.m_MinGroupDistance);
    return ok;
}

// Tries up to 101 candidates, attempts 0 to 100, and calls next for each, so the number of random
// draws depends on how crowded the map is. lastAttempt is set on the 101st try even when that try
// succeeds, which lets callers tell a hard-won slot from an easy one. A failing AddPlacedObject
// ends the slot without another try.
template <typename NextCandidate>
bool CRandomMapGenerator::PlaceSlot(const RandomMapPlacement& placement, const ProjectObjectEntry& entry,
                                    IModelInstance* model, bool firstOfGroup, std::vector<Vector3>& centres,
                                    int32_t player, Vector3& placed, bool& lastAttempt, NextCandidate next)
{
    lastAttempt = false;
    for (int attempt = 0;; ++attempt) {
        Vector3 position = next();
        const bool ok = TryPosition(placement, position, entry, model, firstOfGroup, centres);
        if (attempt == kLastAttempt)
            lastAttempt = true;
        if (ok || lastAttempt) {
            if (!ok)
                return false;
            placed = position;
            if (!AddPlacedObject(position, entry, player))
                return false;
            if (!placement.m_GroundTexture.empty())
                PaintGroundTexture(placement.m_GroundTexture, position, model, entry);
            return true;
        }
    }
}

// m_Fill wins when a record sets both flags. Progress advances once per record, however many
// objects it places.
void CRandomMapGenerator::PlaceObjects()
{
    for (const RandomMapPlacement& placement : m_Placements) {
        if (placement.m_Fill)
            FillPlacement(placement);
        else if (placement.m_ForAllPlayers)
            PlaceForAllPlayers(placement);
        else
            PlaceScattered(placement);
        StepProgress();
    }
}

// Walks the map column by column and draws a new object for each allowed cell. Counts, groups and
// m_PutOnFlat play no part here. A cell already covered, for example by a larger object from an
// earlier cell, is passed over without a retry.
void CRandomMapGenerator::FillPlacement(const RandomMapPlacement& placement)
{
    const int32_t w = m_Terrain->Width(), h = m_Terrain->Height();
    for (int32_t x = 0; x < w; ++x)
        for (int32_t y = 0; y < h; ++y) {
            if (!IsObjectCellAllowed(x, y, placement))
                continue;
            const ProjectObjectEntry* entry = nullptr;
            IModelInstance* model = nullptr;
            if (!ChooseObject(placement, entry, model))
                continue;
            // This is the cell's low corner; snapping then moves a small object to the middle,
            // while m_NoGrid leaves it on the corner.
            Vector3 position(static_cast<float>(m_Terrain->TileX() * x), 0.0f, static_cast<float>(m_Terrain->TileZ() * y));
            if (!placement.m_NoGrid)
                SnapToGrid(position, *entry, model);
            if (IsFootprintFree(model, position, *entry) && AddPlacedObject(position, *entry, 8) &&
                !placement.m_GroundTexture.empty())
                PaintGroundTexture(placement.m_GroundTexture, position, model, *entry);
        }
}

void CRandomMapGenerator::PlaceScattered(const RandomMapPlacement& placement)
{
    // The list lives for one placement, so the minimum group distance does not reach across
    // records.
    std::vector<Vector3> centres;
    const int32_t w = m_Terrain->Width(), h = m_Terrain->Height();
    const float tileX = static_cast<float>(m_Terrain->TileX()), tileZ = static_cast<float>(m_Terrain->TileZ());
    for (int32_t g = 0; g < placement.m_NumGroups; ++g) {
        Vector3 centre;
        for (int32_t i = 0; i < placement.m_Number; ++i) {
            const ProjectObjectEntry* entry = nullptr;
            IModelInstance* model = nullptr;
            if (!ChooseObject(placement, entry, model))
                continue;
            // With a single group every object counts as first and is drawn over the whole map, so
            // the group radius is unused.
            const bool first = placement.m_NumGroups == 1 || i == 0;
            auto next = [&]() {
                if (first) {
                    const int32_t cx = Rand() % w;
                    const int32_t cz = Rand() % h;
                    return Vector3(tileX * static_cast<float>(cx), 0.0f, tileZ * static_cast<float>(cz));
                }
                // The two axes draw separate radii, so members spread around the centre instead of
                // lying on a circle. With r1 = 3 and an angle of 90 the offset is 3 tiles in x and
                // none in z.
                const Fixed a = IntToFixed(Rand() % 361);
                // The + 1 makes the radius inclusive and keeps the divisor at 1 when the radius is
                // 0.
                const int32_t r1 = Rand() % (placement.m_MaxGroupRadius + 1);
                const float x = centre.x + FixedToFloat(FixedMul(IntToFixed(m_Terrain->TileX()),
                                                                 FixedMul(IntToFixed(r1), FixedSin(a))));
                const int32_t r2 = Rand() % (placement.m_MaxGroupRadius + 1);
                const float z = centre.z + FixedToFloat(FixedMul(IntToFixed(m_Terrain->TileZ()),
                                                                 FixedMul(IntToFixed(r2), FixedCos(a))));
                return Vector3(x, 0.0f, z);
            };
            Vector3 placed;
            bool last = false;
            const bool ok = PlaceSlot(placement, *entry, model, first && placement.m_NumGroups > 1, centres, 8, placed,
                                      last, next);
            // The centre is the snapped place of the first object, and the remaining members are
            // scattered around it.
            if (first && placement.m_NumGroups > 1) {
                if (ok)
                    centre = placed;
                if (last || !ok)
                    break;  // a group whose first object took all attempts keeps that one only
            }
        }
    }
}

// Runs the grouped scattering once per player area, with first objects drawn in a ring around the
// area's centre. The list of centres is shared by all players, so groups of different players keep
// the minimum distance too.
void CRandomMapGenerator::PlaceForAllPlayers(const RandomMapPlacement& placement)
{
    std::vector<Vector3> centres;
    int32_t k = 0;
    for (const RandomMapArea& player : m_PlayerAreas) {
        for (int32_t g = 0; g < placement.m_NumGroups; ++g) {
            Vector3 centre;
            // k numbers the slots across players and groups and also advances when a slot is
            // skipped by continue. With one object and one group per player it equals the player's
            // index: 0, 1, 2 and so on.
            for (int32_t i = 0; i < placement.m_Number; ++i, ++k) {
                const ProjectObjectEntry* entry = nullptr;
                IModelInstance* model = nullptr;
                if (!ChooseObject(placement, entry, model))
                    continue;
                const bool first = placement.m_NumGroups == 1 || i == 0;
                auto next = [&]() {
                    // Inclusive range: 3 and 5 give 3, 4 or 5 cells. The divisor stays at least 1
                    // because FinishPlacement refuses a maximum below the minimum. The draw is
                    // made for later members too, though they use only the angle.
                    const int32_t d = placement.m_MinDistToPlayers +
                                      Rand() % (placement.m_MaxDistToPlayers - placement.m_MinDistToPlayers + 1);
                    const Fixed a = IntToFixed(Rand() % 361);
                    if (first) {
                        // The offset is added to the centre in cells and scaled to world units
                        // afterwards: centre 20, distance 4 and an angle of 90 give 24 tiles.
                        const float x = FixedToFloat(FixedMul(IntToFixed(m_Terrain->TileX()),
                                                              FixedMul(IntToFixed(d), FixedSin(a)) + IntToFixed(player.m_CentreX)));
                        const float z = FixedToFloat(FixedMul(IntToFixed(m_Terrain->TileZ()),
                                                              FixedMul(IntToFixed(d), FixedCos(a)) + IntToFixed(player.m_CentreY)));
                        return Vector3(x, 0.0f, z);
                    }
                    const int32_t r1 = Rand() % (placement.m_MaxGroupRadius + 1);
                    const float x = centre.x + FixedToFloat(FixedMul(IntToFixed(m_Terrain->TileX()),
                                                                     FixedMul(IntToFixed(r1), FixedSin(a))));
                    const int32_t r2 = Rand() % (placement.m_MaxGroupRadius + 1);
                    const float z = centre.z + FixedToFloat(FixedMul(IntToFixed(m_Terrain->TileZ()),
                                                                     FixedMul(IntToFixed(r2), FixedCos(a))));
                    return Vector3(x, 0.0f, z);
                };
                Vector3 placed;
                bool last = false;
                // Owner 8 is the value the other two paths pass as well, for objects that belong
                // to no slot number.
                const int32_t owner = placement.m_IsPlayer ? k : 8;
                const bool ok = PlaceSlot(placement, *entry, model, first && placement.m_NumGroups > 1, centres, owner,
                                          placed, last, next);
                if (first && placement.m_NumGroups > 1) {
                    if (ok)
                        centre = placed;
                    if (last || !ok) {
                        // The rest of the group is dropped; its slots still count for the owners.
                        k += placement.m_Number - i;
                        break;
                    }
                }
            }
        }
    }
}
