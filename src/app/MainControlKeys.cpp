// The controls page's services: the bindable key functions of the settings' key map, the one
// being edited, and its rebinding.
#include "app/MainControlMenus.h"

#include "app/Settings.h"
#include "gui/TextManager.h"
#include "gui/KeyChord.h"

namespace {
std::u16string TableText(int32_t id)
{
    const char16_t* text = nullptr;
    return TextManager().FindText(id, &text) && text ? std::u16string(text) : std::u16string();
}
} // namespace

void CMainControlMenus::GetKeyFunctionNames(std::vector<std::u16string>& names)
{
    names.clear();
    if (!g_pSettings)
        return;
    m_KeyFunctions.Build(g_pSettings->m_KeyMap, TableText);
    names = m_KeyFunctions.GetTexts();
}

void CMainControlMenus::SelectKeyFunction(int index)
{
    if (g_pSettings)
        m_KeyFunctions.Select(index, g_pSettings->m_KeyMap);
}

bool CMainControlMenus::AssignKey(const CKeyChord& chord)
{
    return g_pSettings && m_KeyFunctions.Assign(chord, g_pSettings->m_KeyMap);
}
