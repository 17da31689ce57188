#include "behaviours/combat/PropertyHeadHunter.h"

#include "core/Logger.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameEngine.h"
#include "game/Player.h"
#include "objects/FogState.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/MessageIds.h"
#include "objects/SavegameChecks.h"

#include <iterator>

namespace {
constexpr GUID kHunterGuids[] = {4100, 4101, 4102};
constexpr uint32_t kRewardValue = 12;
constexpr uint32_t kKillAnimNearValue = 350002;
constexpr uint32_t kKillAnimFarValue = 350003;
constexpr int32_t kRewardRise = 50;
// The hunter sees what lies around it for every player, as long as it lives.
constexpr int32_t kHunterViewSize = 8;
constexpr int32_t kInfoWords = 4;
} // namespace

int32_t CPropertyHeadHunter::SlotOf(GUID guid)
{
    for (int32_t slot = 0; slot < int32_t(std::size(kHunterGuids)); ++slot)
        if (kHunterGuids[slot] == guid)
            return slot;
    return -1;
}

bool CPropertyHeadHunter::Init(const CValueArray* values, int32_t handleList, bool)
{
    InitFromValues(values);
    CHandleManager* hm = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    if (!hm)
        return true;
    if (const CValueArray* config = hm->GetConfigData(handleList, m_Handle->GetTypeGUID())) {
        if (config->Lookup(kRewardValue)) {
            m_CurReward = config->GetInt(kRewardValue);
            m_CustomerCost = m_CurReward;
        }
    }
    if (values) {
        if (values->Lookup(kKillAnimNearValue))
            m_KillAnimNear.Parse(values->GetString(kKillAnimNearValue));
        if (values->Lookup(kKillAnimFarValue))
            m_KillAnimFar.Parse(values->GetString(kKillAnimFarValue));
    }
    const int32_t slot = SlotOf(m_Handle->GetTypeGUID());
    if (slot >= 0)
        hm->SetHeadHunter(slot, m_Handle);
    else
        Logger().Info("no valid headhunter\n");
    hm->AddTempView(-1, int32_t(m_Handle->GetHID()), kHunterViewSize, -1, -1, false, FOG_VIEW_VISIBLE);
    return true;
}

CPropertyHeadHunter::~CPropertyHeadHunter()
{
    CHandleManager* hm = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    if (!hm)
        return;
    const int32_t slot = SlotOf(m_Handle->GetTypeGUID());
    // A second hunter of a type took the slot over: the slot stays with it.
    if (slot >= 0 && hm->GetHeadHunter(slot) == m_Handle)
        hm->ClearHeadHunter(slot);
    else if (slot < 0)
        Logger().Info("no valid headhunter\n");
    hm->RemoveTempView(-1, int32_t(m_Handle->GetHID()));
}

void CPropertyHeadHunter::Hire(const CMessageBlock& msg)
{
    // The former customer gets back what he paid; the new one pays the current price.
    if (m_CustomerHL >= 0 && m_GameEngine)
        if (CPlayer* former = m_GameEngine->GetPlayer(m_CustomerHL))
            former->AddResource(RESOURCE_ORE, m_CustomerCost);
    m_CustomerHL = msg.Param(2);
    m_CustomerCost = m_CurReward;
    m_TargetPlayerID = msg.Param(0);
    m_TargetGUID = GUID(msg.Param(1));
    m_CurReward += kRewardRise;
    m_LastTargetStatus = 0;
}

int32_t CPropertyHeadHunter::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_HEADHUNTER_HIRE:
        if (msg.Count() < 3)
            return -1;
        Hire(msg);
        return 0;
    case PMSG_HEADHUNTER_GETINFO:
        if (msg.Count() < kInfoWords)
            return -1;
        msg.SetParam(0, m_CurReward);
        msg.SetParam(1, m_TargetPlayerID);
        msg.SetParam(2, int32_t(m_TargetGUID));
        msg.SetParam(3, m_CustomerHL);
        return 0;
    default:
        return -1;
    }
}

bool CPropertyHeadHunter::SerializeMembers(CTextArchive& a)
{
    a.MemberInt("m_TargetGUID", m_TargetGUID, 0);
    a.MemberInt("m_TargetPlayerID", m_TargetPlayerID, 0);
    a.MemberInt("m_CurReward", m_CurReward, 0);
    a.MemberInt("m_CustomerHL", m_CustomerHL, 0);
    a.MemberInt("m_CustomerCost", m_CustomerCost, 0);
    a.MemberAnimList("m_KillAnimNear", m_KillAnimNear, 0);
    a.MemberAnimList("m_KillAnimFar", m_KillAnimFar, 0);
    a.MemberInt("m_LastTargetStatus", m_LastTargetStatus, 0);
    a.MemberInt("m_LastTarget", m_LastTarget, 0);
    a.MemberInt("m_TargetHID", m_TargetHID, 0);
    return true;
}

bool CPropertyHeadHunter::CheckLoaded(const CHandleManager& manager) const
{
    bool ok = CProperty::CheckLoaded(manager);
    const HID owner = m_Handle ? m_Handle->GetHID() : HID_NONE;
    ok &= CheckLoadedHID(manager, owner, "m_TargetHID", m_TargetHID, SavedKind::OnMap);
    ok &= CheckLoadedHID(manager, owner, "m_LastTarget", m_LastTarget, SavedKind::OnMap);
    return ok;
}
