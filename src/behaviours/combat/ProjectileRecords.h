#pragma once
// What a flying cannonball and a flying arrow ("m_Info" of their world particles) keep of their
// flight. The arrow's is held by CArrowParticle.
// TODO: the cannonball's world particle, with the cannon shots of the shooting behaviour.
#include "behaviours/combat/AttackInfo.h"
#include "behaviours/combat/Trajectory.h"
#include "engine/maths/Vector3.h"
#include "objects/MessageBlock.h"
#include "world/AnimationStateRecord.h"
#include "world/WorldEffectKinds.h"

#include <memory>

#include <cstdint>
#include <string>

class CTextArchive;

// "flags", "AttackerValues" (the attack record), "targethid", "maxdistance", "speed", "start",
// "ziel" (start and target point), "arrowmesh", "shadowmesh", "effect1".."effect3",
// "effectsize1".."effectsize3", "cleartime", "deltayrot".
struct ShotInfo {
    int32_t flags = 0;
    CAttackInfo AttackerValues;
    int32_t targethid = 0;
    int32_t maxdistance = 0;
    float speed = 0.0f;
    Vector3 start;
    Vector3 ziel;
    std::string arrowmesh;
    std::string shadowmesh;
    std::string effect[3];
    float effectsize[3] = {};
    int32_t cleartime = 0;
    float deltayrot = 0.0f;
};

bool SerializeRecord(CTextArchive& archive, ShotInfo& shot, int flags);

// "flags", "AttackerValues", "targethid", "targetid", "maxdistance", "DamageRadius", "speed",
// "start", "ziel", "arrowmesh" (the arrow's animation state), "effect1".."effect3",
// "cleartime", "msg" (none writes an empty element), then the two trajectory functions
// "GameTrajectoryFunction" and "FrameTrajectoryFunction", each written only when set and made
// on load only when its element is there.
struct ArrowInfo {
    int32_t flags = 0;
    CAttackInfo AttackerValues;
    int32_t targethid = 0;
    int32_t targetid = 0;
    int32_t maxdistance = 0;
    int32_t DamageRadius = 0;
    float speed = 0.0f;
    Vector3 start;
    Vector3 ziel;
    // The arrow's model, with its file kept while the game has no models.
    KeptMesh arrowmesh;
    std::string effect[3];
    int32_t cleartime = 0;
    OptionalBlock msg;
    std::unique_ptr<CTrajectory> FrameTrajectoryFunction;
    std::unique_ptr<CTrajectory> GameTrajectoryFunction;
    // The shooter's projectile name the arrow's model file comes from (not saved: the model is).
    std::string arrowName;
};

bool SerializeRecord(CTextArchive& archive, ArrowInfo& arrow, int flags);
