/*
 * Hands out and withdraws temporary upgrades by message; a start, stop or radius message carries
 * an index that UpgradeOf turns into the upgrade's GUID. Switching on an aura upgrade stores a
 * record and either serves the units already inside at once or sets the timer for a first pass.
 * Each pass compares the walkers in range with m_InfluenceHandles, gives the records to newcomers
 * and takes them from leavers. That pointer is shared state: null means no pass result is held,
 * and the start of the timer chain depends on it. One-shot upgrades keep no record.
 */
#include "behaviours/combat/PropertyInfluence.h"

#include "core/Common.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleValues.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/ProjectCatalog.h"
#include "objects/PropertyIds.h"
#include "objects/PlayerUpgrades.h"
#include "world/SectorGrid.h"

#include <algorithm>

namespace {
constexpr uint32_t kUpgradesValue = 450001;
constexpr uint32_t kDirectStartValue = 450002;
constexpr uint32_t kInfluenceEffectValue = 450003;
constexpr uint32_t kRadiusEffectValues[] = {450004, 450005, 450006};
// All timers of this behaviour carry this group, so TakeAll can cancel them with one ClearEvents
// call.
constexpr int32_t kInfluenceTimerGroup = 128;
constexpr int32_t kDirectStartMs = 100;
constexpr int32_t kPassMs = 250;
constexpr int32_t kRadiusEffectMs = 1500;
// Bits tested in the Flags of an upgrade definition. The radius bit is tested before the player
// bit, so 0x30 acts around the owner and not on the whole player.
constexpr int32_t kFlagRadius = 0x10;
constexpr int32_t kFlagPlayer = 0x20;
constexpr int32_t kFlagEnemy = 0x200;

bool Contains(const std::vector<HID>& list, HID hid) { return std::find(list.begin(), list.end(), hid) != list.end(); }
void Erase(std::vector<HID>& list, HID hid) { list.erase(std::remove(list.begin(), list.end(), hid), list.end()); }

// "0" in the type stands for no effect.
std::string EffectName(const CValueArray& values, uint32_t key)
{
    std::string name = values.GetString(key);
    return name == "0" ? std::string() : name;
}
} // namespace

bool InfluenceRecord::Serialize(CTextArchive& a)
{
    a.Member("m_Upgrade", m_Upgrade, 0);
    // The archive call takes a signed integer, so the unsigned mode goes through a copy and is
    // written back; without the write-back a loaded mode would be lost.
    int32_t mode = int32_t(m_MatchMode);
    a.MemberInt("m_MatchMode", mode, 0);
    m_MatchMode = uint32_t(mode);
    return true;
}

bool CPropertyInfluence::Init(const CValueArray* values, int32_t, bool)
{
    if (values) {
        m_UpgradeGUID.Parse(values->GetString(kUpgradesValue));
        m_DirectSTART.Parse(values->GetString(kDirectStartValue));
        for (size_t i = 0; i < m_TempRadiusHEF.size(); ++i)
            m_TempRadiusHEF[i] = EffectName(*values, kRadiusEffectValues[i]);
        m_TempInfluenceEffect = EffectName(*values, kInfluenceEffectValue);
    }
    // Each entry is itself an index into m_UpgradeGUID. It comes back as a start message after 100
    // ms and so takes the same path through Add as an upgrade switched on later.
    for (int32_t i = 0; i < m_DirectSTART.GetCount(); ++i)
        AddTimer(kDirectStartMs, CMessageBlock(PMSG_INFLUENCE_START_UPGRADE, {m_DirectSTART.Get(i)}), false,
                 kInfluenceTimerGroup);
    return true;
}

CPropertyInfluence::~CPropertyInfluence()
{
    CHandleManager* hm = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    // With the whole world going, the units may be gone before the aura. The owner itself is
    // going: its effect goes with it.
    if (hm && !hm->Registry().IsDestroyingAll() && m_InfluenceHandles)
        for (const InfluenceRecord& record : m_InfluenceUpgrade)
            Take(*m_InfluenceHandles, record, m_Handle->GetHandleList());
}

