/*
 * Keeps an area's list of objects in step with its rectangle and rule, testing the object again on
 * every UpdateHandle call.
 */
#include "script/Area.h"

#include "objects/Handle.h"

#include <algorithm>

void CArea::UpdateHandle(CHandle* handle)
{
    const bool inside = m_Rect.ContainsInclusive(handle->m_RasterPos.x, handle->m_RasterPos.y) &&
                        handle->Match(m_Rule, m_Player, nullptr);
    const auto it = std::find(m_Handles.begin(), m_Handles.end(), handle);
    // An object already listed is not added twice.
    if (inside && it == m_Handles.end())
        m_Handles.push_back(handle);
    else if (!inside && it != m_Handles.end())
        m_Handles.erase(it);
}

void CArea::RemoveHandle(const CHandle* handle)
{
    m_Handles.erase(std::remove(m_Handles.begin(), m_Handles.end(), handle), m_Handles.end());
}
