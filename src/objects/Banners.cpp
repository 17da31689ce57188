// Banners: squads led by a standard bearer, with the bonuses of their formation and leader.
#include "objects/Banners.h"

#include "behaviours/Property.h"
#include "core/Fixed.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "objects/GroupCommandMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/MatchRule.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "objects/SavegameChecks.h"

#include <algorithm>
#include <list>
#include <map>
#include <set>

namespace banners {

// Both ends are included. With the id offset below, value 13 is read from config entry 113 and
// value 38 from 138.
constexpr int32_t kFirstBonusValue = 13;
constexpr int32_t kLastBonusValue = 38;
// Value 38 is changed by an amount, the others by a percentage.
constexpr int32_t kAbsoluteBonusValue = 38;
constexpr int32_t kModifierIdOffset = 100;
// Added to the leader's type to get the config object of its bonus: 8040 gives 10340.
constexpr GUID kBonusGuidOffset = 2300;
constexpr int32_t kHudRefreshBanner = 128;
constexpr int32_t kFormationCount = 5;
constexpr int32_t kStandardBearerCode = 0x8000FF;
constexpr int32_t kWhiteMarkCode = 0x2010; // match bit 0x20 of the dying behaviour


const char* const kFarFightEffect = "data/effects/fernkampf.pef";
const char* const kNearFightEffect = "data/effects/nahkampf.pef";

bool IsBannerFormation(int32_t guid) { return guid >= BANNER_FORMATION_FIRST && guid <= BANNER_FORMATION_LAST; }

void SendFormationSpeed(CHandle* handle) { handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETMORALE, {50, 1})); }

} // namespace banners

CBanners::CBanners(CHandleManager& manager) : m_Manager(manager) {}

// Gives the config object of the leader's own bonus, or 0 if this member does not qualify. Some
// leader types help only members with certain match bits or types; the default helps any member.
GUID CBanners::GetBannerBonusGuid(const CHandle* leader, CHandle* member) const
{
    const GUID guid = leader->GetTypeGUID();
    switch (guid) {
    case 8040:
        return member->CheckMatchBits(0x10011) ? guid + banners::kBonusGuidOffset : 0;
    case 8050:
    case 8080:
        return member->CheckMatchBits(0x4011) ? guid + banners::kBonusGuidOffset : 0;
    case 8120: {
        const GUID m = member->GetTypeGUID();
        return m == 1180 || m == 2180 || m == 3180 ? guid + banners::kBonusGuidOffset : 0;
    }
    default:
        return guid + banners::kBonusGuidOffset;
    }
}

// Adds or removes a set of bonuses. The key names both the config object and the modifiers, so
// removal needs the same key as the adding did. It needs no config and covers the whole range.
void CBanners::ApplyBannerModifiers(CHandle* member, GUID key, bool add)
{
    for (int32_t v = banners::kFirstBonusValue; v <= banners::kLastBonusValue; ++v) {
        if (!add) {
            member->GetValues().RemoveModifier(v, key);
            continue;
        }
        const int32_t amount =
            m_Manager.GetConfigStore().GetConfigValue(member->GetHandleList(), key, static_cast<uint32_t>(v + banners::kModifierIdOffset));
        // A zero entry adds no modifier. The third argument marks a percentage, which holds for
        // all but value 38.
        if (amount != 0)
            member->GetValues().AddModifier(v, amount, v != banners::kAbsoluteBonusValue, key);
    }
}

// Only a leader of type 8070 marks its members, by a bit in their dying property; the bit is
// cleared when they leave.
void CBanners::MarkBannerMember(const CHandle* leader, CHandle* member, bool joining)
{
    if (leader->GetTypeGUID() != 8070)
        return;
    if (CProperty* dying = member->GetProperty(PROPERTY_DYING)) {
        if (joining)
            dying->SetMatchBits(banners::kWhiteMarkCode);
        else
            dying->ClearMatchBits(banners::kWhiteMarkCode);
    }
}

// The pointer leads into m_BannerMap and must not be used after a call that may erase this banner.
std::vector<HID>* CBanners::FindBanner(HID leader)
{
    if (leader == HID_NONE)
        return nullptr;
    const auto found = m_BannerMap.find(leader);
    return found == m_BannerMap.end() ? nullptr : &found->second;
}

bool CBanners::IsBannerLeader(HID hid) { return FindBanner(hid) != nullptr; }

// Asks for membership, not leadership. The member's stored leader and the banner's list must
// agree; the list decides.
bool CBanners::IsInBanner(HID hid)
{
    CHandle* handle = m_Manager.GetHandle(hid, false);
    if (!handle)
        return false;
    const std::vector<HID>* list = FindBanner(handle->GetBannerLeaderHID());
    if (!list)
        return false;
    if (std::find(list->begin(), list->end(), hid) != list->end())
        return true;
    // The banner exists but does not list this unit, so the outdated reference is cleared on the
    // way.
    handle->SetBannerLeaderHID(HID_NONE);
    return false;
}

