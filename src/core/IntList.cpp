/*
 * Searches linearly from the head, so cost grows with the list's length; RemoveValue leaves later
 * duplicates in place.
 */
#include "core/IntList.h"

#include <algorithm>

bool CIntList::RemoveValue(int32_t value)
{
    auto it = std::find(m_Items.begin(), m_Items.end(), value);
    if (it == m_Items.end())
        return false;
    m_Items.erase(it);
    return true;
}

bool CIntList::Contains(int32_t value) const
{
    return std::find(m_Items.begin(), m_Items.end(), value) != m_Items.end();
}