int32_t CPropertyInfluence::HandleMessage(CMessageBlock& msg)
{
    // A message without parameters works on index 0.
    const int32_t index = msg.Count() > 0 ? msg.Param(0) : 0;
    switch (msg.Id()) {
    case PMSG_INFLUENCE_RADIUS_UPGRADE:
        return RadiusUpgrade(index);
    case PMSG_INFLUENCE_START_UPGRADE:
        Add(index);
        return 0;
    case PMSG_INFLUENCE_STOP_UPGRADE:
        Remove(index);
        return 0;
    case PMSG_INFLUENCE_UPDATE:
        return Update();
    case PMSG_INFLUENCE_END_RADIUS_EFFECT:
        m_Handle->RemoveHEF(m_TempRadiusEffect);
        return 1;
    default:
        return -1;
    }
}

// A unit must pass two tests: its side, judged from the given player, and its type, which the
// catalog must list for this upgrade. Without an engine or a catalog entry nobody qualifies. Apply
// and Take share this test, so both must be given the same player for an upgrade to be found
// again.
bool CPropertyInfluence::Upgradable(const CHandle& unit, const InfluenceRecord& record, int32_t player) const
{
    MatchRule rule;
    rule.m_Mode = record.m_MatchMode;
    if (!unit.Match(rule, player, nullptr))
        return false;
    std::vector<GUID> types;
    if (!m_GameEngine || !m_GameEngine->GetProjectCatalog().GetObjectUpgrades(record.m_Upgrade.UpgradeGUID, types))
        return false;
    return std::find(types.begin(), types.end(), unit.GetTypeGUID()) != types.end();
}

// Units that are gone or don't qualify stay in the list; a unit leaves it when AddTempUpgrade
// returns false.
void CPropertyInfluence::Apply(std::vector<HID>& units, const InfluenceRecord& record, int32_t player)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    for (size_t i = 0; hm && i < units.size();) {
        CHandle* unit = hm->GetHandle(units[i], false);
        if (unit && Upgradable(*unit, record, player) && !unit->AddTempUpgrade(record.m_Upgrade)) {
            // It has that upgrade already (from elsewhere): offered again at the next pass.
            const HID refused = units[i];
            // Add passes m_InfluenceHandles itself as units, so the id is copied before the erase.
            // The second removal matters when units is a separate list. The index stays put
            // because the next unit has moved into this slot.
            units.erase(units.begin() + std::ptrdiff_t(i));
            if (m_InfluenceHandles)
                Erase(*m_InfluenceHandles, refused);
            continue;
        }
        ++i;
    }
}

// Ids that no longer resolve to a unit are skipped, so the list may hold units that died since the
// last pass.
void CPropertyInfluence::Take(const std::vector<HID>& units, const InfluenceRecord& record, int32_t player)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    for (HID hid : units)
        if (CHandle* unit = hm ? hm->GetHandle(hid, false) : nullptr)
            if (Upgradable(*unit, record, player))
                unit->RemoveTempUpgrade(record.m_Upgrade.UpgradeGUID);
}

void CPropertyInfluence::TakeAll(int32_t player)
{
    ClearEvents(kInfluenceTimerGroup);
    if (m_InfluenceHandles) {
        for (const InfluenceRecord& record : m_InfluenceUpgrade)
            Take(*m_InfluenceHandles, record, player);
        // Null makes the next successful Add set the pass timer again, which is needed because the
        // pending pass was cancelled above.
        m_InfluenceHandles.reset();
    }
    m_Handle->RemoveHEF(m_TempInfluenceEffect);
}

// The upgrades were given with the old owner as the judging side. The old list is therefore
// derived from oldHID; judged from the new owner, Upgradable could reject the very units that hold
// them.
void CPropertyInfluence::OnOwnerChange(HID oldHID, HID)
{
    // The records stay: the new owner's aura starts again when one is switched on.
    TakeAll(HIDList(oldHID));
}

void CPropertyInfluence::Add(int32_t index)
{
    const GUID guid = UpgradeOf(index);
    // One record per GUID: Remove looks a record up by its GUID and erases the first match.
    for (const InfluenceRecord& r : m_InfluenceUpgrade)
        if (r.m_Upgrade.UpgradeGUID == guid) {
            LogDebug("upgradeGUID %d still exist\n", guid);
            return;
        }
    CHandleManager* hm = m_Handle->GetHandleManager();
    InfluenceRecord record;
    if (!hm || !hm->GetUpgrades().GetTempUpgrade(guid, record.m_Upgrade)) {
        LogDebug("tempupgradeGUID %d does not exist\n", guid);
        return;
    }
    // The enemy bit picks the side: Flags 0x210 & 0x200 is nonzero and selects enemies, while
    // 0x010 selects friends.
    record.m_MatchMode = (record.m_Upgrade.Flags & kFlagEnemy) ? MM_HL_ENEMYLIST : MM_HL_FRIENDLIST;
    m_Handle->AddHEF(m_TempInfluenceEffect);
    m_InfluenceUpgrade.push_back(record);
    // Update offers upgrades to newcomers, so units already counted as inside would miss this
    // record unless they get it here. With no pass result yet, the first pass treats everyone in
    // range as new.
    if (m_InfluenceHandles)
        Apply(*m_InfluenceHandles, m_InfluenceUpgrade.back(), m_Handle->GetHandleList());
    else
        AddTimer(kPassMs, CMessageBlock(PMSG_INFLUENCE_UPDATE, {}), false, kInfluenceTimerGroup);
}

