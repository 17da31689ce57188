// Prices of object types for players (whether a player can pay, charging and refunding) and the
// building grid with the placement check of buildings.
#include "core/Fixed.h"
#include "engine/maths/Matrix4.h"
#include "engine/models/ModelGeometry.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManagerCosts.h"

#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerWorld.h"
#include "objects/HandleManagerEconomy.h"
#include "path/PathPlanner.h"
#include "world/Area.h"
#include "world/BitGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {
// Configuration value id of the cost of each resource (gold, wood, stone, ore, fifth, living
// space; the available living space costs nothing).
constexpr int32_t kCostValueIds[PLAYER_RESOURCE_COUNT] = {34, 11, 10, 12, 36, 22, 0};
// ChargeCosts moves only the first five resources; living space is checked by CanAfford but never
// charged.
constexpr int32_t kPaidResources = 5;
// Info message of each missing resource; -1 none.
constexpr int32_t kShortMessages[6] = {4, 1, 0, 2, -1, 3};
constexpr uint32_t kShortMessageStyle = 0x3010000;
constexpr int32_t kCheapPercent = 75;
constexpr int32_t kFullPercent = 100;
// Unit types that cost 75 percent while the player has at least one object of type 8010; the next
// list depends on type 8120 in the same way.
constexpr GUID kCheapUnits8010[] = {1110, 1130, 2110, 2130, 3110};
constexpr GUID kCheapUnits8120[] = {1180, 2180, 3180};
constexpr GUID kDiscount8010 = 8010;
constexpr GUID kDiscount8120 = 8120;

// Building match bits.
constexpr int32_t kCastleBuildingBits = 0x10000003;
constexpr int32_t kNoNearnessBits = 0x2108003;
constexpr int32_t kNearHeadquartersBits = 0x403;
constexpr int32_t kCastleCellBits = 0x10003;
// Distances are fixed point with 4096 to the map cell, so this is 30 cells.
constexpr Fixed kHeadquartersRange = 30 * 4096;
constexpr GUID kPlacementHeadquartersGuid = 1500;
constexpr GUID kPlacementNationGuidStep = 1000;
constexpr Fixed kBuildingRange = 7 * 4096;
constexpr int32_t kFinishedBuildingCode = 0x403;
constexpr int32_t kFirstEntranceDummies = 100;

template <class C> bool In(const C& c, GUID g) { return std::find(std::begin(c), std::end(c), g) != std::end(c); }

// A missing value array, a resource without a value id and a missing entry all give 0, which
// callers take as free.
int32_t Cost(const CValueArray* values, int32_t resource)
{
    const int32_t id = kCostValueIds[resource];
    if (id == 0 || !values)
        return 0;
    const CValueEntry* entry = values->Lookup(static_cast<uint32_t>(id));
    return entry ? entry->GetInt() : 0;
}
} // namespace

// The first list that holds the type decides, so discounts never add up, and several discount
// buildings give no more than one.
int32_t CHandleManagerCosts::GetCostPercent(GUID guid, int32_t list) const
{
    if (In(kCheapUnits8010, guid))
        return m_Manager.GetGuidGroups().GetGuidCount(list, kDiscount8010) > 0 ? kCheapPercent : kFullPercent;
    if (In(kCheapUnits8120, guid))
        return m_Manager.GetGuidGroups().GetGuidCount(list, kDiscount8120) > 0 ? kCheapPercent : kFullPercent;
    return kFullPercent;
}

// A type without configuration or a list without a player counts as affordable. The check stops at
// the first resource that falls short, so at most one message appears.
bool CHandleManagerCosts::CanAfford(int32_t list, GUID guid, bool silent, int32_t messageWord)
{
    const CValueArray* values = m_Manager.GetConfigStore().GetConfigData(list, guid);
    CGameEngine* engine = m_Manager.GetGameEngine();
    CPlayer* player = engine ? engine->GetPlayer(list) : nullptr;
    if (!values || !player)
        return true;
    const int32_t percent = GetCostPercent(guid, list);
    for (int32_t i = 0; i <= RESOURCE_LIVINGSPACE_USED; ++i) {
        int32_t cost = Cost(values, i);
        if (cost == 0)
            continue;
        int32_t available = 0;
        if (i == RESOURCE_LIVINGSPACE_USED) {
            // Living space is compared with what is still unused and gets no discount.
            available = player->GetResource(RESOURCE_LIVINGSPACE) - player->GetResource(RESOURCE_LIVINGSPACE_USED);
        } else {
            // Integer division rounds the price down: 50 at 75 percent is 37. ChargeCosts arrives
            // at the same 37 for a full charge.
            cost = cost * percent / 100;
            available = player->GetResource(i);
        }
        if (cost <= available)
            continue;
        // Only the machine whose local player is the buyer shows a message.
        if (!silent && list == m_Manager.GetLocalPlayer() && kShortMessages[i] >= 0)
            m_Manager.GetEconomy().Feedback().ShowInfoMessage(kShortMessages[i], messageWord, kShortMessageStyle);
        return false;
    }
    return true;
}

