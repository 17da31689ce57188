#include "objects/SavegameChecks.h"

#include "behaviours/Property.h"
#include "core/Logger.h"
#include "objects/Banners.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleType.h"
#include "objects/PropertyIds.h"
#include "path/CollisionPairs.h"
#include "world/LoadedPatternHids.h"

#include <cmath>
#include <utility>

namespace {
// Larger than any map of ours in cells; a size beyond it is damaged input.
constexpr int32_t kLevelCellsMax = 8192;

// The list a type's objects are filed in when its flags choose one, else -1 (a player's or the
// neutral list).
int32_t ListOfType(const CHandleType& type)
{
    const int32_t flags = type.GetValue(TYPE_VALUE_FLAGS);
    if (flags & TYPE_FLAG_TREE)
        return HANDLE_LIST_TREES;
    if (flags & TYPE_FLAG_RESOURCE)
        return HANDLE_LIST_RESOURCES;
    if (flags & TYPE_FLAG_NEUTRAL)
        return HANDLE_LIST_NEUTRAL;
    return -1;
}

// Within one map size of the map on every side: objects stand on the map, and no sum of
// positions that near overflows.
bool NearMap(int64_t value, int64_t extent)
{
    return extent <= 0 || (value >= -extent && value <= 2 * extent);
}

bool NearMapFloat(float value, float extent)
{
    return std::isfinite(value) && (extent <= 0.0f || (value >= -extent && value <= 2.0f * extent));
}

// The objects the sector grid files as movers: only they make collision pairs.
bool MakesCollisionPairs(const CHandle& object)
{
    return object.HasProperty(PROPERTY_WALKING, true) || object.HasProperty(PROPERTY_MULTI_PART, true) ||
           object.HasProperty(PROPERTY_TRAIN, true);
}

} // namespace

void RefuseReference(HID owner, const char* field, HID named)
{
    Logger().Warning("CHandleManager: %s von 0x%08X nennt 0x%08X, kein passendes Objekt.\n", field,
                     static_cast<unsigned>(owner), static_cast<unsigned>(named));
}

bool IsPossibleHID(const CHandleManager& manager, HID hid)
{
    const int32_t list = HIDList(hid);
    return !IsNoHID(hid) && list < HANDLE_LIST_COUNT && HIDSlot(hid) < manager.Registry().GetCapacity(list);
}

bool CheckLoadedHID(const CHandleManager& manager, HID owner, const char* field, HID named, SavedKind kind)
{
    if (IsNoHID(named))
        return true;
    bool fits = IsPossibleHID(manager, named);
    if (const CHandle* object = fits ? manager.GetHandle(named, false) : nullptr) {
        switch (kind) {
        case SavedKind::Any:
            break;
        case SavedKind::OnMap:
            fits = object->GetHandleList() <= HANDLE_LIST_NEUTRAL;
            break;
        case SavedKind::Walker:
            fits = object->HasProperty(PROPERTY_WALKING, true);
            break;
        case SavedKind::Building:
            fits = object->HasProperty(PROPERTY_BUILDING, true);
            break;
        }
    }
    if (!fits)
        RefuseReference(owner, field, named);
    return fits;
}

void DropStrayManagerEntries(const CHandleManager& manager, std::map<HID, uint32_t>& triggerFlags, HID (&headHunters)[3])
{
    // Flags of objects gone since stay (the game keeps them); a HID no object can carry is noise.
    for (auto it = triggerFlags.begin(); it != triggerFlags.end();) {
        if (IsPossibleHID(manager, it->first)) {
            ++it;
            continue;
        }
        RefuseReference(HID_NONE, "m_HIDTrigger", it->first);
        it = triggerFlags.erase(it);
    }
    for (HID& hunter : headHunters) {
        if (hunter == HID_NONE)
            continue;
        const CHandle* object = manager.GetHandle(hunter, false);
        if (IsPossibleHID(manager, hunter) && (!object || object->HasProperty(PROPERTY_HEAD_HUNTER, true)))
            continue;
        RefuseReference(HID_NONE, "m_HeadHunters", hunter);
        hunter = HID_NONE;
    }
}

bool IsLoadedLevelSize(int32_t before, int32_t loaded)
{
    return before > 0 ? loaded == before : loaded >= 0 && loaded <= kLevelCellsMax;
}

bool CheckLoadedObject(const CHandleManager& manager, const CHandle& object)
{
    const unsigned hid = static_cast<unsigned>(object.GetHID());
    bool ok = true;
    if (const CHandleType* type = manager.GetTypeCatalog().GetHandleType(object.GetTypeGUID())) {
        const int32_t wanted = ListOfType(*type);
        const int32_t list = object.GetHandleList();
        if (wanted >= 0 ? list != wanted : list > HANDLE_LIST_NEUTRAL) {
            Logger().Warning("CHandleManager: Objekt 0x%08X vom Typ %d steht in Liste %d.\n", hid, object.GetTypeGUID(),
                             list);
            ok = false;
        }
    }
    const int64_t cellsX = manager.GetLevelXSize();
    const int64_t cellsZ = manager.GetLevelZSize();
    const CPoint3D& pos = object.GetPos();
    const float worldX = static_cast<float>(cellsX * manager.GetTileSize(0));
    const float worldZ = static_cast<float>(cellsZ * manager.GetTileSize(2));
    if (!NearMap(pos.m_x, IntToFixed(static_cast<int>(cellsX))) ||
        !NearMap(pos.m_z, IntToFixed(static_cast<int>(cellsZ))) || !NearMapFloat(object.GetPosition().x, worldX) ||
        !NearMapFloat(object.GetPosition().z, worldZ) || !std::isfinite(object.GetPosition().y)) {
        Logger().Warning("CHandleManager: Objekt 0x%08X steht au\xDF" "erhalb der Karte (%d, %d).\n", hid, pos.m_x,
                         pos.m_z);
        ok = false;
    }
    if (object.GetBannerFormation() != 0 &&
        (object.GetBannerFormation() < BANNER_FORMATION_FIRST || object.GetBannerFormation() > BANNER_FORMATION_LAST)) {
        Logger().Warning("CHandleManager: Objekt 0x%08X hat Bannerformation %d.\n", hid, object.GetBannerFormation());
        ok = false;
    }
    return ok;
}

