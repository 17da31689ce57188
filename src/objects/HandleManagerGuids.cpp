// CHandleManagerGuids: fixed GUID classes, upgraded building variants, head hunters and the
// per-player flags, percentages and fight modes.
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"

#include <algorithm>
#include <array>

namespace {
constexpr int32_t kHeadHunterSlots = CHandlePlayerRecords::kHeadHunterSlots;
// The toolbar redraw flag for changed object counts.
constexpr int32_t kHudCountsChanged = 2;

template <size_t N>
bool IsOneOf(GUID guid, const std::array<GUID, N>& table)
{
    // A linear scan from the first entry. The tables hold at most nine GUIDs, so they need no
    // order, and a new GUID may go anywhere in them.
    return std::find(table.begin(), table.end(), guid) != table.end();
}
} // namespace

// Finds the row whose base is the given GUID and asks the GUID groups for this list's count of
// each needed GUID. With 1160, the result is 1170 once 9130 and 9020 both count above zero; with
// one of them missing, 1160 comes back. For 4000, a count of 9021, 9421 or 9821 alone gives 4001.
GUID CHandleManagerGuids::GetUpgradedBuildingGuid(int32_t list, GUID guid) const
{
    struct Upgraded {
        GUID base, upgraded;
        std::array<GUID, 3> needs;
        bool any; // one of the needed counts suffices, else all are needed
    };
    static constexpr Upgraded kTable[] = {
        {1010, 1020, {9026, 0, 0}, false},    {1060, 1070, {9000, 0, 0}, false},
        {1160, 1170, {9130, 9020, 0}, false}, {2010, 2020, {9426, 0, 0}, false},
        {2060, 2070, {9400, 0, 0}, false},    {2160, 2170, {9530, 9420, 0}, false},
        {3010, 3020, {9826, 0, 0}, false},    {3060, 3070, {9800, 0, 0}, false},
        {4000, 4001, {9021, 9421, 9821}, true},
    };
    for (const Upgraded& row : kTable) {
        if (row.base != guid)
            continue;
        // The starting values are the neutral ones for "and" and "or", so the zeros that pad a row
        // affect neither result.
        bool all = true, any = false;
        for (GUID need : row.needs)
            if (need != 0) {
                const bool counted = m_Manager.GetGuidGroups().GetGuidCount(list, need) > 0;
                all = all && counted;
                any = any || counted;
            }
        // A base stands in one row only, so the first match decides. A second row for the same
        // base would never be reached.
        return (row.any ? any : all) ? row.upgraded : guid;
    }
    return guid;
}

// The way back from GetUpgradedBuildingGuid, without a look at any counts. It lists the same nine
// pairs reversed, so a pair added to one table belongs in the other too. A GUID that is no
// upgraded variant comes back unchanged.
GUID CHandleManagerGuids::GetBaseBuildingGuid(GUID guid)
{
    static constexpr std::pair<GUID, GUID> kUpgradedToBase[] = {
        {1020, 1010}, {1070, 1060}, {1170, 1160}, {2020, 2010}, {2070, 2060},
        {2170, 2160}, {3020, 3010}, {3070, 3060}, {4001, 4000},
    };
    for (const auto& [upgraded, base] : kUpgradedToBase)
        if (upgraded == guid)
            return base;
    return guid;
}

int32_t CHandleManagerGuids::GetPatternVariant(GUID guid)
{
    if (IsOneOf(guid, std::array<GUID, 3>{1780, 2780, 3780}))
        return 1;
    if (IsOneOf(guid, std::array<GUID, 3>{1790, 2790, 3790}))
        return 0;
    // Callers must test for -1 before using the result as a flag, since it would count as true.
    return -1;
}

bool CHandleManagerGuids::IsAreaBlockingPatternGuid(GUID guid)
{
    return IsOneOf(guid, std::array<GUID, 9>{1800, 2800, 3800, 6070, 6080, 6270, 6280, 6470, 6480});
}

bool CHandleManagerGuids::IsGuidGroup1810(GUID guid)
{
    return IsOneOf(guid, std::array<GUID, 3>{1810, 2810, 3810});
}

bool CHandleManagerGuids::IsHeadquartersGuid(GUID guid)
{
    return IsOneOf(guid, std::array<GUID, 3>{1500, 2500, 3500});
}

