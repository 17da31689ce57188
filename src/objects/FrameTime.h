#pragma once
// The frame-time rule. Code that runs once per drawn frame (the objects' and behaviours' frame
// steps, animations, the world effects' frame update) runs as often as each machine draws, so
// it may read the simulation and move what is drawn, but it must change no simulation state:
// it may only send messages that answer or animate, never queue a message or an order, whose
// effect would then depend on the frame rate. CHandle's queueing entries (PostMessage,
// QueueOrder, IssueOrder, AddToMsgQueue) enforce it while a frame-time scope is open: they refuse
// (a programmer's error, asserted) and the simulation stays as it was.
//
// Threads: game thread; each thread counts its own scopes.
#include <cstdint>

#include "objects/HID.h"

class CFrameTimeScope {
public:
    CFrameTimeScope() { ++s_Depth; }
    ~CFrameTimeScope() { --s_Depth; }
    CFrameTimeScope(const CFrameTimeScope&) = delete;
    CFrameTimeScope& operator=(const CFrameTimeScope&) = delete;

    static bool IsOpen() { return s_Depth > 0; }

private:
    static inline thread_local int32_t s_Depth = 0;
};

// True (with a log line and a failed assert) when frame-time code tries to queue message id on
// the object.
bool RefusedAtFrameTime(HID hid, int32_t id);
