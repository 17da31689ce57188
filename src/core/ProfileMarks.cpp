/*
 * Passes marks to one registered callback together with its context; removing the callback clears
 * the context too.
 */
#include "core/ProfileMarks.h"

namespace {
ProfileMarkSink g_Sink = nullptr;
void* g_Context = nullptr;
} // namespace

void SetProfileMarkSink(ProfileMarkSink sink, void* context)
{
    g_Sink = sink;
    g_Context = sink ? context : nullptr;
}

bool HasProfileMarkSink(void* context) { return g_Sink && g_Context == context; }

void GameProfileMark(int slot)
{
    if (g_Sink)
        g_Sink(g_Context, slot);
}