void CPropertyInfluence::Remove(int32_t index)
{
    const GUID guid = UpgradeOf(index);
    m_Handle->RemoveHEF(m_TempInfluenceEffect);
    auto it = std::find_if(m_InfluenceUpgrade.begin(), m_InfluenceUpgrade.end(),
                           [&](const InfluenceRecord& r) { return r.m_Upgrade.UpgradeGUID == guid; });
    if (it == m_InfluenceUpgrade.end()) {
        LogDebug("influence upgradeGUID %d not found!\n", guid);
        return;
    }
    // The upgrade has to be taken while the record still exists, since Take reads its match mode
    // and GUID.
    if (m_InfluenceHandles)
        Take(*m_InfluenceHandles, *it, m_Handle->GetHandleList());
    m_InfluenceUpgrade.erase(it);
    // With no record left, Update returns without setting its timer and the chain ends. The reset
    // lets a later Add start it again.
    if (m_InfluenceUpgrade.empty())
        m_InfluenceHandles.reset();
}

int32_t CPropertyInfluence::Update()
{
    if (m_InfluenceUpgrade.empty())
        return 0;
    // The next pass is booked before the grid is checked, so a missing grid costs one pass and
    // does not end the chain.
    AddTimer(kPassMs, CMessageBlock(PMSG_INFLUENCE_UPDATE, {}), false, kInfluenceTimerGroup);
    CHandleManager* hm = m_Handle->GetHandleManager();
    const CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    if (!grid)
        return 1;
    // This rule gathers walkers without looking at a record's side or type; Upgradable sorts those
    // out for each record.
    MatchRule walkers;
    walkers.m_Mode = MM_HL_PLAYERLIST | MM_ANDALL | MM_CHECKPROPERTY;
    walkers.m_PropertyId = PROPERTY_WALKING;
    // Multiplying before dividing keeps the fraction: a maximum sight of 10 gives 2.5 * FIXED_ONE,
    // not 2.
    const Fixed range = m_Handle->GetValues().GetMax(VALUE_SIGHT) * FIXED_ONE / 4;
    HandlePtrList found;
    grid->CollectInRange(found, m_Handle->GetPos(), walkers, range, -1, false);
    // Ids are kept instead of pointers because a unit may vanish before the next pass.
    auto now = std::make_unique<std::vector<HID>>();
    for (CHandle* h : found)
        now->push_back(h->GetHID());
    // With {5, 7, 9} inside before and {7, 9, 11} now, 11 is added and 5 is lost. Unit 5 is left
    // out if its handle no longer exists.
    std::vector<HID> added, lost;
    for (HID hid : *now)
        if (!m_InfluenceHandles || !Contains(*m_InfluenceHandles, hid))
            added.push_back(hid);
    if (m_InfluenceHandles)
        for (HID hid : *m_InfluenceHandles)
            if (!Contains(*now, hid) && hm->GetHandle(hid, false))
                lost.push_back(hid);
    if (!added.empty() || !lost.empty()) {
        LogDebug("InfluenceStatistik - new: %d lost: %d\n", int32_t(added.size()), int32_t(lost.size()));
        const int32_t player = m_Handle->GetHandleList();
        for (const InfluenceRecord& record : m_InfluenceUpgrade) {
            const size_t before = added.size();
            // Each record works on its own copy, because Apply drops refusing units from it. If
            // added is {11, 12} and 12 refuses, offered becomes {11} and 12 is erased from now,
            // which makes it a newcomer at the next pass.
            std::vector<HID> offered = added;
            Apply(offered, record, player);
            // A refusing unit is offered again next pass: it is not counted inside.
            if (offered.size() != before)
                for (HID hid : added)
                    if (!Contains(offered, hid))
                        Erase(*now, hid);
            Take(lost, record, player);
        }
    }
    // The old set is replaced last, as the comparison above still reads it. An empty set is stored
    // too: it is not null, so Add knows that passes are running.
    m_InfluenceHandles = std::move(now);
    return 1;
}