// The sign of percent gives the direction, as the result is added to the stock: -100 charges the
// price, a positive value refunds. A cost of 50 with the 75 percent discount gives f = -75 and
// adds -37; a refund of 50 percent gives f = 37 and adds 18. The stock is not checked, so call
// CanAfford first. The discount is the one valid at the time of the call.
bool CHandleManagerCosts::ChargeCosts(int32_t list, GUID guid, int32_t percent)
{
    const CValueArray* values = m_Manager.GetConfigStore().GetConfigData(list, guid);
    CGameEngine* engine = m_Manager.GetGameEngine();
    CPlayer* player = engine ? engine->GetPlayer(list) : nullptr;
    if (!values || !player)
        return true;
    const int32_t f = GetCostPercent(guid, list) * percent / 100;
    for (int32_t i = 0; i < kPaidResources; ++i)
        if (const int32_t cost = Cost(values, i))
            player->AddResource(i, cost * f / 100);
    return true;
}

// A set bit means taken, whatever the grid's name suggests: CheckBuildingPlacement refuses such
// cells. Cells outside the grid are ignored, but with updatePlanners the castle lots are told in
// any case.
void CHandleManagerCosts::SetBuildingGridCell(int32_t x, int32_t z, bool set, bool updatePlanners)
{
    if (m_Manager.World().GetFreeForBuildings() && m_Manager.World().GetFreeForBuildings()->IsInside(x, z))
        m_Manager.World().GetFreeForBuildings()->SetBit(x, z, set);
    if (updatePlanners)
        m_Manager.Castle().Lots().MarkMapCell(x, z, set);
}

// All four edges are inclusive, which the strips of PlaceCastleTemplate count on. A rectangle with
// left beyond right or top beyond bottom changes nothing.
void CHandleManagerCosts::SetBuildingGridRect(const CellRect& rect, bool set, bool updatePlanners)
{
    for (int32_t z = rect.top; z <= rect.bottom; ++z)
        for (int32_t x = rect.left; x <= rect.right; ++x)
            SetBuildingGridCell(x, z, set, updatePlanners);
}

// False without a grid and for cells outside it, so callers that care about the level's edge must
// test it themselves.
bool CHandleManagerCosts::GetBuildingGridCell(int32_t x, int32_t z) const
{
    return m_Manager.World().GetFreeForBuildings() && m_Manager.World().GetFreeForBuildings()->IsInside(x, z) &&
           m_Manager.World().GetFreeForBuildings()->GetBit(x, z);
}

bool CHandleManagerCosts::GetFootprintFromBox(const Vector3& corner1, const Vector3& corner2, const Vector3& position,
                                         float direction, CellRect& out) const
{
    Matrix4 rotation, translation;
    Mat4RotationY(rotation, direction);
    Mat4TranslationVec(translation, position);
    // Rotation comes first, so the box turns about its own origin before it moves to the position.
    const Matrix4 world = rotation * translation;
    Vector3 a, b;
    Vec3TransformCoord(a, corner1, world);
    Vec3TransformCoord(b, corner2, world);
    // Turning can swap which corner is the smaller one, so the extremes are taken afresh on each
    // axis.
    float xMin = std::min(a.x, b.x), xMax = std::max(a.x, b.x);
    float zMin = std::min(a.z, b.z), zMax = std::max(a.z, b.z);
    // Drawing each side in by an eighth of a tile keeps a box that ends on a tile border out of
    // the next tile. With tiles of 64, a box from 128 to 320 becomes 136 to 312 and covers tiles 2
    // to 4; without the inset, 320 would add tile 5.
    xMin += static_cast<float>(m_Manager.GetTileSize(0) / 8);
    xMax -= static_cast<float>(m_Manager.GetTileSize(0) / 8);
    zMin += static_cast<float>(m_Manager.GetTileSize(2) / 8);
    zMax -= static_cast<float>(m_Manager.GetTileSize(2) / 8);
    // Tested before the casts, which cut towards zero and would turn a slightly negative edge into
    // tile 0. The rectangle stays unwritten here, but is already filled when the far edge fails
    // below.
    if (xMin < 0.0f || zMin < 0.0f)
        return false;
    out.left = static_cast<int32_t>(xMin) / m_Manager.GetTileSize(0);
    out.top = static_cast<int32_t>(zMin) / m_Manager.GetTileSize(2);
    out.right = static_cast<int32_t>(xMax) / m_Manager.GetTileSize(0);
    out.bottom = static_cast<int32_t>(zMax) / m_Manager.GetTileSize(2);
    return out.right < m_Manager.GetLevelXSize() && out.bottom < m_Manager.GetLevelZSize();
}

