#include "gui/GuiClock.h"

#include "core/Clock.h"

namespace {
std::function<uint32_t()>& Source()
{
    static std::function<uint32_t()> source;
    return source;
}
}  // namespace

uint32_t GuiTickCount()
{
    return Source() ? Source()() : CClock::GetTickCount();
}

void SetGuiTickSource(std::function<uint32_t()> source)
{
    Source() = std::move(source);
}
