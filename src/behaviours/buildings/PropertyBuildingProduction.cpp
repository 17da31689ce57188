// Production: the queue of units and upgrades, payment at the start of an item, creation of the
// unit at the exit and its walk to the meeting point.
#include "behaviours/buildings/PropertyBuilding.h"

#include "core/Logger.h"
#include "game/Player.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "objects/AttackModeMsg.h"
#include "objects/CreateHandleRequest.h"
#include "objects/FindToMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/Order.h"
#include "objects/PropertyIds.h"
#include "objects/TargetDefinitions.h"
#include "objects/ToolbarDefs.h"
#include "world/SectorGrid.h"

#include <algorithm>
#include <bit>

namespace {
constexpr int32_t kStepMs = 100;
constexpr int32_t kMakePayPercent = -100;
constexpr uint32_t kCreateUnitFlags = 195;
constexpr int32_t kAccountProduced = 0;
constexpr int32_t kAccountUpgrade = 2;
constexpr int32_t kWalkRunFlags = 0x21;
constexpr int32_t kNoProgress = 0x7FFFFFFF;
// The toolbar buttons' progress block; the flags word picks the shortcut buttons.
constexpr int32_t kButtonProgressMessage = 52;
constexpr int32_t kShortcutFlags = 0x15000000;
// The in-game GUI's "target chosen" message and its flag for an order to one named unit.
constexpr int32_t kGuiTargetChosen = 0x17C;
constexpr int32_t kGuiTargetChosenWords = 6;
constexpr int32_t kGuiSingleUnit = 0x20;
constexpr uint32_t kUpgradeOnceKinds[] = {UPGRADE_MSG, ONLYONCE_MSG, MAKEONLY_ONCE_MSG};
} // namespace

bool CPropertyBuilding::CanMake(GUID guid) const
{
    CHandleManager* hm = GetHandle()->GetHandleManager();
    const std::vector<ButtonDef>* toolbar = hm ? hm->GetEconomy().Toolbar().GetToolbar(GetHandle()->GetTypeGUID()) : nullptr;
    if (!toolbar)
        return false;
    for (const ButtonDef& button : *toolbar)
        if (button.buttonMsg == guid && button.Kind() != BUILD_MSG && button.Kind() != 0)
            return true;
    return false;
}

int32_t CPropertyBuilding::OnAddMakeGuid(GUID guid)
{
    CHandle* owner = GetHandle();
    CHandleManager* hm = owner->GetHandleManager();
    if (static_cast<int32_t>(m_MakeQueue.size()) >= MAX_QUEUE)
        return 0;
    // Commands come from the network and scripts: a type this building has no button for is
    // refused instead of made.
    if (!CanMake(guid)) {
        LogWarning("CPropertyBuilding: Typ %d wird hier nicht hergestellt, abgewiesen.\n", guid);
        return 0;
    }
    if (!IsFinished() || m_IsDead)
        return 0;
    ButtonDef button;
    if (hm && hm->GetEconomy().Toolbar().GetToolbarButton(guid, button)) {
        bool once = false;
        for (uint32_t kind : kUpgradeOnceKinds)
            once = once || button.Kind() == kind;
        if (once && hm->GetGuidGroups().GetMakingGuidCount(owner->GetHandleList(), guid) > 0) {
            Logger().Info("doppelte upgrade abgefangen\n");
            return 0;
        }
    }
    owner->AddMakingGuidCount(guid, 1);
    if (m_MakeGuid != 0) {
        m_MakeQueue.push_back(guid);
    } else {
        SetMatchBits(kProducing);
        m_MakeGuid = guid;
        m_MakeTime = m_MakeStartTime = 0;
    }
    ShowButtonProgress(guid, 0, 1);
    m_IsMsgSent = false;
    return 1;
}

