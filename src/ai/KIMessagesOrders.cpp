// A computer player's orders. Each becomes a player command run with the module player as its
// sender, so the executor refuses what that player may not order, as for any human. The
// castle lot's questions answer from the lot; the siege engines' orders not handled here
// answer "not possible".
#include "ai/KIMessages.h"

#include "core/Fixed.h"
#include "ai/KIControl.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleStatus.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "path/PathPlanner.h"
#include "world/CastleLots.h"
#include "world/CastlePlanner.h"

#include <algorithm>
#include <array>
#include <bit>
#include <vector>

namespace {
// A command parameter: a slot of the block, or a constant.
struct KIParam {
    bool fromSlot;
    int32_t value;
};
constexpr KIParam S(int32_t slot) { return {true, slot}; }
constexpr KIParam K(int32_t value) { return {false, value}; }
constexpr int32_t kKINoAnswer = INT32_MIN;

// Orders that only copy slots into a command: {b, 1, u} and the like.
struct KICommandRow {
    int32_t id;
    int32_t slots;
    int32_t command;
    int32_t count;
    std::array<KIParam, 7> params;
    // Written into slot 0 after posting; kKINoAnswer leaves it.
    int32_t answer;
};

constexpr KICommandRow kKICommandRows[] = {
    {20044, 3, PCMD_CONSTRUCT, 3, {S(2), K(1), S(1)}, kKINoAnswer},
    {20202, 3, PCMD_HARVEST, 3, {S(2), K(1), S(1)}, 0},
    {20204, 3, PCMD_HUNT2, 3, {S(2), K(1), S(1)}, 100},
    {20205, 3, PCMD_MINE_GOLD, 3, {S(2), K(1), S(1)}, 1},
    {20046, 3, PCMD_MOUNT, 3, {S(2), K(1), S(1)}, 0},
    {20047, 2, PCMD_DISMOUNT, 2, {K(1), S(1), K(0)}, 0},
    {20201, 2, PCMD_STOP, 2, {K(1), S(1), K(0)}, kKINoAnswer},
    {20410, 2, PCMD_ARM, 2, {K(1), S(1), K(0)}, kKINoAnswer},
    {20350, -1, PCMD_ENTER_BUILDING, 3, {S(2), K(1), S(1)}, kKINoAnswer},
    {20355, 3, PCMD_ENTER_BUILDING, 3, {S(2), K(1), S(1)}, kKINoAnswer},
    {20360, -1, PCMD_BOARD_BOAT, 3, {S(2), K(1), S(1)}, kKINoAnswer},
    {20440, -1, PCMD_LEAVE_BOAT, 2, {K(1), S(1), K(0)}, kKINoAnswer},
    {20285, 3, PCMD_SET_ATTACK_MODE, 3, {S(2), K(1), S(1)}, kKINoAnswer},
    {20104, 2, PCMD_CANCEL_PRODUCTION, 2, {S(1), K(0), K(0)}, kKINoAnswer},
    {20535, 3, PCMD_START_COUNTER_UPGRADE, 2, {S(2), S(1), K(0)}, kKINoAnswer},
    {50130, 2, PCMD_OPEN_DOOR, 1, {S(1), K(0), K(0)}, kKINoAnswer},
    {50131, 2, PCMD_CLOSE_DOOR, 1, {S(1), K(0), K(0)}, kKINoAnswer},
    {20740, 3, PCMD_SET_BUILDING_VALUE, 2, {S(1), S(2)}, kKINoAnswer},
    {50734, 2, PCMD_PRELOAD_MODEL, 1, {S(1)}, kKINoAnswer},
    {50601, 3, PCMD_TURN_TO, 3, {S(2), K(1), S(1)}, kKINoAnswer},
    // Special abilities: the ability's GUID rides along; the executor charges its energy.
    {20540, 2, PCMD_INFLUENCE, 3, {S(1), K(543), K(0)}, kKINoAnswer},
    {20545, 2, PCMD_INFLUENCE, 3, {S(1), K(544), K(1)}, kKINoAnswer},
    {20590, 2, PCMD_INFLUENCE, 3, {S(1), K(522), K(0)}, kKINoAnswer},
    {20600, 2, PCMD_INFLUENCE, 3, {S(1), K(559), K(1)}, kKINoAnswer},
    {20605, 2, PCMD_INFLUENCE, 3, {S(1), K(560), K(0)}, kKINoAnswer},
    {20620, 2, PCMD_INFLUENCE, 3, {S(1), K(561), K(0)}, kKINoAnswer},
    {20645, 2, PCMD_INFLUENCE, 3, {S(1), K(545), K(2)}, kKINoAnswer},
    {20730, 2, PCMD_INFLUENCE, 3, {S(1), K(549), K(2)}, kKINoAnswer},
    {20745, 2, PCMD_INFLUENCE, 3, {S(1), K(557), K(1)}, kKINoAnswer},
    {20550, 2, PCMD_EVOKE_GHOST, 2, {S(1), K(436)}, kKINoAnswer},
    {20555, 2, PCMD_EVOKE_ANIMAL, 2, {S(1), K(441)}, kKINoAnswer},
    {20560, 2, PCMD_EVOKE_ANIMAL2, 2, {S(1), K(442)}, kKINoAnswer},
    {20565, 2, PCMD_EVOKE_ANIMAL3, 2, {S(1), K(443)}, kKINoAnswer},
    {20595, 2, PCMD_SELF_HEAL, 2, {S(1), K(555)}, kKINoAnswer},
    {20635, 2, PCMD_BANISH, 2, {S(1), K(547)}, kKINoAnswer},
    {20630, 2, PCMD_PLUNDER, 2, {S(1), K(540)}, kKINoAnswer},
    {20580, 2, PCMD_SPECIAL_MOVE, 2, {S(1), K(542)}, kKINoAnswer},
    {20720, 2, PCMD_CAST_SPELL, 5, {S(1), K(3), K(0), K(0), K(482)}, kKINoAnswer},
    {20625, 2, PCMD_CAST_SPELL, 5, {S(1), K(4), K(0), K(0), K(563)}, kKINoAnswer},
    {20705, 3, PCMD_KILLER_ORDER, 3, {S(1), S(2), K(546)}, kKINoAnswer},
    {20725, 3, PCMD_KILLER_ORDER, 3, {S(1), S(2), K(548)}, kKINoAnswer},
    {20640, 3, PCMD_KILLER_ORDER2, 3, {S(1), S(2), K(546)}, kKINoAnswer},
    {20650, 4, PCMD_RECONNOITRE, 7, {S(1), S(2), S(3), K(30), K(5000), K(1), K(556)}, kKINoAnswer},
    {20775, -1, PCMD_TRAIN_STOP, 1, {S(1)}, kKINoAnswer},
    {20780, -1, PCMD_TRAIN_FORWARD, 1, {S(1)}, kKINoAnswer},
    {50300, 3, PCMD_SAP, 3, {S(1), S(2), K(1)}, kKINoAnswer},
    {50301, 3, PCMD_SAP, 3, {S(1), S(2), K(0)}, kKINoAnswer},
    {50732, 2, PCMD_TAKE_ELITE_UNIT, 1, {S(1)}, kKINoAnswer},
};

void RunCommandRow(KIMessageContext& c)
{
    for (const KICommandRow& row : kKICommandRows) {
        if (row.id != c.Id())
            continue;
        std::vector<int32_t> params;
        for (int32_t i = 0; i < row.count; ++i) {
            const KIParam& p = row.params[static_cast<size_t>(i)];
            params.push_back(p.fromSlot ? c.Get(p.value) : p.value);
        }
        c.Post(row.command, params);
        if (row.answer != kKINoAnswer)
            c.Set(0, row.answer);
        return;
    }
}

void LeaveBuilding(KIMessageContext& c)
{
    if (c.Get(2) == -1)
        c.Post(PCMD_EMPTY_BUILDING, {c.Get(1)});
    else
        c.Post(PCMD_LEAVE_BUILDING, {c.Get(1), c.Get(2)});
}

void MarkKISelected(KIMessageContext& c)
{
    if (CHandle* h = c.Object(c.Get(1)))
        h->SetKISelectionFlag(c.Player(), c.Id() == 20036);
}

void DestroyObject(KIMessageContext& c)
{
    const CHandle* h = c.Object(c.Get(1));
    if (!h)
        return;
    c.Post(h->HasProperty(PROPERTY_BUILDING, true) ? PCMD_DEMOLISH : PCMD_KILL_UNITS, {1, c.Get(1)});
}

void Attack(KIMessageContext& c)
{
    const CHandle* target = c.Object(c.Get(2));
    if (!target || !(target->HasProperty(PROPERTY_BUILDING, true) || target->HasProperty(PROPERTY_WALKING, true)))
        return;
    c.Post(PCMD_ATTACK, {c.Get(2), 1, c.Get(1), 0});
}

// {t or m, count, units}: one command per listed unit.
void ForEachListed(KIMessageContext& c, int32_t command, bool attack)
{
    const int32_t n = c.Get(2);
    if (n < 1)
        return;
    for (int32_t i = 0; i < n && 3 + i < c.Count(); ++i) {
        if (attack)
            c.Post(command, {c.Get(1), 1, c.Get(3 + i), 0});
        else
            c.Post(command, {c.Get(1), 1, c.Get(3 + i)});
    }
}
void AttackList(KIMessageContext& c) { ForEachListed(c, PCMD_ATTACK, true); }
void SetAttackModeList(KIMessageContext& c) { ForEachListed(c, PCMD_SET_ATTACK_MODE, false); }

// {b, h}: the meeting point is object h; {b, x, z}: the tile (x, z).
void SetMeetingPoint(KIMessageContext& c)
{
    if (c.Count() == 3)
        c.Post(PCMD_SET_MEETING_POINT, {-1, c.Get(2), 1, c.Get(1)});
    else if (c.Count() == 4)
        c.Post(PCMD_SET_MEETING_POINT, {IntToFixed(c.Get(2)), IntToFixed(c.Get(3)), 1, c.Get(1)});
}

void Produce(KIMessageContext& c)
{
    c.Post(PCMD_PRODUCE, {c.Get(1), c.Get(2), c.Player()});
    c.Set(0, 100);
}

// The group order's words: target, -1, the order type, -200 and 1 as Fixed, flags, units.
constexpr Fixed kKIGroupTargetValue = -819200;
constexpr Fixed kKIGroupOne = 4096;
void PostGroupOrder(KIMessageContext& c, int32_t x, int32_t z, int32_t type, int32_t flags,
                    const std::vector<int32_t>& units)
{
    std::vector<int32_t> params = {IntToFixed(x), IntToFixed(z), -1, type, kKIGroupTargetValue, kKIGroupOne, flags,
                                   static_cast<int32_t>(units.size())};
    params.insert(params.end(), units.begin(), units.end());
    c.Post(PCMD_GROUP_ORDER, params);
}

int32_t GroupFlags(int32_t id)
{
    switch (id) {
    case 20515:
    case 20520: return 1;
    case 20060:
    case 20222: return 2;
    case 20300:
    case 20305: return 3;
    default: return 0;
    }
}

void MoveUnit(KIMessageContext& c)
{
    const CHandle* u = c.Object(c.Get(1));
    if (!u || (u->GetStatus() & STATUS_DIED))
        return;
    PostGroupOrder(c, c.Get(2), c.Get(3), 0, GroupFlags(c.Id()), {c.Get(1)});
}

// Block {x, z, type, count, units}: living units, each once, in the order listed.
void GroupOrder(KIMessageContext& c)
{
    const int32_t n = c.Get(4);
    if (n < 1)
        return;
    std::vector<int32_t> units;
    for (int32_t i = 0; i < n && 5 + i < c.Count(); ++i) {
        const int32_t hid = c.Get(5 + i);
        const CHandle* u = c.Object(hid);
        if (!u || (u->GetStatus() & STATUS_DIED) || std::find(units.begin(), units.end(), hid) != units.end())
            continue;
        units.push_back(hid);
    }
    PostGroupOrder(c, c.Get(1), c.Get(2), c.Get(3), GroupFlags(c.Id()), units);
}

// {u, flag}: one of two commands for unit u, by the flag.
void SwitchOrder(KIMessageContext& c, int32_t whenSet, int32_t whenClear, bool set)
{
    c.Post(set ? whenSet : whenClear, {1, c.Get(1)});
}
void SetHealing(KIMessageContext& c) { SwitchOrder(c, PCMD_START_HEALING, PCMD_STOP_HEALING, c.Get(2) != 0); }
void SetMasking(KIMessageContext& c) { SwitchOrder(c, PCMD_START_MASKING, PCMD_END_MASKING, c.Get(2) == 1); }
void AssassinUpDown(KIMessageContext& c) { SwitchOrder(c, PCMD_ASSASSIN_GO_DOWN, PCMD_ASSASSIN_GO_UP, c.Get(2) != 0); }
// Expects a flag its script call never sends: the block of two slots is refused by the count.
void DiveOrSurface(KIMessageContext& c)
{
    SwitchOrder(c, PCMD_SURFACE, PCMD_DIVE, c.Get(2) != 0);
    c.Set(0, 1);
}

// {u, b}: a special move at building b.
void SpecialMoveAt(KIMessageContext& c)
{
    const CHandle* b = c.Object(c.Get(2));
    if (!b || !b->HasProperty(PROPERTY_BUILDING, true))
        return;
    c.Post(PCMD_SPECIAL_MOVE2, {c.Get(1), c.Get(2), 551});
}

// {u, t}: a spell at object t's place, the place as the bits of two floats.
void CastSpellAt(KIMessageContext& c)
{
    const CHandle* t = c.Object(c.Get(2));
    if (!t)
        return;
    const int32_t spell = c.Id() == 20570 ? 1 : 2;
    c.Post(PCMD_CAST_SPELL, {c.Get(1), spell, std::bit_cast<int32_t>(FixedToFloat(t->GetPosX())),
                             std::bit_cast<int32_t>(FixedToFloat(t->GetPosZ())), 480});
}

// {u, v}: not for a bomber that is busy (status bit 0x800000).
void BomberOrder(KIMessageContext& c)
{
    constexpr uint32_t kKIBomberBusy = 0x800000;
    const CHandle* u = c.Object(c.Get(1));
    if (!u || (static_cast<uint32_t>(u->GetStatus()) & kKIBomberBusy))
        return;
    if (c.Id() == 20610)
        c.Post(PCMD_BOMBERMAN_ORDER, {c.Get(1), c.Get(2), 454});
    else
        c.Post(PCMD_BOMBERMAN_ORDER2, {c.Get(1), c.Get(2), 455});
}

// {n, objects}: clears the module player's selection mark on each.
void UnmarkKISelectedList(KIMessageContext& c)
{
    const int32_t n = c.Get(1);
    for (int32_t i = 0; i < n && 2 + i < c.Count(); ++i)
        if (CHandle* h = c.Object(c.Get(2 + i)))
            h->SetKISelectionFlag(c.Player(), false);
}

void CanProduce(KIMessageContext& c) { c.Set(0, c.Game().TestBuildable(c.Player(), c.Get(1)) ? 1 : 0); }

// {c, a, b}: hired at the player's headquarters; without one nothing is posted.
void HireHeadHunter(KIMessageContext& c)
{
    const CPlayer* p = c.Game().GetPlayer(c.Player());
    if (!p)
        return;
    const CHandle* hq =
        c.Manager().Registry().FindNearestToOrigin(c.Player(), CHandleManagerGuids::GetNationHeadquartersGuid(p->GetNationID()));
    if (!hq)
        return;
    c.Post(PCMD_HEADHUNTER, {c.Get(1), c.Get(2), c.Get(3), static_cast<int32_t>(hq->GetHID())});
}

// {player, units}: the units form a banner, then its formation. The count is the block's:
// a count word of its own could claim more units than the block holds.
void FormBanner(KIMessageContext& c)
{
    const int32_t n = std::max(c.Count() - 1, 0);
    std::vector<int32_t> units;
    for (int32_t i = 0; i < n; ++i)
        units.push_back(c.Get(1 + i));
    std::vector<int32_t> banner = {n};
    banner.insert(banner.end(), units.begin(), units.end());
    c.Post(PCMD_FORM_BANNER, banner);
    if (n == 0)
        return;
    std::vector<int32_t> formation = {6, n};
    formation.insert(formation.end(), units.begin(), units.end());
    c.Post(PCMD_SET_FORMATION, formation);
}

// Castle plots, walls and siege engines do not play yet: the questions answer "not possible"
// and the orders post nothing.
void NotPossible(KIMessageContext& c) { c.Set(0, 0); }
void CastleAreaNotPossible(KIMessageContext& c)
{
    c.Set(0, 0);
    c.Set(1, -1);
}
void Nothing(KIMessageContext&) {}
// The computer player's castle lot (its own slot): centre and half sizes in map cells.
void GetCastleArea(KIMessageContext& c)
{
    const CastleLot* lot = c.Manager().Castle().Lots().GetLot(c.Player());
    if (!lot || !lot->planner || lot->planner->GetRows() == 0 || lot->planner->GetColumns() == 0) {
        CastleAreaNotPossible(c);
        return;
    }
    const int32_t rows = lot->planner->GetRows(), columns = lot->planner->GetColumns();
    c.Set(1, lot->originX + 3 * columns / 2);
    c.Set(2, lot->originZ - 3 * rows / 2);
    c.Set(3, 3 * columns / 2);
    c.Set(4, 3 * rows / 2);
    c.Set(0, 1);
}
// {o, outputs}: a castle template that fits the lot in orientation o is laid out by command;
// its index, frame and the main building's place go to the outputs.
void ChooseCastleLayout(KIMessageContext& c)
{
    // Slot 0 carries the player in (the command's sender too) and the answer out, last.
    const int32_t player = c.Player();
    const CHandleManagerCastle& castle = c.Manager().Castle();
    const CastleLot* lot = castle.Lots().GetLot(player);
    // The random start is drawn only when there is something to choose from.
    CHandleManagerCastle::TemplateChoice choice;
    const int32_t orientation = c.Get(1);
    CKIControl* ai = c.Game().GetKIEngine();
    if (!lot || !lot->planner || c.Game().GetCastleAreaCount() <= 0 ||
        !castle.ChooseCastleTemplate(player, orientation, ai ? static_cast<uint32_t>(ai->NextRandom()) : 0u, choice)) {
        c.Set(0, 0);
        return;
    }
    c.Post(PCMD_PATTERN_COMMAND, {player, choice.index, orientation});
    const int32_t outputs[] = {choice.index, choice.left, choice.top, choice.right, choice.bottom, choice.referenceX,
                               choice.referenceZ};
    for (int32_t i = 0; i < 7; ++i)
        c.Set(2 + i, outputs[i]);
    c.Set(0, 1);
}
// The lot's plan is built (paid, when the player can).
void ReplanCastle(KIMessageContext& c)
{
    c.Post(PCMD_BUILD_CASTLE_PLAN, {c.Player()});
    c.Set(0, 1);
}
// {a, o, b, kind, outputs}: the b-th pattern of template a with tower type kind, as laid out.
void PlaceCastleLayout(KIMessageContext& c)
{
    GUID tower = 0;
    int32_t pid = 0, entrance = -1;
    if (!c.Manager().Castle().GetTemplatePatternInfo(c.Player(), c.Get(1), c.Get(2), c.Get(3), c.Get(4), tower, pid,
                                                     entrance)) {
        c.Set(0, 0);
        return;
    }
    c.Set(5, tower);
    c.Set(6, pid);
    c.Set(7, entrance);
    c.Set(0, 1);
}
// A tower or gate the computer player builds on one of its wall patterns.
void BuildOnPattern(KIMessageContext& c) { c.Post(PCMD_BUILD_ON_PATTERN, {c.Player(), c.Get(1), c.Get(2), c.Get(3)}); }
// The wall or tower object built anew, and a wall piece's next pattern (a gatehouse): the
// commands check that the object is the player's.
void BuildTower(KIMessageContext& c) { c.Post(PCMD_REPLACE_PATTERN, {c.Get(1)}); }
void WallPieceCommand(KIMessageContext& c) { c.Post(PCMD_UPGRADE_PATTERN, {1, c.Get(1)}); }

// Siege engines: man one with a unit, set it up or take it apart, send it to set up at a target.
void SiegeCrewOrder(KIMessageContext& c)
{
    if (c.Object(c.Get(1)))
        c.Post(PCMD_MAN_SIEGE_ENGINE, {c.Get(1), 1, c.Get(2)});
}
void SiegeSetUp(KIMessageContext& c) { c.Post(PCMD_SIEGE_ORDER_A, {1, c.Get(1)}); }
void SiegeTakeApart(KIMessageContext& c) { c.Post(PCMD_SIEGE_ORDER_B, {1, c.Get(1)}); }
void SiegeMoveTo(KIMessageContext& c) { c.Post(PCMD_SIEGE_AIM, {c.Get(1), c.Get(2)}); }
// {engine, wall}: the engine's docking place nearest the wall that it can reach; with one the
// engine is sent to dock there.
void DockSiegeEngine(KIMessageContext& c)
{
    constexpr int32_t kSearchRadius = 12;
    CHandle* engine = c.Object(c.Get(1));
    CHandle* wall = c.Object(c.Get(2));
    PathPlanner* planner = c.Game().GetPathPlanner();
    c.Set(0, 0);
    if (!engine || !wall || !planner)
        return;
    const int32_t plane = engine->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
    int32_t x = FixedToInt(wall->GetPos().m_x), z = FixedToInt(wall->GetPos().m_z);
    if (!planner->FindNearestReachable(plane, CPoint2D(engine->GetPos()), x, z, kSearchRadius))
        return;
    const int32_t kind = engine->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_GET_KIND, {}));
    if (kind < 0)
        return;
    CMessageBlock dock(PMSG_PATTERN_FIND_DOCKPOS, {kind, IntToFixed(x), IntToFixed(z)});
    if (wall->SendMessage(dock) != 1)
        return;
    // The place found, not the kind: the kind's number would name a place on either side.
    c.Post(PCMD_DOCK_AT_WALL, {c.Get(2), dock.Param(0), 1, c.Get(1)});
    c.Set(0, 1);
}

