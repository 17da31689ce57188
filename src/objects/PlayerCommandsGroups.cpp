// Orders to several units at once: group moves and attacks through the unit groups, and the
// banners (forming, disbanding, choosing their formation). Listed units that are gone or belong
// to another player than the sender are skipped, as in every order.
#include "core/Fixed.h"
#include "game/GameFeedback.h"
#include "objects/AttackModeMsg.h"
#include "objects/Banners.h"
#include "objects/FindToMsg.h"
#include "objects/GroupCommandMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleStatus.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PlayerCommands.h"
#include "objects/PropertyIds.h"
#include "path/GroupManager.h"
#include "path/UnitGroup.h"

namespace group_commands {

constexpr int32_t kCountWord = 7;
constexpr int32_t kWalkFlags = 0x201;
constexpr int32_t kFlagRun = 1, kFlagStubborn = 2, kFlagHold = 4;
constexpr int32_t kWalkStubborn = 0x20, kWalkRun = 0x100, kWalkHold = 0x400;
constexpr int32_t kStandardBearerCode = 0x8000FF;
constexpr int32_t kFormationCount = 5;
constexpr int32_t kFormationKeepLast = 2 * kFormationCount - 1;
constexpr int32_t kRingFormation = 2;
constexpr int32_t kBannerMode = 2, kRingMode = 1;
constexpr int32_t kHudRefreshBanner = 128;
constexpr uint32_t kCrewStatus = STATUS_CREW_A | STATUS_CREW_B;
const char* const kFormSound = "SFX_BANNERBILDEN";

CMessageBlock WorkerRelease() { return CMessageBlock(PMSG_BONDSLAVE_SETSTATUS, {4, 1, -1}); }

} // namespace group_commands

void CPlayerCommands::GroupOrder(const CMessageBlock& cmd)
{
    using namespace group_commands;
    CMessageBlock block = cmd;
    CGroupCommandMsg group(&block);
    const int32_t declared = block.Param(kCountWord);
    if (block.Count() <= kCountWord || declared < 1)
        return;
    if (declared > group.GetUnitCount()) {
        Refuse(cmd, "Anzahl passt nicht zur L\xe4nge des Befehls");
        return;
    }
    std::vector<HID> hids;
    for (int32_t i = 0; i < declared; ++i)
        hids.push_back(group.GetUnit(i));
    const std::vector<CHandle*> units = OwnUnits(hids);
    CGroupManager& groups = m_Manager.GetGroupManager();
    CUnitGroup* found = nullptr;
    if (!units.empty()) {
        CHandle* reference = units.back();
        if (IsDirect()) {
            PlayUnitResponse(*reference, ACK_ORDER);
            reference->ClearMsgQueue();
        }
        found = groups.FindGroupOf(reference);
    }
    int32_t walkFlags = kWalkFlags;
    if (group.TestFlags(kFlagStubborn))
        walkFlags |= kWalkStubborn;
    if (group.TestFlags(kFlagRun))
        walkFlags |= kWalkRun;
    if (group.TestFlags(kFlagHold))
        walkFlags |= kWalkHold;
    const CMessageBlock mark(PMSG_HANDLE_MARKTRIGGERFLAG, {});

    if (units.size() == 1) {
        CHandle* unit = units.front();
        if (unit->HasProperty(PROPERTY_WALKING, false)) {
            CFindToMsg walk(group.GetArg0(), group.GetArg1(), group.GetArg2(), group.GetArg4(), 0,
                            group.TestFlags(kFlagRun), walkFlags);
            unit->QueueOrder(COrder(*walk.GetBlock(), mark, HID_INVALID, mark, HID_INVALID), true);
            groups.RemoveFromGroup(found, unit, unit->GetHID(), false);
            unit->SendMessage(CMessageBlock(PMSG_ATTACK_WASAUTOMATICTARGET, {1}));
        }
    } else if (units.size() > 1) {
        for (CHandle* unit : units) {
            if (IsDirect())
                unit->ClearMsgQueue();
            unit->SendMessage(CMessageBlock(PMSG_ATTACK_WASAUTOMATICTARGET, {1}));
        }
        CMessageBlock own = GroupCommandWithUnits(block, units);
        CGroupCommandMsg ownGroup(&own);
        if (found && found->IsSameCommand(ownGroup)) {
            if (!found->Retarget(walkFlags, ownGroup.GetArg0(), ownGroup.GetArg1(), ownGroup.GetArg4()))
                groups.Dissolve(found);
        } else if (CUnitGroup* made = groups.CreateGroup(&m_Manager, own)) {
            if (!made->SetOrder(walkFlags, mark, mark))
                groups.Dissolve(made);
        }
    }
    for (CHandle* unit : units)
        unit->SendMessage(WorkerRelease());
}