// The index picks both the upgrade and its effect. Returns 0 once a radius or player upgrade has
// been handled, and 1 if the definition is unknown or has neither flag.
int32_t CPropertyInfluence::RadiusUpgrade(int32_t index)
{
    const GUID guid = UpgradeOf(index);
    CHandleManager* hm = m_Handle->GetHandleManager();
    TempUpgradeDef def;
    if (!hm || !hm->GetUpgrades().GetTempUpgrade(guid, def))
        return 1;
    // Indices past the three effect names show none.
    if (index >= 0 && index < int32_t(m_TempRadiusHEF.size()) && !m_TempRadiusHEF[size_t(index)].empty()) {
        // The name is remembered so that the end message, 1500 ms later, knows which effect to
        // remove.
        m_TempRadiusEffect = m_TempRadiusHEF[size_t(index)];
        m_Handle->AddHEF(m_TempRadiusEffect);
    }
    AddTimer(kRadiusEffectMs, CMessageBlock(PMSG_INFLUENCE_END_RADIUS_EFFECT, {}), false, kInfluenceTimerGroup);
    std::vector<GUID> types;
    if (m_GameEngine)
        m_GameEngine->GetProjectCatalog().GetObjectUpgrades(guid, types);
    const auto typed = [&](const CHandle& h) { return std::find(types.begin(), types.end(), h.GetTypeGUID()) != types.end(); };
    const int32_t player = m_Handle->GetHandleList();
    if (def.Flags & kFlagRadius) {
        const CSectorGrid* grid = hm->GetSectorGrid();
        MatchRule rule;
        rule.m_Mode = (def.Flags & kFlagEnemy) ? MM_HL_ENEMYLIST : MM_HL_MYLIST;
        HandlePtrList found;
        if (grid)
            grid->CollectInRange(found, m_Handle->GetPos(), rule, m_Handle->GetValues().GetCurrent(VALUE_SIGHT) * FIXED_ONE / 4,
                                 player, false);
        LogDebug("%d Handles gefunden.\n", int32_t(found.size()));
        // Enemies are taken as found, with no test of type. Own objects must be of a listed type
        // and not hold the upgrade yet.
        std::vector<CHandle*> chosen;
        for (CHandle* h : found)
            if ((def.Flags & kFlagEnemy) || (typed(*h) && !h->HasTempUpgrade(guid)))
                chosen.push_back(h);
        LogDebug("Davon sind %d upgradebar\n", int32_t(chosen.size()));
        for (CHandle* h : chosen)
            h->AddTempUpgrade(def);
        return 0;
    }
    // An owner outside the player lists upgrades nobody. Slots can be empty, so each one in the
    // list's capacity is tested.
    if (def.Flags & kFlagPlayer) {
        if (player >= 0 && player < HANDLE_LIST_PLAYER_COUNT)
            for (int32_t slot = 0; slot < hm->Registry().GetCapacity(player); ++slot)
                if (CHandle* h = hm->Registry().InSlot(player, slot); h && typed(*h))
                    h->AddTempUpgrade(def);
        return 0;
    }
    return 1;
}

bool CPropertyInfluence::SerializeMembers(CTextArchive& a)
{
    a.MemberAnimList("m_DirectSTART", m_DirectSTART, 0);
    a.MemberList("m_InfluenceUpgrade", m_InfluenceUpgrade, 0);
    a.MemberAnimList("m_UpgradeGUID", m_UpgradeGUID, 0);
    a.Member("m_TempRadiusEffect", m_TempRadiusEffect, 0);
    for (size_t i = 0; i < m_TempRadiusHEF.size(); ++i) {
        const std::string name = "m_TempRadiusHEF" + std::to_string(i);
        a.Member(name.c_str(), m_TempRadiusHEF[i], 0);
    }
    a.Member("m_TempInfluenceEffect", m_TempInfluenceEffect, 0);
    // The list is written only when it exists, and loading asks the archive for it. Null and empty
    // thus stay distinct across a save, as Add needs.
    if (!a.IsLoading() ? m_InfluenceHandles != nullptr : a.HasMember("m_InfluenceHandles"))
        a.MemberOwnedList("m_InfluenceHandles", m_InfluenceHandles, 0);
    return true;
}