// A siege engine's state for the asking player, its setting by its own player, its free load
// places, its largest crew and its crew.
void GetSiegeState(KIMessageContext& c)
{
    CHandle* engine = c.Object(c.Get(1));
    c.Set(0, engine ? engine->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_GET_KISTATUS, {c.Player()})) : -1);
}
void SetSiegeState(KIMessageContext& c)
{
    CHandle* engine = c.Object(c.Get(1));
    if (engine && engine->GetHandleList() == c.Player())
        c.Set(0, engine->SendMessage(CMessageBlock(PMSG_SIEGEENGINE_SET_KISTATUS, {c.Get(2)})));
}
void GetSiegeFreeLoad(KIMessageContext& c)
{
    CHandle* engine = c.Object(c.Get(1));
    CMessageBlock places(PMSG_SIEGEENGINE_GET_FREE_PLACES, {0, 0});
    c.Set(0, engine && engine->SendMessage(places) != -1 ? places.Param(0) : 0);
}
void GetSiegeMaxCrew(KIMessageContext& c)
{
    CHandle* engine = c.Object(c.Get(1));
    CMessageBlock limits(PMSG_SIEGEENGINE_GET_CREW_LIMITS, {0, 0, 0});
    c.Set(0, engine && engine->SendMessage(limits) != -1 ? limits.Param(0) : 0);
}
void GetSiegeCrew(KIMessageContext& c)
{
    constexpr int32_t kCrewReplies = 10;
    CHandle* engine = c.Object(c.Get(1));
    if (!engine) {
        c.Set(0, 0);
        return;
    }
    CMessageBlock crew = CMessageBlock::WithCount(PMSG_SIEGEENGINE_GET_CREW, kCrewReplies);
    const int32_t n = std::clamp(engine->SendMessage(crew), 0, kCrewReplies);
    c.Set(0, n);
    for (int32_t i = 0; i < n; ++i)
        c.Set(2 + i, crew.Param(i));
}

