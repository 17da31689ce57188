// A player's click that places a building: the same command runs on every machine, so the
// check, the payment and the new site must depend on shared state only.
#include "objects/BuildingClick.h"

#include "behaviours/walls/SiegeEngineTower.h"
#include "core/Logger.h"
#include "core/ValueArray.h"
#include "game/GameEngine.h"
#include "game/WorkerPool.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandlePlayerRecords.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleType.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "objects/ToolbarDefs.h"

namespace {
constexpr uint32_t kClickCreate = CREATE_VALID | CREATE_LIST_CHOSEN | CREATE_HAS_POSITION | CREATE_HAS_YROT;
constexpr int32_t kClickPlacementValue = 40003;
// Field-like buildings get a random look and a random quarter turn.
constexpr int32_t kClickRandomLook = 0x100003;
constexpr int32_t kClickPay = -100;
// Same size as kClickPay with the opposite sign, so a refund mirrors the payment.
constexpr int32_t kClickRefund = 100;
constexpr int32_t kClickHudFlags = 2;
constexpr int32_t kClickNoStats = 0x2000003;
constexpr uint32_t kClickShowSelectable = 0x4000000;
// A quarter of a full circle in radians.
constexpr float kClickQuarterTurn = 1.5707964f;
// Button kinds of which a player may own or make only one.
constexpr uint32_t kClickOnlyOnceKinds[] = {UPGRADE_MSG, ONLYONCE_MSG, MAKEONLY_ONCE_MSG};
// Pays for the site of the request's GUID (the paid GUID may be its base type), creates it and
// gives it to the workers; the payment goes back when nothing could be made.
CHandle* CreateSite(CHandleManager& hm, CreateHandleRequest& request, GUID paid, const Vector3& world, bool pay = true)
{
    const int32_t player = request.handleList;
    // Payment comes before creation, so the failure branch below has to give it back under the
    // same GUID and the same condition.
    if (pay)
        hm.Costs().ChargeCosts(player, paid, kClickPay);
    // The flag has to be in the request before CreateHandle reads it.
    if (CHandleManagerGuids::IsHeadquartersGuid(paid))
        request.flags |= CREATE_COUNTS_FOR_PLAYER2;
    request.position = world;
    CHandle* site = hm.CreateHandle(request, "");
    if (!site) {
        // Nothing stands there: the player keeps what it paid.
        if (pay)
            hm.Costs().ChargeCosts(player, paid, kClickRefund);
        hm.GetEconomy().RefreshHud(player, kClickHudFlags);
        return nullptr;
    }
    // Sites of this group get no construction order, and neither do headquarters; the other sites
    // go to the worker pool of the player.
    if (CHandleManagerGuids::IsGuidGroup4900(request.guid)) {
        if (site->CheckMatchBits(kClickNoStats)) {
            site->SetSelectable(false);
            site->RemoveShowStatus(kClickShowSelectable);
        }
    } else if (!CHandleManagerGuids::IsHeadquartersGuid(request.guid)) {
        hm.GetEconomy().WorkerPool().AddConstructingOrder(site->GetHID(), player);
    }
    return site;
}
// Siege engines stand only on a large tower of the player's castle; anything else that is not
// a building is never placed by a click.
bool PlaceSiegeEngine(CHandleManager& hm, const BuildingClick& click, CreateHandleRequest& request)
{
    // The tower search runs only for siege engine types; other GUIDs leave tower null and are
    // refused below, before anything is charged.
    CHandle* tower = IsSiegeEngineType(hm, click.guid) ? FindSiegeEngineTower(hm, click.player, click.mapX, click.mapZ)
                                                       : nullptr;
    if (!tower) {
        hm.GetEconomy().RefreshHud(click.player, kClickHudFlags);
        return false;
    }
    hm.Costs().ChargeCosts(click.player, click.guid, kClickPay);
    request.yRot = FixedToFloat(click.direction);
    const CPoint3D top = SiegeEngineTowerTop(hm, *tower);
    // The tower top is in fixed-point tile units; each axis is scaled by its own tile size to get
    // world units.
    request.position = Vector3(FixedToFloat(top.m_x) * static_cast<float>(hm.GetTileSize(0)),
                               FixedToFloat(top.m_y) * static_cast<float>(hm.GetTileSize(1)),
                               FixedToFloat(top.m_z) * static_cast<float>(hm.GetTileSize(2)));
    CHandle* engine = hm.CreateHandle(request, "");
    // The charge above is already booked, so a failed creation must return it before leaving.
    if (!engine) {
        hm.Costs().ChargeCosts(click.player, click.guid, kClickRefund);
        hm.GetEconomy().RefreshHud(click.player, kClickHudFlags);
        return false;
    }
    // Needs the created engine, so it follows the null check.
    PutSiegeEngineOnTower(hm, *engine, *tower);
    hm.GetEconomy().RefreshHud(click.player, kClickHudFlags);
    return true;
}
} // namespace