int32_t CPropertyBuilding::OnDelMakeGuid(GUID guid)
{
    CHandle* owner = GetHandle();
    // The last queued instance first.
    for (auto it = m_MakeQueue.end(); it != m_MakeQueue.begin();) {
        --it;
        if (*it != guid)
            continue;
        owner->AddMakingGuidCount(guid, -1);
        m_MakeQueue.RemoveAt(it);
        ShowButtonProgress(guid, kNoProgress, 0);
        m_IsMsgSent = false;
        return 1;
    }
    if (m_MakeGuid == 0 || m_MakeGuid != guid)
        return 0;
    ShowButtonProgress(guid, kNoProgress, 0);
    if (m_MakeQueue.IsEmpty())
        ShowProductionCounter(kNoProgress, 0);
    owner->AddMakingGuidCount(guid, -1);
    if (m_MakeStartTime != 0) {
        CHandleManager* hm = owner->GetHandleManager();
        const int32_t percent = static_cast<int32_t>(static_cast<int64_t>(m_MakeTime) * 100 / m_MakeStartTime);
        if (hm)
            hm->Costs().ChargeCosts(owner->GetHandleList(), guid, percent);
        if (CPlayer* player = OwnerPlayer()) {
            player->AddResource(RESOURCE_LIVINGSPACE_USED, -ItemValue(guid, VALUE_HOUSING));
            player->AddResource(RESOURCE_LIVINGSPACE, -ItemValue(guid, VALUE_LIVINGSPACE));
        }
    }
    m_MakeGuid = m_MakeTime = m_MakeStartTime = 0;
    if (!m_MakeQueue.IsEmpty()) {
        m_MakeGuid = *m_MakeQueue.begin();
        m_MakeQueue.RemoveAt(m_MakeQueue.begin());
        m_IsMsgSent = false;
    } else {
        ClearMatchBits(kProducing);
    }
    return 1;
}

void CPropertyBuilding::CancelProduction()
{
    CHandle* owner = GetHandle();
    if (!owner)
        return;
    for (GUID queued : m_MakeQueue)
        owner->AddMakingGuidCount(queued, -1);
    m_MakeQueue.clear();
    if (m_MakeGuid != 0)
        OnDelMakeGuid(m_MakeGuid);
}

int32_t CPropertyBuilding::OnGetMakeProgress(CMessageBlock& msg)
{
    if (m_MakeGuid == 0)
        return 0;
    const float progress =
        m_MakeStartTime == 0 ? 0.0f : 1.0f - static_cast<float>(m_MakeTime) / static_cast<float>(m_MakeStartTime);
    msg.SetParam(0, m_MakeGuid);
    msg.SetParam(1, std::bit_cast<int32_t>(progress));
    return 1;
}

int32_t CPropertyBuilding::OnGetMakeQueue(CMessageBlock& msg)
{
    const int32_t room = msg.Count();
    const int32_t length = static_cast<int32_t>(m_MakeQueue.size());
    if (room < length)
        return 0;
    int32_t i = 0;
    for (GUID queued : m_MakeQueue)
        msg.SetParam(i++, queued);
    return 1;
}

void CPropertyBuilding::ProductionStep()
{
    CHandle* owner = GetHandle();
    CHandleManager* hm = owner->GetHandleManager();
    if (m_MakeTime > 0) {
        m_MakeTime -= kStepMs;
        ShowProgress();
        if (m_MakeTime > 0)
            return;
        ShowProductionCounter(kNoProgress, static_cast<int32_t>(m_MakeQueue.size()));
        ButtonDef button;
        const bool upgrade = hm && hm->GetEconomy().Toolbar().GetToolbarButton(m_MakeGuid, button) && button.Kind() == UPGRADE_MSG;
        if (upgrade) {
            hm->GetUpgrades().ApplyUpgrade(owner->GetHandleList(), m_MakeGuid, false);
            hm->GetEconomy().AddAccountingEvent(owner->GetHandleList(), kAccountUpgrade, m_MakeGuid);
        } else if (!CreateUnit(m_MakeGuid, owner->GetHandleList(), 100)) {
            // No room for the unit now: tried again in the next step.
            m_MakeTime = kStepMs;
            return;
        }
        owner->AddMakingGuidCount(m_MakeGuid, -1);
        m_MakeGuid = 0;
        if (m_MakeQueue.IsEmpty()) {
            ClearMatchBits(kProducing);
            m_MakeTime = m_MakeStartTime = 0;
            return;
        }
        m_MakeGuid = *m_MakeQueue.begin();
        m_MakeQueue.RemoveAt(m_MakeQueue.begin());
    }
    StartItem();
}

