#include "behaviours/combat/CombatParticleMakers.h"

#include "behaviours/combat/ArrowParticle.h"
#include "behaviours/combat/CannonballParticle.h"
#include "behaviours/combat/DynamiteParticle.h"
#include "behaviours/combat/MedicineManParticles.h"
#include "behaviours/combat/PestCloudParticle.h"
#include "world/WorldParticleRecord.h"

#include <memory>

namespace {
template <class T> std::unique_ptr<CWorldParticle> Make(CHandleManager* owner) { return std::make_unique<T>(owner); }
} // namespace

void EnterCombatParticleMakers()
{
    // Once per process, as the world's own kinds stand in its table from the start: a maker
    // entered later (a test's) is not overwritten by the next manager.
    [[maybe_unused]] static const bool entered = [] {
        // The kind numbers are those the savegames carry.
        return SetWorldParticleMaker(1, &Make<CArrowParticle>) &&
               SetWorldParticleMaker(3, &Make<CCannonballParticle>) &&
               SetWorldParticleMaker(4, &Make<CDynamiteParticle>) &&
               SetWorldParticleMaker(6, &Make<CMedicineManExplosionParticle>) &&
               SetWorldParticleMaker(10, &Make<CMedicineManStormParticle>) &&
               SetWorldParticleMaker(14, &Make<CPestCloudParticle>);
    }();
}