// Runs through the conditions from button to costs and changes nothing itself. SetBuildingClick
// calls it first, so a refused click has no effect on the game state.
bool TestBuildable(CHandleManager& hm, int32_t list, GUID guid)
{
    if (list < 0 || list >= HANDLE_LIST_PLAYER_COUNT)
        return false;
    ButtonDef button;
    // A GUID without a toolbar button cannot be placed by a click, whatever the player owns.
    if (!hm.GetEconomy().Toolbar().GetToolbarButton(guid, button))
        return false;
    const auto locked = hm.Players().GetButtonLocks().find(guid);
    // A GUID missing from the lock map counts as unlocked.
    if (locked != hm.Players().GetButtonLocks().end() && locked->second)
        return false;
    // One that is still being made counts like a finished one, otherwise a second could be ordered
    // in the meantime.
    for (uint32_t kind : kClickOnlyOnceKinds)
        if (button.Kind() == kind && (hm.GetGuidGroups().GetGuidCount(list, guid) > 0 || hm.GetGuidGroups().GetMakingGuidCount(list, guid) > 0))
            return false;
    // Zeros are unused slots. Each other entry must be owned at least once, so the requirements
    // are joined by "and".
    for (GUID required : button.required)
        if (required != 0 && hm.GetGuidGroups().GetGuidCount(list, required) < 1)
            return false;
    return hm.Costs().CanAfford(list, guid, true, -1);
}

bool SetBuildingClick(CHandleManager& hm, const BuildingClick& click)
{
    if (!TestBuildable(hm, click.player, click.guid))
        return false;
    Logger().Info("HandleManager::SetBuildingClick PlayerID %d pos:%d/%d ObjectPos: %d/%d vpos: %f/%f/%f\n", click.player,
                  click.mapX, click.mapZ, click.position.m_x, click.position.m_z, static_cast<double>(click.view[0]),
                  static_cast<double>(click.view[1]), static_cast<double>(click.view[2]));
    CreateHandleRequest request;
    request.flags = kClickCreate;
    request.guid = click.guid;
    request.handleList = click.player;
    request.color = hm.Services().GetPlayerColor(click.player);
    // Second cost check, this time with the clicked cell: x in the upper 16 bits, z in the lower
    // ones. Cell 3/5 gives 0x30005. The mask keeps the sign bits of a negative z from overwriting
    // x.
    if (!hm.Costs().CanAfford(click.player, click.guid, false, (click.mapX << 16) | (click.mapZ & 0xFFFF))) {
        Logger().Info("not enoug resources for setbuildingklick!\n");
        return false;
    }
    const CHandleType* type = hm.GetTypeCatalog().GetHandleType(click.guid);
    const HandleTypeEntry* building = type ? type->FindProperty(PROPERTY_BUILDING, 0xFFFFFFFFu) : nullptr;
    // A type without the building property, or no type at all, leaves building null;
    // PlaceSiegeEngine then accepts siege engines only.
    if (!building)
        return PlaceSiegeEngine(hm, click, request);
    request.yRot = FixedToFloat(click.direction);
    const int32_t flags = building->values ? building->values->GetInt(kClickPlacementValue) : 0;
    // The mask leaves just 0x100000 of kClickRandomLook, so a value with only its two low bits set
    // does not trigger the random look.
    if ((flags & kClickRandomLook & ~0xFF) && hm.GetGameEngine()) {
        // Both draws happen whenever this branch is taken, whether or not the GUID changes. The
        // number of draws must not depend on anything local, or the random sequences of the
        // machines would drift apart.
        const int32_t r = hm.GetGameEngine()->NextRandom();
        // Only GUIDs divisible by 10 have the variant: on an even draw 120 becomes 121, while 123
        // stays as it is.
        if (r % 2 == 0 && click.guid % 10 == 0)
            request.guid = click.guid + 1;
        // Replaces the direction of the click. A draw of 7 gives 3 quarter turns, about 4.71
        // radians.
        request.yRot = static_cast<float>(hm.GetGameEngine()->NextRandom() % 4) * kClickQuarterTurn;
    }
    // The GUID may have moved to its variant above, so the type is looked up again, still before
    // any payment.
    if (!hm.GetTypeCatalog().GetHandleType(request.guid))
        return false;
    const Vector3 world(FixedToFloat(click.position.m_x) * static_cast<float>(hm.GetTileSize(0)),
                        FixedToFloat(click.position.m_y) * static_cast<float>(hm.GetTileSize(1)),
                        FixedToFloat(click.position.m_z) * static_cast<float>(hm.GetTileSize(2)));
    // Pays for the clicked GUID, so the random variant costs the same as its base type.
    CHandle* site = CreateSite(hm, request, click.guid, world);
    if (!site)
        return false;
    // The extra word widens the building's blocked ground by as many cells on every side.
    if (click.extra >= 1 && !CHandleManagerGuids::IsGuidGroup4900(request.guid))
        site->SendMessage(CMessageBlock(PMSG_BUILDING_SETVALUE, {click.extra}));
    // CreateSite refreshes the HUD only when it fails; the success path has to do it here.
    hm.GetEconomy().RefreshHud(click.player, kClickHudFlags);
    return true;
}

// Checks just the player index and the type: neither TestBuildable nor CanAfford is asked, so that
// is up to the caller. With pay false nothing is charged, and nothing is refunded on failure
// either.
CHandle* CreateBuildingSite(CHandleManager& hm, int32_t player, GUID guid, const Vector3& world, float yRot, bool pay)
{
    if (player < 0 || player >= HANDLE_LIST_PLAYER_COUNT || !hm.GetTypeCatalog().GetHandleType(guid))
        return nullptr;
    CreateHandleRequest request;
    request.flags = kClickCreate;
    request.guid = guid;
    request.handleList = player;
    request.color = hm.Services().GetPlayerColor(player);
    request.yRot = yRot;
    return CreateSite(hm, request, guid, world, pay);
}