// Adds a unit after checking it, then gives it the bonuses of formation and leader. Whatever is
// applied here must be undone in RemoveFromBanner with the same keys.
void CBanners::AddToBanner(HID leaderHID, HID memberHID)
{
    CHandle* leader = m_Manager.GetHandle(leaderHID, false);
    if (!leader)
        return;
    // Done before the other checks, so the leader has a valid formation even if nobody joins. A
    // value below the range becomes the first formation.
    leader->SetBannerFormation(std::clamp(leader->GetBannerFormation(), BANNER_FORMATION_FIRST, BANNER_FORMATION_LAST));
    // The leader of another banner cannot become a member, so banners do not nest.
    if (leaderHID == HID_NONE || memberHID == HID_NONE || leaderHID == memberHID || IsBannerLeader(memberHID))
        return;
    std::vector<HID>* existing = FindBanner(leaderHID);
    CHandle* member = m_Manager.GetHandle(memberHID, false);
    if (!member) {
        // A member whose object is gone is taken off the list instead of being added.
        if (existing)
            existing->erase(std::remove(existing->begin(), existing->end(), memberHID), existing->end());
        return;
    }
    MatchRule crew;
    crew.m_Mode2 = MM2_CAN_BE_CREW;
    // Standard bearers, units that cannot be crew and members of a banner are turned away.
    if (member->CheckMatchBits(banners::kStandardBearerCode) || !member->Match(crew, -1, nullptr) ||
        IsInBanner(memberHID))
        return;
    if (existing && std::find(existing->begin(), existing->end(), memberHID) != existing->end())
        return;
    RemoveFromAllBanners(memberHID);
    // The removal above can dissolve banners, so the list is looked up again.
    m_BannerMap[leaderHID].push_back(memberHID);
    member->SetBannerLeaderHID(leaderHID);

    ApplyBannerModifiers(member, leader->GetBannerFormation(), true);
    if (const GUID bonus = GetBannerBonusGuid(leader, member))
        ApplyBannerModifiers(member, bonus, true);
    MarkBannerMember(leader, member, true);
    if (leader->GetBannerFormation() == BANNER_FORMATION_LAST)
        banners::SendFormationSpeed(member);
    member->ShowBannerEffect(member->GetProperty(PROPERTY_FIGHT_FAR) ? banners::kFarFightEffect
                                                                     : banners::kNearFightEffect);
    m_Manager.GetEconomy().RefreshHud(m_Manager.GetLocalPlayer(), banners::kHudRefreshBanner);
}

// Undoes AddToBanner for one member and ends the banner when its last member goes. A member
// without an object is just struck from the list.
void CBanners::RemoveFromBanner(HID leaderHID, HID memberHID)
{
    CHandle* member = m_Manager.GetHandle(memberHID, false);
    // Cleared before the list is looked at, so the reference goes even if no such banner is found.
    if (member)
        member->SetBannerLeaderHID(HID_NONE);
    CHandle* leader = m_Manager.GetHandle(leaderHID, false);
    std::vector<HID>* list = leader ? FindBanner(leaderHID) : nullptr;
    if (!list)
        return;
    const auto at = std::find(list->begin(), list->end(), memberHID);
    if (at == list->end())
        return;
    list->erase(at);
    if (list->empty()) {
        // Erased before the call, so DissolveBanner finds no list and only takes the leader's
        // effect away instead of coming back here. The list pointer is dead from here on.
        m_BannerMap.erase(leaderHID);
        DissolveBanner(leaderHID);
    }
    if (!member)
        return;
    // The leader's formation must still be the one whose modifiers the member carries;
    // SetBannerFormation keeps the two in step.
    ApplyBannerModifiers(member, leader->GetBannerFormation(), false);
    if (const GUID bonus = GetBannerBonusGuid(leader, member))
        ApplyBannerModifiers(member, bonus, false);
    MarkBannerMember(leader, member, false);
    if (leader->GetBannerFormation() == BANNER_FORMATION_LAST)
        banners::SendFormationSpeed(member);
    // Leaving the banner brings back the attack and walking settings the unit had as its backup.
    member->SendMessage(CMessageBlock(PMSG_ATTACK_RESTOREBACKUP, {}));
    member->SendMessage(CMessageBlock(PMSG_PTTOPT_RESTOREBACKUPSETTINGS, {}));
    member->RemoveBannerEffect();
    m_Manager.GetEconomy().RefreshHud(m_Manager.GetLocalPlayer(), banners::kHudRefreshBanner);
}

