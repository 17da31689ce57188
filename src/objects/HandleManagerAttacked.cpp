// Where the computer players' objects were attacked: the AI takes the nearest place to defend.
#include "objects/HandleManager.h"

void CHandleManager::NoteAttackedHandle(HID hid, int32_t x, int32_t z)
{
    m_Players.NoteAttacked(hid, m_Tick.GetGameTickCounter(), x, z);
}