bool CHandleManagerGuids::IsGuidGroup4900(GUID guid)
{
    return IsOneOf(guid, std::array<GUID, 3>{4900, 4901, 4910});
}

GUID CHandleManagerGuids::GetNationHeadquartersGuid(int32_t nation)
{
    static constexpr GUID kHeadquarters[] = {1500, 2500, 3500};
    // The range test comes before the table access; an index outside 0 to 2 gives GUID 0. The
    // three entries are the ones IsHeadquartersGuid accepts.
    return nation >= 0 && nation < 3 ? kHeadquarters[nation] : 0;
}

CHandle* CHandleManagerGuids::GetHeadHunter(int32_t slot) const
{
    const HID hid = m_Manager.Players().GetHeadHunter(slot);
    // The records keep a HID rather than a pointer, so the object is looked up anew on each call,
    // and callers test the result for null.
    return hid == HID_NONE ? nullptr : m_Manager.GetHandle(hid, false);
}

// A null handle empties the slot. An index outside the range changes nothing and sends no
// messages.
void CHandleManagerGuids::SetHeadHunter(int32_t slot, const CHandle* handle)
{
    if (slot < 0 || slot >= kHeadHunterSlots)
        return;
    m_Manager.Players().SetHeadHunter(slot, handle ? handle->GetHID() : HID_NONE);
    UpdateHeadHunterButtons();
}

void CHandleManagerGuids::UpdateHeadHunterButtons()
{
    constexpr int32_t kGuiClearHeadHunters = 50, kGuiAddHeadHunter = 49;
    // The clearing message must go first: the adding messages carry no slot number, so without it
    // the hunters would be added to those already shown. With slots 0 and 2 filled, one clear and
    // two adds are sent.
    m_Manager.GetEconomy().Feedback().SendGuiMessage({kGuiClearHeadHunters, 0});
    for (int32_t slot = 0; slot < kHeadHunterSlots; ++slot)
        if (const CHandle* hunter = GetHeadHunter(slot))
            m_Manager.GetEconomy().Feedback().SendGuiMessage({kGuiAddHeadHunter, 1, hunter->GetTypeGUID()});
}

void CHandleManagerGuids::ShowHeroPortraits(int32_t list)
{
    constexpr int32_t kGuiClearHeroes = 37, kGuiAddHero = 35;
    // A list that is out of range or not running returns before the clearing message, so nothing
    // is sent for it.
    if (list < 0 || list > 7 || !m_Manager.Registry().IsRunning(list))
        return;
    m_Manager.GetEconomy().Feedback().SendGuiMessage({kGuiClearHeroes, 0});
    for (HID hid = m_Manager.GetFirstHIDOfList(list); !IsNoHID(hid); hid = m_Manager.Registry().NextHID(hid))
        if (const CHandle* h = m_Manager.GetHandle(hid, false); h && m_Manager.GetGuidGroups().GetHeroIndex(h->GetTypeGUID()) >= 0)
            m_Manager.GetEconomy().Feedback().SendGuiMessage({kGuiAddHero, 1, int32_t(hid)});
}

void CHandleManagerGuids::AddGuidCount(int32_t list, GUID guid, int32_t delta)
{
    m_Manager.GetGuidGroups().AddGuidCount(list, guid, delta);
    // The refresh goes to the local player whichever list changed, and after the change, so that
    // the redraw can read the new count.
    m_Manager.GetEconomy().RefreshHud(m_Manager.GetLocalPlayer(), kHudCountsChanged);
}

void CHandleManagerGuids::ClearHeadHunter(int32_t slot)
{
    // Going through SetHeadHunter keeps the range test and the resending of the buttons in one
    // place.
    SetHeadHunter(slot, nullptr);
}

void CHandleManagerGuids::ChangeFlagsCounter(int32_t list, bool increase)
{
    // The counter changes first because the count-down below is handed the counters and must see
    // the new holder. A lost flag changes the counter alone.
    m_Manager.Players().ChangeFlagsCounter(list, increase);
    // A flag taken may give the flag games a new holder and start or stop their count-down.
    if (increase && m_Manager.GetGameEngine())
        m_Manager.GetGameEngine()->UpdateFlagCountDown(m_Manager.Players().GetFlagsCounters());
}
