/*
 * Saves and loads world effects through the text archive, rebuilding each object from its saved
 * kind number. One table maps kinds to maker functions; CreateWorldParticle looks the kind up, and
 * loading a reference goes through it with the archive's handle manager as owner. The list and the
 * linked effects pass their elements to the archive in temporary containers. A kind whose slot is
 * null cannot be loaded, so makers entered from outside must be set before a load.
 */
#include "world/WorldParticleRecord.h"

#include "core/Logger.h"
#include "world/FadingMeshParticle.h"
#include "world/WorldEffectKinds.h"
#include "core/TextArchive.h"

#include <algorithm>
#include <list>

namespace {
// Make hands the owner to the constructor, MakeBlank drops it for classes built without arguments;
// both have the one signature the table needs.
template <class T> std::unique_ptr<CWorldParticle> Make(CHandleManager* owner) { return std::make_unique<T>(owner); }
template <class T> std::unique_ptr<CWorldParticle> MakeBlank(CHandleManager*) { return std::make_unique<T>(); }

// By kind number; index 0 is no kind. The combat behaviours (behaviours/combat/
// CombatParticleMakers.cpp) and the shown world enter the makers of their own kinds.
WorldParticleMaker kParticleMakers[WORLD_PARTICLE_TYPE_MAX + 1] = {
    nullptr,
    nullptr,
    &MakeBlank<CSurfRingParticle>,
    nullptr,
    nullptr,
    &Make<CEagleParticle>,
    nullptr,
    &Make<CFishSwarmParticle>,
    &Make<CFadingMeshParticle>,
    &Make<CEffectParticleState>,
    nullptr,
    &Make<CSurfWavesParticle>,
    &MakeBlank<CFootprintState>,
    &Make<CSapperMarkerParticle>,
    nullptr,
    &Make<CTreadMarkState>,
};
} // namespace

// Replaces the maker already in the slot; a null maker empties it, and CreateWorldParticle then
// refuses that kind.
bool SetWorldParticleMaker(int32_t type, WorldParticleMaker maker)
{
    if (type < 1 || type > WORLD_PARTICLE_TYPE_MAX)
        return false;
    kParticleMakers[type] = maker;
    return true;
}

bool CreateWorldParticle(std::unique_ptr<CWorldParticle>& particle, int32_t type, CHandleManager* owner)
{
    // Cleared first, so a refused kind leaves null and not the previous effect.
    particle.reset();
    if (type < 1 || type > WORLD_PARTICLE_TYPE_MAX || !kParticleMakers[type])
        return false;
    particle = kParticleMakers[type](owner);
    return particle != nullptr;
}

bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CWorldParticle>& particle, int flags)
{
    if (!archive.IsLoading()) {
        if (!particle)
            return true;
        int32_t type = particle->GetType();
        if (archive.MemberInt("ParticleID", type, flags))
            particle->Serialize(archive);
        return true;
    }
    particle.reset();
    int32_t type = 0;
    if (!archive.HasMember("ParticleID"))
        return archive.MissingMember(flags);
    archive.MemberInt("ParticleID", type, flags);
    if (!CreateWorldParticle(particle, type, archive.GetContext<CHandleManager>())) {
        Logger().Warning("Effektobjekt der Art %d kann nicht angelegt werden.\n", type);
        archive.SetLoadFailed();
        return false;
    }
    particle->Serialize(archive);
    return true;
}

bool SerializeRecord(CTextArchive& archive, CWorldParticleList& list, int flags)
{
    auto& particles = list.GetParticles();
    // A save moves the pointers into this list for the archive and the loop below moves them back
    // in the same order. Leaving the function in between would leave the live list full of nulls.
    std::list<std::unique_ptr<CWorldParticle>> items;
    if (!archive.IsLoading())
        for (auto& particle : particles)
            items.push_back(std::move(particle));
    archive.MemberList("m_ParticleList", items, flags);
    particles.clear();
    for (auto& particle : items)
        if (particle)
            particles.push_back(std::move(particle));
    return true;
}

bool SerializeRecord(CTextArchive& archive, std::unique_ptr<LinkedEffect>& effect, int flags)
{
    if (!archive.IsLoading() && !effect)
        return true;
    // A load starts from a new object, so its members begin at their defaults: no Particle and a
    // timeout of -1.
    if (archive.IsLoading())
        effect = std::make_unique<LinkedEffect>();
    archive.Member("Particle", effect->Particle, flags);
    archive.MemberInt("ParticleTimeout", effect->ParticleTimeout, flags);
    return true;
}

bool SerializeLinkedEffects(CTextArchive& archive, std::map<int32_t, int32_t>& timeouts)
{
    std::map<int32_t, std::unique_ptr<LinkedEffect>> effects;
    if (!archive.IsLoading())
        for (const auto& [id, remaining] : timeouts) {
            auto effect = std::make_unique<LinkedEffect>();
            effect->ParticleTimeout = remaining;
            effects[id] = std::move(effect);
        }
    const bool ok = archive.MemberMap("m_LinkedEffects", effects, 0);
    // A load merges: saved ids overwrite their entry, other ids stay, and without the member the
    // map is untouched. The loaded effect objects die with the local map.
    if (archive.IsLoading() && archive.HasMember("m_LinkedEffects")) {
        for (const auto& [id, effect] : effects)
            if (effect)
                timeouts[id] = effect->ParticleTimeout;
    }
    return ok;
}
