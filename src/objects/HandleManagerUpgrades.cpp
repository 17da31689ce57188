// The manager's upgrade calls, kept by the player upgrades part.
#include "objects/HandleManager.h"
#include "objects/PlayerUpgrades.h"

void CHandleManager::QueueApplyUpgrade(int32_t list, GUID upgrade) { m_Upgrades->QueueUpgrade(list, upgrade, true); }
void CHandleManager::QueueRemoveUpgrade(int32_t list, GUID upgrade) { m_Upgrades->QueueUpgrade(list, upgrade, false); }