// Turns the offset by direction plus 90 degrees about the origin. A direction of -90 leaves it as
// it is; a direction of 0 turns (2, 1) into (-1, 2). The Wrap functions let sums wrap round on
// overflow.
CPoint2D CHandleManagerCosts::RotateOffset(Fixed ox, Fixed oz, Fixed direction, Fixed originX, Fixed originZ) const
{
    const Fixed c = -FixedNormalizeAngle(WrapAdd(FixedNormalizeAngle(direction), IntToFixed(90)));
    const Fixed cs = FixedCos(c), sn = FixedSin(c);
    return CPoint2D(WrapAdd(originX, WrapAdd(FixedMul(ox, cs), FixedMul(oz, sn))),
                    WrapAdd(originZ, WrapSub(FixedMul(oz, cs), FixedMul(ox, sn))));
}

// Model units become fixed point map cells. The fraction of a unit is cut off first: with tiles of
// 64, an x of 96.7 counts as 96 and gives 1.5 cells. Height is scaled and added but not turned.
CPoint3D CHandleManagerCosts::DummyOffsetToMap(const Vector3& offset, const CPoint3D& origin, Fixed direction) const
{
    const Fixed dx = FixedDiv(IntToFixed(static_cast<int32_t>(offset.x)), IntToFixed(m_Manager.GetTileSize(0)));
    const Fixed dy = FixedDiv(IntToFixed(static_cast<int32_t>(offset.y)), IntToFixed(m_Manager.GetTileSize(1)));
    const Fixed dz = FixedDiv(IntToFixed(static_cast<int32_t>(offset.z)), IntToFixed(m_Manager.GetTileSize(2)));
    const CPoint2D p = RotateOffset(dx, dz, direction, origin.m_x, origin.m_z);
    return CPoint3D(p, WrapAdd(dy, origin.m_y));
}