void CPlayerCommands::FormBanner(const CMessageBlock& cmd)
{
    const auto hids = ReadList(cmd, 0);
    if (!hids)
        return;
    const std::vector<CHandle*> units = OwnUnits(*hids);
    CHandle* leader = nullptr;
    for (CHandle* unit : units)
        if (unit->CheckMatchBits(group_commands::kStandardBearerCode)) {
            leader = unit;
            break;
        }
    if (!leader)
        return;
    if (leader->GetHandleList() == m_Manager.GetLocalPlayer())
        m_Manager.GetEconomy().Feedback().PlaySoundEvent(group_commands::kFormSound);
    const HID leaderHID = leader->GetHID();
    for (CHandle* unit : units)
        if (unit != leader)
            m_Manager.GetBanners().AddToBanner(leaderHID, unit->GetHID());
}

void CPlayerCommands::DisbandBanner(const CMessageBlock& cmd)
{
    if (cmd.Count() < 1) {
        Refuse(cmd, "zu wenige Parameter");
        return;
    }
    if (CHandle* leader = OwnUnit(cmd.Param(0)))
        m_Manager.GetBanners().DissolveBanner(leader->GetHID());
}

void CPlayerCommands::SetFormation(const CMessageBlock& cmd)
{
    using namespace group_commands;
    if (cmd.Count() < 2)
        return Refuse(cmd, "zu wenige Parameter");
    const int32_t value = cmd.Param(0);
    if (value < 0 || value > kFormationKeepLast)
        return Refuse(cmd, "unbekannte Formation");
    const auto hids = ReadList(cmd, 1);
    if (!hids)
        return;
    const int32_t formation = value % kFormationCount;
    const bool keep = value >= kFormationCount;
    for (CHandle* leader : OwnUnits(*hids)) {
        const HID leaderHID = leader->GetHID();
        if (!m_Manager.GetBanners().IsBannerLeader(leaderHID))
            continue;
        m_Manager.GetBanners().SetBannerFormation(leaderHID, BANNER_FORMATION_BASE + formation);
        const std::vector<HID> members = *m_Manager.GetBanners().FindBanner(leaderHID);
        Fixed direction = leader->GetDirection();
        if (leader->HasStatus(kCrewStatus))
            direction = FixedNormalizeAngle(WrapAdd(leader->GetDirection(), leader->GetRelDirection()));
        CGroupCommandMsg order;
        order.Create(static_cast<int32_t>(members.size()) + 1, leader->GetPosX(), leader->GetPosZ(), -1, formation,
                     direction, -1, 0);
        SendFightMode(*leader, formation == kRingFormation ? kRingMode : kBannerMode, keep);
        if (keep)
            leader->PostMessage(CMessageBlock(PMSG_HANDLE_ORDERANIM, {}), true);
        order.AddUnit(leaderHID);
        for (HID hid : members) {
            order.AddUnit(hid);
            if (CHandle* member = m_Manager.GetHandle(hid, false))
                SendFightMode(*member, kBannerMode, false);
        }
        GroupOrder(*order.GetBlock());
        m_Manager.GetEconomy().RefreshHud(m_Manager.GetLocalPlayer(), kHudRefreshBanner);
    }
}
