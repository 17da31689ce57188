// The manager's upgrade calls, kept by the player upgrades part.
#include "objects/HandleManager.h"
#include "objects/PlayerUpgrades.h"

void CHandleManager::ApplyUpgrade(int32_t list, GUID upgrade, bool timed) { m_Upgrades->ApplyUpgrade(list, upgrade, timed); }
void CHandleManager::RemoveUpgrade(int32_t list, GUID upgrade) { m_Upgrades->RemoveUpgrade(list, upgrade); }
bool CHandleManager::ReadUpgradesIni(const std::string& path) { return m_Upgrades->ReadUpgradesIni(path); }
uint32_t CHandleManager::GetUpgradeBits(HID hid) const { return m_Upgrades->GetUpgradeBits(hid); }
bool CHandleManager::StartCounterUpgrade(GUID upgrade, HID building) { return m_Upgrades->StartCounterUpgrade(upgrade, building); }
void CHandleManager::FinishCounterUpgrade(GUID upgrade) { m_Upgrades->FinishCounterUpgrade(upgrade); }
int32_t CHandleManager::CountRunningCounterUpgrades(int32_t list) const { return m_Upgrades->CountRunningCounterUpgrades(list); }
bool CHandleManager::ReadTempUpgradesIni(const std::string& path) { return m_Upgrades->ReadTempUpgradesIni(path); }
bool CHandleManager::GetTempUpgrade(GUID upgrade, TempUpgradeDef& out) const { return m_Upgrades->GetTempUpgrade(upgrade, out); }

int32_t CHandleManager::GetUpgradeSum(int32_t list, GUID guid, int32_t valueId) const
{
    return m_Upgrades->GetUpgradeSum(list, guid, valueId);
}

void CHandleManager::QueueApplyUpgrade(int32_t list, GUID upgrade) { m_Upgrades->QueueUpgrade(list, upgrade, true); }
void CHandleManager::QueueRemoveUpgrade(int32_t list, GUID upgrade) { m_Upgrades->QueueUpgrade(list, upgrade, false); }

