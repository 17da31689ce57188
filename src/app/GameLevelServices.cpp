#include "app/GameLevelServices.h"

#include "app/Settings.h"
#include "game/Accounting.h"

void CGameLevelServices::SetAccountPlayer(int32_t id, const std::u16string& name, int32_t color, int32_t nation,
                                          int32_t team)
{
    m_Accounting.OpenAccount(id, name, color, nation, team);
}

bool CGameLevelServices::IsMinimapEnabled()
{
    return g_pSettings && g_pSettings->IsMap != 0;
}
