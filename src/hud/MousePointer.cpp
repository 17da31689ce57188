#include "hud/MousePointer.h"

CMousePointer& MousePointer()
{
    static CMousePointer instance;
    return instance;
}

bool CMousePointer::EnsureLoaded()
{
    if (!m_bLoaded) {
        // TODO(hud): read "data/gifcon/mousepointer.ini".
        m_bLoaded = true;
        m_Id = 7;
        m_Color = 0;
    }
    return true;
}
