// CGameEngine: services of the console and the level scripts that act on the running game
// from outside its steps: the quick savegame, the named units' temporary running and their
// view sectors.
#include "game/GameEngine.h"
#include "game/GameServices.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"

namespace {

// Text numbers of the two quick-save names; the saves alternate between them.
constexpr int32_t kQuickSaveText = 15786;
constexpr int32_t kQuickSaveNames = 2;
constexpr const char* kIngameLoadPage = "ingameloadgame";

}  // namespace

bool CGameEngine::QuickSave()
{
    if (m_MenuState != MENUSTATE_NONE || m_GameType < GAMETYPE_SINGLE_LEVEL || !m_FrontEnd)
        return false;
    if (m_QuickSaveIndex >= kQuickSaveNames || m_QuickSaveIndex < 0)
        m_QuickSaveIndex = 0;
    if (!m_FrontEnd->RequestSave(m_FrontEnd->GetText(kQuickSaveText + m_QuickSaveIndex)))
        return false;
    ++m_QuickSaveIndex;
    return true;
}

void CGameEngine::QuickLoad()
{
    if (m_MenuState != MENUSTATE_NONE || m_GameType < GAMETYPE_SINGLE_LEVEL || !m_FrontEnd)
        return;
    if (m_NetComEngine && m_NetComEngine->IsNetworkGame())
        return;
    m_FrontEnd->OpenGameMenu(kIngameLoadPage);
}

void CGameEngineUnits::MoveUnitToTempRunningList(const std::string& unitName)
{
    for (HID hid : FindHandlesByName(unitName))
        Game().GetHandleManager()->AddTempRunningHandle(hid, false);
}

void CGameEngineUnits::RemoveUnitFromTempRunningList(const std::string& unitName)
{
    for (HID hid : FindHandlesByName(unitName))
        Game().GetHandleManager()->RemoveTempRunningHandle(hid);
}

void CGameEngineUnits::SetUnitsVisionCone(const std::string& unitName, int32_t angle)
{
    for (HID hid : FindHandlesByName(unitName))
        if (CHandle* handle = Game().GetHandleManager()->GetHandle(hid, false))
            handle->SetVisionConeAngle(angle);
}