bool CheckLoadedReferences(const CHandleManager& manager)
{
    bool ok = true;
    for (int32_t list = 0; list < HANDLE_LIST_COUNT; ++list) {
        for (int32_t slot = 0; slot < manager.Registry().GetCapacity(list); ++slot) {
            const CHandle* object = manager.Registry().InSlot(list, slot);
            if (!object)
                continue;
            const HID hid = object->GetHID();
            // A link joins two objects that stand on the map (a rider and his horse, crew and
            // engine), a banner its leader of the same list. A link to an object gone since is
            // let be: the game treats it as none.
            const CHandle* linked = manager.GetHandle(object->GetLinkedHID(), false);
            if (linked && linked->GetHandleList() > HANDLE_LIST_NEUTRAL) {
                RefuseReference(hid, "m_LinkedHID", object->GetLinkedHID());
                ok = false;
            }
            const CHandle* leader = manager.GetHandle(object->GetBannerLeaderHID(), false);
            if (leader && leader->GetHandleList() != list) {
                RefuseReference(hid, "m_BannerLeaderHID", object->GetBannerLeaderHID());
                ok = false;
            }
            // Only objects on the map hit: trees and resources attack nothing.
            const HID attacker = object->GetLastAttackerHID();
            const CHandle* hitter = manager.GetHandle(attacker, false);
            if (!IsNoHID(attacker) &&
                (!IsPossibleHID(manager, attacker) || (hitter && hitter->GetHandleList() > HANDLE_LIST_NEUTRAL))) {
                RefuseReference(hid, "m_LastAttackerHID", attacker);
                ok = false;
            }
            // Quarters are buildings, mines, engines or the unit itself (hidden in a tower); the
            // ignored object and the one told of an owner change may be any object, gone since
            // too: only a HID no object can carry, or a tree to live in, is wrong.
            const HID quarter = object->GetQuarterParentHID();
            const CHandle* building = manager.GetHandle(quarter, false);
            if (!IsNoHID(quarter) &&
                (!IsPossibleHID(manager, quarter) || (building && building->GetHandleList() == HANDLE_LIST_TREES))) {
                RefuseReference(hid, "m_QuarterParent", quarter);
                ok = false;
            }
            for (const auto& [field, named] : {std::pair<const char*, HID>{"m_IgnoreHID", object->GetIgnoreHID()},
                                               std::pair<const char*, HID>{"m_MoveMsgHID", object->GetMoveMsgHID()}})
                if (!IsNoHID(named) && !IsPossibleHID(manager, named)) {
                    RefuseReference(hid, field, named);
                    ok = false;
                }
            // Every behaviour checks what it names, its replies' targets too.
            for (int32_t id = 0; id < PROPERTY_SLOT_COUNT; ++id)
                if (const CProperty* behaviour = object->GetProperty(id))
                    ok = behaviour->CheckLoaded(manager) && ok;
        }
        for (HID hid : manager.Registry().GetTempRunning(list))
            if (!manager.GetHandle(hid, false) || HIDList(hid) != list) {
                RefuseReference(MakeHID(0, list, 0), "m_TempRunningHandles", hid);
                ok = false;
            }
    }
    // Only units, buildings and walls die through the kill list; an entry named twice is gone
    // by its second turn.
    for (HID hid : manager.Registry().GetKillList()) {
        const CHandle* object = manager.GetHandle(hid, false);
        if (object && object->GetHandleList() > HANDLE_LIST_NEUTRAL) {
            RefuseReference(HID_NONE, "m_KillList", hid);
            ok = false;
        }
    }
    for (const auto& [hid, list] : manager.Registry().GetPendingMoves())
        if (!manager.GetHandle(hid, false) || list < 0 || list >= HANDLE_LIST_COUNT) {
            Logger().Warning("CHandleManager: m_MoveList nennt 0x%08X mit Liste %d, kein passendes Objekt.\n",
                             static_cast<unsigned>(hid), list);
            ok = false;
        }
    return ok;
}

bool CheckLoadedPatterns(const CHandleManager& manager, const LoadedPatternHids& loaded)
{
    bool ok = true;
    for (const auto& [field, hid] : loaded.hids)
        ok = CheckLoadedHID(manager, HID_NONE, field, hid, SavedKind::OnMap) && ok;
    return ok;
}

bool CheckLoadedCollisionPairs(const CHandleManager& manager, const CCollisionPairs& pairs)
{
    bool ok = true;
    for (const auto* list : {&pairs.GetSoftList(), &pairs.GetHardList()})
        for (const CCollisionPair& pair : *list)
            for (HID unit : {pair.m_LowHID, pair.m_HighHID}) {
                const CHandle* object = manager.GetHandle(unit, false);
                if (IsPossibleHID(manager, unit) && (!object || MakesCollisionPairs(*object)))
                    continue;
                RefuseReference(HID_NONE, "m_CollisionPairs", unit);
                ok = false;
            }
    return ok;
}