// Only the HUD of the machine where the building is selected shows it; nothing of the game
// depends on it.
void CPropertyBuilding::ShowButtonProgress(GUID guid, int32_t progress, int32_t count) const
{
    const CHandle* owner = GetHandle();
    CHandleManager* hm = owner ? owner->GetHandleManager() : nullptr;
    if (hm && owner->IsSelected())
        hm->GetEconomy().Feedback().SetButtonProgress(guid, progress, count);
}

void CPropertyBuilding::ShowProductionCounter(int32_t progress, int32_t count) const
{
    const CHandle* owner = GetHandle();
    CHandleManager* hm = owner ? owner->GetHandleManager() : nullptr;
    if (hm && owner->GetHandleList() == hm->GetLocalPlayer())
        hm->GetEconomy().Feedback().SendToolbarMessage(
            {kButtonProgressMessage, 4, owner->GetTypeGUID(), progress, count, kShortcutFlags});
}

void CPropertyBuilding::ShowProgress() const
{
    if (m_MakeGuid == 0) {
        ShowProductionCounter(kNoProgress, 0);
        return;
    }
    const int64_t whole = std::max(m_MakeStartTime, 1);
    const int64_t done = std::clamp<int64_t>(int64_t(m_MakeStartTime) - m_MakeTime, 0, whole);
    const int32_t progress = static_cast<int32_t>(done * (kNoProgress / whole));
    ShowButtonProgress(m_MakeGuid, progress, 1);
    for (GUID queued : m_MakeQueue)
        ShowButtonProgress(queued, 0, 1);
    ShowProductionCounter(progress, static_cast<int32_t>(m_MakeQueue.size()) + 1);
}

bool CPropertyBuilding::StartItem()
{
    CHandle* owner = GetHandle();
    CHandleManager* hm = owner->GetHandleManager();
    const int32_t list = owner->GetHandleList();
    const int32_t cell = (FixedToInt(owner->GetPos().m_x) << 16) | (FixedToInt(owner->GetPos().m_z) & 0xFFFF);
    if (!hm || !hm->Costs().CanAfford(list, m_MakeGuid, m_IsMsgSent, cell)) {
        m_IsMsgSent = true;
        m_MakeTime = m_MakeStartTime = 0;
        return false;
    }
    m_IsMsgSent = false;
    hm->Costs().ChargeCosts(list, m_MakeGuid, kMakePayPercent);
    if (CPlayer* player = OwnerPlayer()) {
        player->AddResource(RESOURCE_LIVINGSPACE_USED, ItemValue(m_MakeGuid, VALUE_HOUSING));
        player->AddResource(RESOURCE_LIVINGSPACE, ItemValue(m_MakeGuid, VALUE_LIVINGSPACE));
    }
    // Type data may give no build time (or a negative one): such an item still takes one step,
    // so that it comes out at the next step instead of being started and paid for again.
    m_MakeTime = m_MakeStartTime = std::max(WrapMul(ItemValue(m_MakeGuid, VALUE_BUILDTIME), 1000), kStepMs);
    return true;
}

