/*
 * Returns a tick count from a replaceable source kept in a function-local static, falling back to
 * CClock while that source is empty.
 */
#include "gui/GuiClock.h"

#include "core/Clock.h"

namespace {
std::function<uint32_t()>& GuiTickSourceSlot()
{
    static std::function<uint32_t()> source;
    return source;
}
}  // namespace

uint32_t GuiTickCount()
{
    return GuiTickSourceSlot() ? GuiTickSourceSlot()() : CClock::GetTickCount();
}

void SetGuiTickSource(std::function<uint32_t()> source)
{
    GuiTickSourceSlot() = std::move(source);
}
