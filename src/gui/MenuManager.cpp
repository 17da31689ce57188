#include "gui/MenuManager.h"

#include <algorithm>

#include "core/Logger.h"

bool CMenuManager::OpenDialog(const std::string& name, bool wait)
{
    (void)wait;
    // TODO(gui): load the dialog and slide it in; until then only the open list is kept.
    if (std::find(m_Open.begin(), m_Open.end(), name) == m_Open.end())
        m_Open.push_back(name);
    Logger().Info("Dialog %s ge\xF6" "ffnet\n", name.c_str());
    return true;
}

void CMenuManager::CloseDialog(const std::string& name, bool wait)
{
    (void)wait;
    m_Open.erase(std::remove(m_Open.begin(), m_Open.end(), name), m_Open.end());
}
