#pragma once
// What a flying cannonball ("m_Info" of its world particle) keeps of its flight.
// TODO: the flying arrow's record (ArrowInfo) with its animation state and trajectory
// functions comes with the world particles.
#include "behaviours/combat/AttackInfo.h"
#include "engine/maths/Vector3.h"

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
