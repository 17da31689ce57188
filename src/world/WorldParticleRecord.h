#pragma once
// The saved form of world effect objects: a reference writes "ParticleID" (the kind number)
// and then the object's own members; a load makes the object of that kind again. The handle
// manager's "m_ParticleManager" holds the list of them as "m_ParticleList".
#include "world/WorldParticleList.h"

#include <cstdint>
#include <map>
#include <memory>

class CHandleManager;
class CTextArchive;

inline constexpr int32_t WORLD_PARTICLE_TYPE_MAX = 15;

// A new effect object of a kind 1..WORLD_PARTICLE_TYPE_MAX for the owner; false (and null) for
// a kind without a class.
bool CreateWorldParticle(std::unique_ptr<CWorldParticle>& particle, int32_t type, CHandleManager* owner);
// The drawing side enters the makers of its kinds (the simulation cannot name them); false for
// a kind outside 1..WORLD_PARTICLE_TYPE_MAX.
using WorldParticleMaker = std::unique_ptr<CWorldParticle> (*)(CHandleManager* owner);
bool SetWorldParticleMaker(int32_t type, WorldParticleMaker maker);

// A null reference writes nothing. A load of a kind without a class fails with a log line.
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<CWorldParticle>& particle, int flags);
// "m_ParticleList" in list order; effects that could not be made are left out.
bool SerializeRecord(CTextArchive& archive, CWorldParticleList& list, int flags);

// An effect linked to a game object: "Particle" (a reference as above), "ParticleTimeout" (ms,
// -1 unlimited).
struct LinkedEffect {
    std::unique_ptr<CWorldParticle> Particle;
    int32_t ParticleTimeout = -1;
};
bool SerializeRecord(CTextArchive& archive, std::unique_ptr<LinkedEffect>& effect, int flags);

// An object's "m_LinkedEffects" as effect id -> remaining ms.
// The objects keep only the times (their effects live in the shown world), so the effect
// element is written empty and a loaded effect object is dropped: the effects of a loaded
// game's objects are not shown again.
bool SerializeLinkedEffects(CTextArchive& archive, std::map<int32_t, int32_t>& timeouts);