// Ends a banner by removing its members one by one. It is also called by RemoveFromBanner after
// the last member, when the entry is already gone.
void CBanners::DissolveBanner(HID leaderHID)
{
    CHandle* leader = m_Manager.GetHandle(leaderHID, false);
    if (!leader)
        return;
    // Stands before the list test because it is all that remains to do in that second case.
    leader->RemoveBannerEffect();
    std::vector<HID>* list = FindBanner(leaderHID);
    if (!list)
        return;
    // The last formation is the one whose modifiers SetBannerFormation gives to the leader too.
    if (leader->GetBannerFormation() == BANNER_FORMATION_LAST) {
        ApplyBannerModifiers(leader, BANNER_FORMATION_LAST, false);
        banners::SendFormationSpeed(leader);
    }
    leader->SendMessage(CMessageBlock(PMSG_ATTACK_RESTOREBACKUP, {}));
    leader->SendMessage(CMessageBlock(PMSG_PTTOPT_RESTOREBACKUPSETTINGS, {}));
    // A copy: the last removal deletes the list.
    const std::vector<HID> members = *list;
    for (HID member : members)
        RemoveFromBanner(leaderHID, member);
}

// Takes a unit out of the banners in both roles: its own banner is dissolved first, then it is
// removed wherever it is a member.
void CBanners::RemoveFromAllBanners(HID hid)
{
    if (IsBannerLeader(hid))
        DissolveBanner(hid);
    // The leaders are copied first, because a removal can erase entries of the map being walked.
    std::vector<HID> leaders;
    for (const auto& [leader, members] : m_BannerMap)
        leaders.push_back(leader);
    for (HID leader : leaders)
        RemoveFromBanner(leader, hid);
}

void CBanners::ClearBanners()
{
    std::vector<HID> leaders;
    for (const auto& [leader, members] : m_BannerMap)
        leaders.push_back(leader);
    for (HID leader : leaders)
        DissolveBanner(leader);
    // DissolveBanner does nothing for a leader whose object is gone, so such entries are still
    // here.
    m_BannerMap.clear();
}

// Swaps the old formation's modifiers for the new one's on each member. The leader's own bonus
// depends on its type, not on the formation, and is left alone.
void CBanners::SetBannerFormation(HID leaderHID, int32_t formation)
{
    CHandle* leader = m_Manager.GetHandle(leaderHID, false);
    std::vector<HID>* list = leader ? FindBanner(leaderHID) : nullptr;
    const int32_t current = leader ? leader->GetBannerFormation() : 0;
    // The old formation must be valid as well, since its number is the key for the removal.
    if (!list || !banners::IsBannerFormation(current) || !banners::IsBannerFormation(formation))
        return;
    leader->SetBannerFormation(formation);
    leader->ShowBannerEffect(leader->GetProperty(PROPERTY_FIGHT_FAR) ? banners::kFarFightEffect
                                                                     : banners::kNearFightEffect);
    for (HID hid : *list) {
        CHandle* member = m_Manager.GetHandle(hid, false);
        if (!member)
            continue;
        ApplyBannerModifiers(member, current, false);
        ApplyBannerModifiers(member, formation, true);
        // The speed message is due on entering and on leaving the last formation.
        if (formation == BANNER_FORMATION_LAST || current == BANNER_FORMATION_LAST)
            banners::SendFormationSpeed(member);
    }
    // The leader gets or loses modifiers only with the last formation; between two others nothing
    // changes for it.
    if (formation == BANNER_FORMATION_LAST)
        ApplyBannerModifiers(leader, BANNER_FORMATION_LAST, true);
    else if (current == BANNER_FORMATION_LAST)
        ApplyBannerModifiers(leader, BANNER_FORMATION_LAST, false);
    else
        return;
    banners::SendFormationSpeed(leader);
}

// Orders the banner back into formation around its leader's home position. Returns true only if
// the order was given; a single busy member holds it back.
bool CBanners::ReformBanner(HID leaderHID)
{
    CHandle* leader = m_Manager.GetHandle(leaderHID, false);
    std::vector<HID>* list = leader ? FindBanner(leaderHID) : nullptr;
    if (!list)
        return false;
    // The handler's answer is read from the same block afterwards, so the block needs a name here.
    CMessageBlock ask(PMSG_PTTOPT_GETHOMEPOS, {-1, -1});
    leader->SendMessage(ask);
    Fixed direction = leader->GetDirection();
    // For crew the own direction is added to the relative one, and the sum is brought back into
    // the range of an angle.
    if ((leader->GetStatus() & STATUS_ISCREW) == STATUS_ISCREW)
        direction = FixedNormalizeAngle(WrapAdd(leader->GetDirection(), leader->GetRelDirection()));

    CGroupCommandMsg order;
    // The list does not hold the leader: three members make four units.
    const int32_t units = static_cast<int32_t>(list->size()) + 1;
    order.Create(units, ask.Param(0), ask.Param(1), -1, leader->GetBannerFormation() - BANNER_FORMATION_BASE, direction,
                 -1, 0);
    order.AddUnit(leaderHID);
    int32_t ready = 0;
    for (HID hid : *list) {
        order.AddUnit(hid);
        CHandle* member = m_Manager.GetHandle(hid, false);
        // Members that are gone count as ready, or they would block the banner for good. With four
        // members and one fighting, ready is 3 and no order goes out.
        if (!member || (member->SendMessage(CMessageBlock(PMSG_ATTACK_ISAUTOMATICTARGET, {})) == 0 &&
                        !member->HasStatus(STATUS_FIGHTING)))
            ++ready;
    }
    if (ready != static_cast<int32_t>(list->size()))
        return false;
    m_Manager.Commands().ExecuteCommand(*order.GetBlock(), true, false);
    return true;
}

