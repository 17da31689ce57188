#include "world/WorldParticleList.h"

void CWorldParticleList::Add(std::unique_ptr<CWorldParticle> particle)
{
    if (particle)
        m_Particles.push_back(std::move(particle));
}

void CWorldParticleList::Tick()
{
    // Every effect ticks before any is deleted, so the order of ticks never depends on deaths.
    // Effects added by a tick (a unit cloud on the unit a cloud infected) tick from the next cycle.
    const size_t count = m_Particles.size();
    std::vector<bool> ended(count);
    for (size_t i = 0; i < count; ++i)
        ended[i] = !m_Particles[i]->Tick();
    size_t kept = 0;
    for (size_t i = 0; i < m_Particles.size(); ++i)
        if (i >= count || !ended[i])
            m_Particles[kept++] = std::move(m_Particles[i]);
    m_Particles.resize(kept);
}

void CWorldParticleList::UpdateFrame(int32_t frameMs)
{
    for (auto& particle : m_Particles)
        particle->UpdateFrame(frameMs);
    m_RenderCount = int(m_Particles.size());
}
