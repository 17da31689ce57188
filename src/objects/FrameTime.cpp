/*
 * Lets the queueing entries ask, before they queue, whether this thread has a frame-time scope
 * open, and reports the refused message.
 */
#include "objects/FrameTime.h"

#include "core/Assert.h"
#include "core/Logger.h"

bool RefusedAtFrameTime(HID hid, int32_t id)
{
    if (!CFrameTimeScope::IsOpen())
        return false;
    Logger().WarningObject(hid, "Nachricht 0x%X im Bild-Takt abgewiesen.\n", static_cast<unsigned>(id));
    KORVANTH_ASSERT(!"frame-time code queued a message");
    return true;
}
