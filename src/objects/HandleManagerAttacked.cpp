// Where the computer players' objects were attacked: the AI takes the nearest place to defend.
#include "objects/HandleManager.h"

void CHandleManagerServices::NoteAttackedHandle(HID hid, int32_t x, int32_t z)
{
    m_Manager.Players().NoteAttacked(hid, m_Manager.Tick().GetGameTickCounter(), x, z);
}
