#include "render/effects/WorldEffectList.h"

#include <algorithm>

namespace {
// A long pause is not made up step by step.
constexpr int32_t kMaxStepsPerFrame = 10;
} // namespace

void CWorldEffectList::Tick()
{
    // Objects added during a step are stepped from the next one on.
    const size_t count = m_Effects.size();
    for (size_t i = 0; i < count; ++i) {
        const int32_t flags = m_Effects[i].Effect->TickFlags();
        m_Effects[i].Draw = !(flags & WORLDEFFECT_REMOVE) && (flags & WORLDEFFECT_DRAW);
        if (flags & WORLDEFFECT_REMOVE)
            m_Effects[i].Effect.reset();
    }
    m_Effects.erase(std::remove_if(m_Effects.begin(), m_Effects.end(), [](const Entry& e) { return !e.Effect; }),
                    m_Effects.end());
}

void CWorldEffectList::Advance(int32_t frameMs)
{
    m_Clock += std::max(frameMs, 0);
    int32_t steps = 0;
    for (; m_Clock >= WORLD_EFFECT_STEP_MS; m_Clock -= WORLD_EFFECT_STEP_MS)
        if (steps++ < kMaxStepsPerFrame)
            Tick();
    for (Entry& e : m_Effects)
        e.Effect->UpdateFrame(frameMs);
}

void CWorldEffectList::Render(int32_t pass)
{
    for (Entry& e : m_Effects)
        if (e.Draw && (e.Effect->GetRenderPasses() & pass))
            e.Effect->Render();
}