// Runs from the footprint through siege engines, castle lots and nearness to the single cells and
// last the entrances; the first failed test ends it. It changes nothing in the game, so it can be
// asked for any position.
bool CHandleManagerCosts::CheckBuildingPlacement(const ModelGeometry* model, const Vector3& corner1, const Vector3& corner2,
                                            const Vector3& position, float direction, int32_t matchBits, int32_t list,
                                            int32_t plane, int32_t region)
{
    // Footprint: the model's "blocking01" box when it has one, else the given box.
    CellRect rect;
    const SubObject* blocking = model ? model->FindSubObject("blocking01") : nullptr;
    const Vector3 c1 = blocking ? Vector3(blocking->m_Bounds.m_Corners[0]) : corner1;
    const Vector3 c2 = blocking ? Vector3(blocking->m_Bounds.m_Corners[7]) : corner2;
    if (!GetFootprintFromBox(c1, c2, position, direction, rect))
        return false;
    const CPoint2D pos(FloatToFixed(position.x / static_cast<float>(m_Manager.GetTileSize(0))),
                       FloatToFixed(position.z / static_cast<float>(m_Manager.GetTileSize(2))));
    // No building within reach of an enemy siege engine, not even inside the own castle lot.
    constexpr Fixed kHalfCell = 2048;
    if (m_Manager.Castle().IsEnemySiegeEngineNear(list, WrapAdd(pos.m_x, kHalfCell), WrapAdd(pos.m_z, kHalfCell)))
        return false;
    // Castle lots: a castle building needs a lot of its own under the footprint's centre, every
    // other building stays outside all lots.
    const int32_t mx = rect.left + (rect.right - rect.left) / 2;
    const int32_t mz = rect.bottom + (rect.top - rect.bottom) / 2;
    const CCastleLots& lots = m_Manager.Castle().Lots();
    const bool castleBuilding = (matchBits & kCastleBuildingBits) != 0;
    const int32_t ownLot = castleBuilding ? lots.FindOwnLotAt(list, mx, mz) : -1;
    if (castleBuilding ? ownLot < 0 : lots.IsInsideAnyLot(mx, mz))
        return false;
    // Any one bit of a mask is enough for each of these tests. Buildings not exempt must stand
    // near the headquarters if their bits ask for it, else near any finished building of the
    // player.
    if (!castleBuilding && !(matchBits & kNoNearnessBits)) {
        bool near = false;
        if (matchBits & kNearHeadquartersBits) {
            // Only the headquarters of the player's own nation counts.
            const CGameEngine* engine = m_Manager.GetGameEngine();
    CPlayer* player = engine ? engine->GetPlayer(list) : nullptr;
            // Nation 2 looks for type 3500; without a player record it is nation 0's 1500.
            const GUID headquarters = kPlacementHeadquartersGuid + kPlacementNationGuidStep * (player ? player->GetNationID() : 0);
            for (int32_t slot = 0; slot < m_Manager.Registry().GetCapacity(list) && !near; ++slot)
                if (CHandle* h = m_Manager.Registry().InSlot(list, slot))
                    near = h->GetTypeGUID() == headquarters && h->GetDistanceToPos(pos) < kHeadquartersRange;
        } else {
            for (int32_t slot = 0; slot < m_Manager.Registry().GetCapacity(list) && !near; ++slot)
                if (CHandle* h = m_Manager.Registry().InSlot(list, slot))
                    near = h->HasProperty(PROPERTY_BUILDING, false) && h->CheckMatchBits(kFinishedBuildingCode) &&
                           h->GetDistanceToPos(pos) < kBuildingRange;
        }
        if (!near)
            return false;
    }
    if (rect.top < 0 || rect.left < 0 || rect.bottom >= m_Manager.GetLevelZSize() || rect.right >= m_Manager.GetLevelXSize())
        return false;
    // With a plane given, at least one footprint cell must belong to the region; the others may
    // lie elsewhere. Without a path planner no cell can, and the placement fails. A negative plane
    // turns the test off.
    bool touched = false;
    for (int32_t z = rect.top; z <= rect.bottom; ++z)
        for (int32_t x = rect.left; x <= rect.right; ++x) {
            if (plane >= 0 && m_Manager.World().GetPathPlanner() && m_Manager.World().GetPathPlanner()->GetRegionId(plane, x, z) == region)
                touched = true;
            // These buildings ask the lot's planner instead of the building grid, so ground closed
            // only in the grid does not stop them.
            if (matchBits & kCastleCellBits) {
                const CastleLot* lot = lots.GetLot(ownLot);
                if (lot && lot->planner && lot->planner->IsMapCellUsed(x, z))
                    return false;
            } else if (GetBuildingGridCell(x, z)) {
                return false;
            }
        }
    if (plane >= 0 && !touched)
        return false;
    if (!model)
        return true;
    // Entrance cells: "ffb00", "ffb01", ... up to the first missing one, then "ausgang".
    const CPoint3D origin(pos, FloatToFixed(position.y / static_cast<float>(m_Manager.GetTileSize(1))));
    // Radians to degrees, less the 90 that RotateOffset adds: a building with direction 0 keeps
    // its entrance offsets unturned.
    const Fixed dir = WrapSub(FloatToFixed(direction * 57.29577951308232f), IntToFixed(90));
    // An entrance is blocked only by a set grid bit, so one that falls outside the grid counts as
    // open.
    auto blockedEntrance = [&](const SubObject* dummy) {
        const CPoint3D cell = DummyOffsetToMap(Vector3(dummy->m_Position), origin, dir);
        return GetBuildingGridCell(FixedToInt(cell.m_x), FixedToInt(cell.m_z));
    };
    // The names must run without a gap: with "ffb00" and "ffb02" but no "ffb01", only the first is
    // tested. The limit of 100 keeps the number at two digits.
    for (int32_t n = 0; n < kFirstEntranceDummies; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "ffb%02d", n);
        const SubObject* dummy = model->FindSubObject(name);
        if (!dummy)
            break;
        if (blockedEntrance(dummy))
            return false;
    }
    if (const SubObject* exit = model->FindSubObject("ausgang"))
        if (blockedEntrance(exit))
            return false;
    return true;
}
