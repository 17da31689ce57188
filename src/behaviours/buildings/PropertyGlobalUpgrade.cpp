/*
 * Ties one upgrade to an object: Init queues it for the player the object is set up for, and a
 * change of owner queues its removal from the old player. The GUID is saved with the object, so
 * the removal still knows it after loading.
 */
#include "behaviours/buildings/PropertyGlobalUpgrade.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"

#include <cstdio>

namespace {
constexpr int32_t kGrantedUpgradeValue = 310001;
} // namespace

bool CPropertyGlobalUpgrade::Init(const CValueArray* values, int32_t handleList, bool)
{
    InitFromValues(values);
    m_UpgradeGUID = values ? values->GetInt(kGrantedUpgradeValue) : 0;
    CHandleManager* hm = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    // A GUID of 0 means the type grants nothing, and lists outside the player range are left out.
    if (hm && m_UpgradeGUID != 0 && handleList >= 0 && handleList < HANDLE_LIST_PLAYER_COUNT)
        hm->GetEconomy().QueueApplyUpgrade(handleList, m_UpgradeGUID);
    return true;
}

void CPropertyGlobalUpgrade::OnOwnerChange(HID oldHID, HID)
{
    // Only the old player loses it: the new owner gains nothing by a capture.
    CHandleManager* hm = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    // The old player's list is taken from the old HID, not from the handle.
    const int32_t oldList = HIDList(oldHID);
    if (hm && m_UpgradeGUID != 0 && oldList >= 0 && oldList < HANDLE_LIST_PLAYER_COUNT)
        hm->GetEconomy().QueueRemoveUpgrade(oldList, m_UpgradeGUID);
}

std::string CPropertyGlobalUpgrade::toString()
{
    char text[64];
    std::snprintf(text, sizeof text, "CPropertyGlobalUpgrade: UpgradeGUID = %d", m_UpgradeGUID);
    return text;
}

bool CPropertyGlobalUpgrade::SerializeMembers(CTextArchive& archive)
{
    archive.MemberInt("m_UpgradeGUID", m_UpgradeGUID, -1);
    return true;
}