// The point of building b's outline nearest to engine h, on h's path plane (map cells).
void NearestBuildingPos(KIMessageContext& c)
{
    CHandle* engine = c.Object(c.Get(1));
    CHandle* building = c.Object(c.Get(2));
    if (!engine || !building) {
        c.Set(0, 0);
        return;
    }
    const int32_t plane = engine->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
    CMessageBlock nearest(PMSG_BUILDING_GETNEARESTPOS,
                          {engine->GetPos().m_x, engine->GetPos().m_z, static_cast<int32_t>(engine->GetHID()), plane});
    building->SendMessage(nearest);
    c.Set(3, FixedToInt(nearest.Param(0)));
    c.Set(4, FixedToInt(nearest.Param(1)));
    c.Set(0, 1);
}

constexpr KIMessageEntry kKIOrderMessages[] = {
    {20044, 3, RunCommandRow},
    {20202, 3, RunCommandRow},
    {20204, 3, RunCommandRow},
    {20205, 3, RunCommandRow},
    {20046, 3, RunCommandRow},
    {20047, 2, RunCommandRow},
    {20201, 2, RunCommandRow},
    {20410, 2, RunCommandRow},
    {20350, -1, RunCommandRow},
    {20355, 3, RunCommandRow},
    {20360, -1, RunCommandRow},
    {20440, -1, RunCommandRow},
    {20285, 3, RunCommandRow},
    {20104, 2, RunCommandRow},
    {20535, 3, RunCommandRow},
    {50130, 2, RunCommandRow},
    {50131, 2, RunCommandRow},
    {20740, 3, RunCommandRow},
    {50734, 2, RunCommandRow},
    {50601, 3, RunCommandRow},
    {20540, 2, RunCommandRow},
    {20545, 2, RunCommandRow},
    {20590, 2, RunCommandRow},
    {20600, 2, RunCommandRow},
    {20605, 2, RunCommandRow},
    {20620, 2, RunCommandRow},
    {20645, 2, RunCommandRow},
    {20730, 2, RunCommandRow},
    {20745, 2, RunCommandRow},
    {20550, 2, RunCommandRow},
    {20555, 2, RunCommandRow},
    {20560, 2, RunCommandRow},
    {20565, 2, RunCommandRow},
    {20595, 2, RunCommandRow},
    {20635, 2, RunCommandRow},
    {20630, 2, RunCommandRow},
    {20580, 2, RunCommandRow},
    {20720, 2, RunCommandRow},
    {20625, 2, RunCommandRow},
    {20705, 3, RunCommandRow},
    {20725, 3, RunCommandRow},
    {20640, 3, RunCommandRow},
    {20650, 4, RunCommandRow},
    {20775, -1, RunCommandRow},
    {20780, -1, RunCommandRow},
    {50300, 3, RunCommandRow},
    {50301, 3, RunCommandRow},
    {50732, 2, RunCommandRow},
    {20430, -1, LeaveBuilding},
    {20036, 2, MarkKISelected},
    {20037, 2, MarkKISelected},
    {20038, 2, DestroyObject},
    {20103, 2, DestroyObject},
    {20320, 3, Attack},
    {20340, -1, AttackList},
    {20315, -1, SetAttackModeList},
    {20101, 3, Produce},
    {20102, -1, SetMeetingPoint},
    {20505, 4, MoveUnit},
    {20515, 4, MoveUnit},
    {20060, 4, MoveUnit},
    {20300, 4, MoveUnit},
    {20510, -1, GroupOrder},
    {20520, -1, GroupOrder},
    {20222, -1, GroupOrder},
    {20305, -1, GroupOrder},
    {50000, 5, GetCastleArea},
    {50001, 9, ChooseCastleLayout},
    {50002, 1, ReplanCastle},
    {50003, 8, PlaceCastleLayout},
    {50004, 4, BuildOnPattern},
    {50006, 3, Nothing},
    {50700, 3, DockSiegeEngine},
    {50710, 2, BuildTower},
    {50720, 5, NearestBuildingPos},
    {50730, 2, WallPieceCommand},
    {50731, 2, Nothing},
    {50110, 3, SiegeCrewOrder},
    {50120, 2, SiegeSetUp},
    {50121, 2, SiegeTakeApart},
    {50122, 3, SiegeMoveTo},
    // Expects the engine and a unit; its script call sends the engine alone.
    {50111, 3, Nothing},
    {50100, 2, GetSiegeState},
    {50101, 3, SetSiegeState},
    {50112, 2, GetSiegeFreeLoad},
    {50113, 2, GetSiegeMaxCrew},
    {50114, -1, GetSiegeCrew},
    {50005, 2, NotPossible},
    {50007, 2, NotPossible},
    {50733, 2, NotPossible},
    {50008, 1, NotPossible},
    {20655, 3, SetHealing},
    {20660, 3, SetMasking},
    {20665, 3, AssassinUpDown},
    {20206, 3, DiveOrSurface},
    {20585, 3, SpecialMoveAt},
    {20570, 3, CastSpellAt},
    {20575, 3, CastSpellAt},
    {20610, 3, BomberOrder},
    {20615, 3, BomberOrder},
    {20390, -1, UnmarkKISelectedList},
    {20106, 2, CanProduce},
    {20048, -1, HireHeadHunter},
    {50735, -1, FormBanner},
};
} // namespace

std::span<const KIMessageEntry> KIOrderMessages()
{
    return kKIOrderMessages;
}
