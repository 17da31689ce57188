/*
 * Searches from the head by HID alone, ignoring TimeStamp; later entries of the same object stay.
 */
#include "core/TimedHidList.h"

#include <algorithm>

bool CTimedHidList::RemoveHid(int32_t hid)
{
    auto it = std::find_if(m_Items.begin(), m_Items.end(),
                           [hid](const TimedHid& item) { return item.HID == hid; });
    if (it == m_Items.end())
        return false;
    m_Items.erase(it);
    return true;
}