// Selects the whole banner, whether the given unit leads it or belongs to it.
void CBanners::SelectBanner(HID hid)
{
    // Reset first, so that a unit without a banner leaves no formation chosen.
    m_FormationID = -1;
    HID leaderHID = hid;
    if (!IsBannerLeader(hid)) {
        CHandle* handle = m_Manager.GetHandle(hid, false);
        if (!handle)
            return;
        leaderHID = handle->GetBannerLeaderHID();
    }
    CHandle* leader = m_Manager.GetHandle(leaderHID, false);
    std::vector<HID>* list = leader ? FindBanner(leaderHID) : nullptr;
    if (!list)
        return;
    m_Manager.GetSelection().SelectHandleByHID(leaderHID);
    for (HID member : *list)
        m_Manager.GetSelection().SelectHandleByHID(member);
    // Counted from BANNER_FORMATION_BASE, like the formation passed on in ReformBanner.
    m_FormationID = leader->GetBannerFormation() - BANNER_FORMATION_BASE;
}

// Checks the loaded banners against the objects. An id that is impossible, outside the player
// lists or in another list than the leader's costs the whole banner.
void CBanners::DropStrayLoadedBanners()
{
    for (auto it = m_BannerMap.begin(); it != m_BannerMap.end();) {
        const HID leader = it->first;
        const CHandle* head = m_Manager.GetHandle(leader, false);
        // Objects gone since are let be: the banner forgets them as they are met.
        const auto fits = [&](HID hid) {
            const CHandle* object = m_Manager.GetHandle(hid, false);
            return IsPossibleHID(m_Manager, hid) && HIDList(hid) < HANDLE_LIST_PLAYER_COUNT &&
                   (!object || !head || object->GetHandleList() == head->GetHandleList());
        };
        // Keeps the first unfit id, the leader's before the members', for the message.
        HID bad = fits(leader) ? HID_NONE : leader;
        for (HID member : it->second)
            if (bad == HID_NONE && !fits(member))
                bad = member;
        if (bad == HID_NONE) {
            ++it;
            continue;
        }
        RefuseReference(leader, "m_BannerMap", bad);
        // Goes on with the iterator that erase returns, as the old one is no longer valid.
        it = m_BannerMap.erase(it);
    }
}

// Writes the banners as lists by leader. When loading, the lists are checked for themselves only;
// DropStrayLoadedBanners compares them with the objects.
void CBanners::Serialize(CTextArchive& a)
{
    std::map<int32_t, std::list<int32_t>> saved;
    if (!a.IsLoading()) {
        for (const auto& [leader, members] : m_BannerMap)
            saved[leader].assign(members.begin(), members.end());
        a.MemberMap("m_BannerMap", saved, 0);
        return;
    }
    // Valid are -1 for none and 0 to 4; anything else becomes -1.
    if (m_FormationID < -1 || m_FormationID >= banners::kFormationCount) {
        Logger().Warning("CHandleManager: Formation %d ung\xFCltig.\n", m_FormationID);
        m_FormationID = -1;
    }
    a.MemberMap("m_BannerMap", saved, 0);
    m_BannerMap.clear();
    // Holds leaders and members of all banners read so far, so an id can appear only once. If A
    // leads B and a later entry has B leading C, the second one is dropped.
    std::set<HID> seen;
    for (const auto& [leader, members] : saved) {
        std::vector<HID> list;
        bool bad = IsNoHID(leader) || seen.count(leader) != 0;
        seen.insert(leader);
        for (HID member : members) {
            bad = bad || IsNoHID(member) || seen.count(member) != 0;
            // Noted even if the banner turns out bad, so the ids of a dropped banner still rule
            // out later ones.
            seen.insert(member);
            list.push_back(member);
        }
        // An empty list is dropped too, since a banner ends with its last member.
        if (bad || list.empty()) {
            Logger().Warning("CHandleManager: Banner von 0x%08X verworfen.\n", static_cast<unsigned>(leader));
            continue;
        }
        m_BannerMap[leader] = std::move(list);
    }
}
