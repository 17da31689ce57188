// The AI's eyes: the nearest object around a position that passes a chain of target rules, the
// tree to cut, and the counts of a player's objects.
#include "ai/KIMessages.h"

#include "core/Fixed.h"
#include "core/Point2D.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MatchRule.h"
#include "objects/PlayerCommandIds.h"
#include "objects/PropertyIds.h"
#include "world/SectorGrid.h"

#include <array>
#include <memory>

namespace {
// Never answered by the searches.
constexpr GUID kKIHiddenGuid = 3505;
constexpr int32_t kKITreeMatchBits = 0x104;
constexpr uint32_t kKISearchBase = MM_HL_MYLIST | MM_ANDALL;

// How a search row builds its chain: where the target ids and the GUID stand, which bits the
// first node gets, whether the radius is Fixed, whether the answer is picked.
struct KISearchRow {
    int32_t id;
    // Slots of x and z; of up to three target ids (-1 none); of the GUID (-1 none).
    int32_t x, z;
    std::array<int32_t, 3> targets;
    int32_t guid;
    bool notSelected;
    bool fog;
    bool pick;
    bool fixedRadius;
    // Slot of the radius in the seven-slot form; -1 when the row has none.
    int32_t radius;
};

constexpr KISearchRow kKISearchRows[] = {
    {20002, 2, 3, {-1, -1, -1}, -1, true, false, false, false, -1},
    {20003, 2, 3, {-1, -1, -1}, 4, true, false, false, false, -1},
    {20004, 2, 3, {4, 5, -1}, -1, true, false, true, false, 6},
    {20005, 3, 4, {5, -1, -1}, 2, true, false, true, false, 6},
    {20006, 2, 3, {4, 5, -1}, -1, true, true, true, false, 6},
    {20007, 3, 4, {5, -1, -1}, 2, true, true, true, false, 6},
    {20260, 2, 3, {4, 5, -1}, -1, false, false, false, true, 6},
    {20261, 3, 4, {5, -1, -1}, 2, false, false, false, true, 6},
    {20262, 2, 3, {4, 5, -1}, -1, false, true, false, false, 6},
    {20264, 3, 4, {5, -1, -1}, 2, false, true, false, false, 6},
    {20675, 2, 3, {4, 5, 6}, -1, true, false, true, false, -1},
    {20680, 3, 4, {2, 5, 6}, -1, true, false, true, false, -1},
    {20685, 3, 4, {2, 5, 6}, -1, false, false, false, false, -1},
};

const KISearchRow* FindSearchRow(int32_t id)
{
    for (const KISearchRow& row : kKISearchRows)
        if (row.id == id)
            return &row;
    return nullptr;
}

// The answer of a search: the object's HID, 0 for none and for the hidden type.
int32_t SearchAnswer(const CHandle* found)
{
    return found && found->GetTypeGUID() != kKIHiddenGuid ? static_cast<int32_t>(found->GetHID()) : 0;
}

void RunSearch(KIMessageContext& c, const KISearchRow& row)
{
    CHandleManager& hm = c.Manager();
    const int32_t player = c.Player();
    // The chain's nodes live here; each links to the next with MM_ANDNEXTMATCH.
    std::array<MatchRule, 3> nodes;
    int32_t count = 0;
    for (int32_t slot : row.targets) {
        if (slot < 0)
            break;
        hm.Services().GetButtonCommand(c.Get(slot), nodes[static_cast<size_t>(count)]);
        ++count;
    }
    if (count == 0) {
        // 20002 and 20003 build their one node from scratch.
        count = 1;
        nodes[0] = MatchRule();
        if (row.guid < 0) {
            nodes[0].m_Mode = MM_CHECKPROPERTY;
            nodes[0].m_PropertyId = PROPERTY_BUILDING;
        }
    }
    MatchRule& first = nodes[0];
    first.m_Mode |= kKISearchBase | (row.notSelected ? MM_CHECKNOTKISELECTED : 0) | (row.fog ? MM_CHECKFOG : 0);
    if (row.guid >= 0) {
        first.m_Mode |= MM_CHECKGUID;
        first.m_MatchGUID = c.Get(row.guid);
    }
    first.m_Player = player;
    for (int32_t i = 0; i < count; ++i) {
        MatchRule& node = nodes[static_cast<size_t>(i)];
        node.m_Mode &= ~MM_LINKBITS;
        node.m_Next = nullptr;
        if (i + 1 < count) {
            node.m_Mode |= MM_ANDNEXTMATCH;
            node.m_Next = &nodes[static_cast<size_t>(i + 1)];
        }
    }
    Fixed radius = -1;
    if (row.radius >= 0 && c.Count() > row.radius) {
        const int32_t r = c.Get(row.radius);
        radius = row.fixedRadius ? r : IntToFixed(r);
    }
    const CPoint2D position(IntToFixed(c.Get(row.x)), IntToFixed(c.Get(row.z)));
    const CSectorGrid* grid = hm.GetSectorGrid();
    CHandle* found = grid ? grid->FindNearest(position, first, radius, c.Get(1), -1) : nullptr;
    const int32_t answer = SearchAnswer(found);
    c.Set(0, answer);
    if (row.pick && answer != 0)
        found->SetKISelectionFlag(player, true);
}

void Search(KIMessageContext& c)
{
    const KISearchRow* row = FindSearchRow(c.Id());
    if (!row)
        return;
    const bool fits = row->radius >= 0 ? (c.Count() == 6 || c.Count() == 7) : true;
    if (fits)
        RunSearch(c, *row);
}

void FindHeadquarters(KIMessageContext& c)
{
    CGameEngine& game = c.Game();
    CHandleManager& hm = c.Manager();
    const CPlayer* target = game.GetPlayer(c.Get(1));
    const GUID hq = target ? CHandleManagerGuids::GetNationHeadquartersGuid(target->GetNationID()) : 0;
    MatchRule rule;
    rule.m_Mode = MM_HL_MYLIST | MM_ANDALL | MM_CHECKGUID;
    rule.m_MatchGUID = hq;
    const CPoint2D centre(IntToFixed(hm.GetLevelXSize()) / 2, IntToFixed(hm.GetLevelZSize()) / 2);
    const CSectorGrid* grid = hm.GetSectorGrid();
    c.Set(0, SearchAnswer(grid ? grid->FindNearest(centre, rule, -1, c.Get(1), -1) : nullptr));
    c.Set(1, hq);
}

void CutNearestTree(KIMessageContext& c)
{
    CHandleManager& hm = c.Manager();
    MatchRule rule;
    rule.m_Mode = MM_HL_TREELIST | MM_ANDALL | MM_CHECKPROPERTY | MM_CHECKHANDLETYPE;
    rule.m_PropertyId = PROPERTY_TREE;
    rule.m_MatchCode = kKITreeMatchBits;
    const CPoint2D position(IntToFixed(c.Get(2)), IntToFixed(c.Get(3)));
    const CSectorGrid* grid = hm.GetSectorGrid();
    CHandle* tree = grid ? grid->FindNearest(position, rule, -1, c.Player(), -1) : nullptr;
    if (!SearchAnswer(tree)) {
        c.Set(0, 0);
        return;
    }
    c.Post(PCMD_CUT_WOOD, {static_cast<int32_t>(tree->GetHID()), 1, c.Get(1)});
    c.Set(0, 1);
    c.Set(4, tree->GetRasterPos().x);
    c.Set(5, tree->GetRasterPos().y);
}

// A player's objects of a GUID (a group counts its members).
void HasGuid(KIMessageContext& c) { c.Set(0, c.Manager().GetGuidGroups().GetGuidCount(c.Player(), c.Get(1)) > 0 ? 1 : 0); }

void CountGuid(KIMessageContext& c) { c.Set(0, c.Manager().GetGuidGroups().GetGuidCount(c.Get(1), c.Get(2))); }

int32_t CountWithProperty(CHandleManager& hm, int32_t player, int32_t property)
{
    MatchRule rule;
    rule.m_Mode = MM_CHECKPROPERTY;
    rule.m_PropertyId = property;
    return hm.Areas().CountMatchingHandles(player, rule);
}

// The block carries the player in slot 0 (both forms).
void CountBuildings(KIMessageContext& c) { c.Set(0, CountWithProperty(c.Manager(), c.Player(), PROPERTY_BUILDING)); }
void CountUnits(KIMessageContext& c) { c.Set(0, CountWithProperty(c.Manager(), c.Player(), PROPERTY_WALKING)); }

void CountTarget(KIMessageContext& c)
{
    CHandleManager& hm = c.Manager();
    const int32_t player = c.Get(1);
    const int32_t target = c.Get(2);
    if (target > 999) {
        c.Set(0, hm.GetGuidGroups().GetGuidCount(player, target) + hm.GetGuidGroups().GetMakingGuidCount(player, target));
        return;
    }
    MatchRule rule;
    if (!hm.Services().GetButtonCommand(target, rule)) {
        c.Set(0, 0);
        return;
    }
    rule.m_Mode |= MM_CHECKPROPERTY;
    rule.m_PropertyId = PROPERTY_BUILDING;
    c.Set(0, hm.Areas().CountMatchingHandles(player, rule));
}

constexpr KIMessageEntry kKISearchMessages[] = {
    {20001, 2, FindHeadquarters},
    {20002, 6, Search},
    {20003, 6, Search},
    // The pick and find searches come in a six- and a seven-slot form (the radius).
    {20004, -1, Search},
    {20005, -1, Search},
    {20006, -1, Search},
    {20007, -1, Search},
    {20260, -1, Search},
    {20261, -1, Search},
    {20262, -1, Search},
    {20264, -1, Search},
    {20675, 7, Search},
    {20680, 7, Search},
    {20685, 7, Search},
    {20203, 6, CutNearestTree},
    {20031, 2, HasGuid},
    {20039, 3, CountGuid},
    {20040, 1, CountBuildings},
    {20041, 1, CountUnits},
    {20221, 3, CountTarget},
};
} // namespace

std::span<const KIMessageEntry> KISearchMessages()
{
    return kKISearchMessages;
}