CHandle* CPropertyBuilding::CreateUnit(GUID guid, int32_t handleList, int32_t strength)
{
    CHandle* building = GetHandle();
    CHandleManager* hm = building ? building->GetHandleManager() : nullptr;
    if (!hm)
        return nullptr;
    CreateHandleRequest request;
    request.flags = kCreateUnitFlags;
    request.guid = guid;
    request.handleList = handleList;
    request.position = building->GetSimPosition();
    request.color = building->GetColorID();
    CHandle* unit = hm->CreateHandle(request, "");
    if (!unit)
        return nullptr;
    if (strength != 100)
        for (int32_t id : {VALUE_HITPOINTS, VALUE_ATTACK_NEAR, VALUE_ATTACK_FAR})
            unit->GetValues().AddModifier(id, strength * unit->GetValues().GetCurrent(id) / 100, false, 0);
    CPoint3D exit;
    if (GetExitPoint(exit)) {
        CHandle* moved = unit;
        if (unit->HasStatus(0x2000))
            if (CHandle* linked = unit->GetLinkedHandle())
                moved = linked;
        moved->SetPosition(exit, true, false);
    } else {
        // Without an exit the unit steps out at the building's outline on its meeting-point side.
        CMessageBlock outline(PMSG_BUILDING_GETOUTLINEPOINT, {m_MeetingPoint.m_x, m_MeetingPoint.m_z});
        OnGetOutlinePoint(outline);
        CPoint3D at = building->GetPos();
        at.m_x = outline.Param(0);
        at.m_z = outline.Param(1);
        CPoint2D free;
        unit->SetPosition(at, true, false);
        if (unit->FindFreeSpotAround(IntToFixed(3), free)) {
            at.m_x = free.m_x;
            at.m_z = free.m_z;
            unit->SetPosition(at, true, false);
        }
    }
    hm->GetEconomy().AddAccountingEvent(building->GetHandleList(), kAccountProduced, guid);
    Logger().InfoObject(building->GetHID(), "CPropertyBuilding: Einheit %d hergestellt\n", guid);
    unit->AddGuidCount(1);
    if (!GameContextOf(hm) || !GameContextOf(hm)->IsCinemaScope())
        unit->PlayLocalActionSound(ACTION_SOUND_READY);
    SetNewUnitsFightMode(*unit);
    SendToMeetingPoint(unit->GetHID());
    return unit;
}

void CPropertyBuilding::SetNewUnitsFightMode(CHandle& unit) const
{
    // Gatherers go to work without looking for fights; a computer player's fighters keep what
    // their type and their player give them, the human's take the building's chosen mode.
    const bool gatherer = unit.HasProperty(PROPERTY_HARVESTING, false) ||
                          unit.HasProperty(PROPERTY_LUMBERING, false) ||
                          unit.HasProperty(PROPERTY_GOLD_MINING, false);
    const CHandleManager* hm = unit.GetHandleManager();
    const bool computer = hm && hm->GetEconomy().IsComputerList(unit.GetHandleList());
    if (!gatherer && computer)
        return;
    SendFightMode(unit, gatherer ? 0 : m_AttackMode, false);
}

int32_t CPropertyBuilding::SendToMeetingPoint(HID hid)
{
    CHandleManager* hm = GetHandle()->GetHandleManager();
    CHandle* unit = hm ? hm->GetHandle(hid, false) : nullptr;
    if (!unit)
        return 0;
    // A meeting point on an object the unit has a command for (a tree for a worker): the
    // local player's GUI gives that command as his click would, so it reaches every machine
    // as his command; the other machines leave the unit to it.
    if (CHandle* target = m_MeetingTarget != -1 ? hm->GetHandle(m_MeetingTarget, false) : nullptr) {
        MouseTarget rule;
        if (hm->GetTargets().FindTargetForPair(*unit, *target, rule)) {
            if (unit->GetHandleList() != hm->GetLocalPlayer())
                return 0;
            hm->GetEconomy().Feedback().SendToolbarMessage({kGuiTargetChosen, kGuiTargetChosenWords, rule.kind | kGuiSingleUnit,
                                               rule.buttonMsg, m_MeetingTarget, target->GetPosX(), target->GetPosZ(),
                                               static_cast<int32_t>(hid)});
            return 1;
        }
    }
    if (unit->GetPos().m_x == m_MeetingPoint.m_x && unit->GetPos().m_z == m_MeetingPoint.m_z)
        return 1;
    // Units made one after another spread round the point instead of queueing for one spot.
    CPoint2D goal(m_MeetingPoint.m_x, m_MeetingPoint.m_z);
    if (const CSectorGrid* grid = unit->GetSectorGrid())
        grid->FindLeastOccupiedPosition(goal, unit);
    CFindToMsg walk(goal.m_x, goal.m_z, -1, DIRECTION_NONE, -1, true, kWalkRunFlags);
    unit->IssueOrder(COrder(*walk.GetBlock()));
    return 1;
}
