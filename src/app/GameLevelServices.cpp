/*
 * Passes a starting level's requests on to the accounting, the settings, the console and the sound
 * manager.
 */
#include "app/GameLevelServices.h"

#include "input/Console.h"

#include "app/Settings.h"
#include "game/Accounting.h"
#include "sound/SoundManager.h"

void CGameLevelServices::SetAccountPlayer(int32_t id, const std::u16string& name, int32_t color, int32_t nation,
                                          int32_t team)
{
    m_Accounting.OpenAccount(id, name, color, nation, team);
}

bool CGameLevelServices::IsMinimapEnabled()
{
    // Before the settings exist, or after they are gone, the minimap counts as off.
    return g_pSettings && g_pSettings->IsMap != 0;
}

bool CGameLevelServices::ExecuteScript(const std::string& file)
{
    // False as well when no console has been set; the script is then not run.
    return m_Console && m_Console->ExecuteScript(file, true);
}

void CGameLevelServices::StartAmbient(const std::string& name, const int32_t (&rect)[4])
{
    // Map cells are sound units: a cell is 128 world units wide.
    SoundManager().StartAmbient(name, AmbientRect{rect[0], rect[1], rect[2], rect[3]});
}
