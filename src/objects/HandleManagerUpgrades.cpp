// The economy part's upgrade calls, kept by the player upgrades part.
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerUpgrades.h"

void CHandleManagerEconomy::QueueApplyUpgrade(int32_t list, GUID upgrade) { m_Manager.GetUpgrades().QueueUpgrade(list, upgrade, true); }
void CHandleManagerEconomy::QueueRemoveUpgrade(int32_t list, GUID upgrade) { m_Manager.GetUpgrades().QueueUpgrade(list, upgrade, false); }

