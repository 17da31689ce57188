/*
 * Passes each member of a ShotInfo to a text archive under a fixed name, handing the caller's
 * flags to every call and returning true whatever the archive calls answer.
 */
#include "render/effects/ProjectileRecords.h"

#include "core/TextArchive.h"

#include <cstdio>

bool SerializeRecord(CTextArchive& a, ShotInfo& shot, int flags)
{
    char name[16];
    a.MemberInt("flags", shot.flags, flags);
    a.MemberObject("AttackerValues", shot.AttackerValues, flags);
    a.MemberInt("targethid", shot.targethid, flags);
    a.MemberInt("maxdistance", shot.maxdistance, flags);
    a.MemberFloat("speed", shot.speed, flags);
    a.MemberVector3("start", shot.start, flags);
    a.MemberVector3("ziel", shot.ziel, flags);
    a.SerializeString("arrowmesh", shot.arrowmesh, flags);
    a.SerializeString("shadowmesh", shot.shadowmesh, flags);
    for (int i = 0; i < 3; ++i) {
        // Archive names count from 1 while the array counts from 0, so effect[0] goes under
        // "effect1" and effect[2] under "effect3".
        std::snprintf(name, sizeof name, "effect%d", i + 1);
        a.SerializeString(name, shot.effect[i], flags);
    }
    for (int i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, "effectsize%d", i + 1);
        a.MemberFloat(name, shot.effectsize[i], flags);
    }
    a.MemberInt("cleartime", shot.cleartime, flags);
    a.MemberFloat("deltayrot", shot.deltayrot, flags);
    return true;
}
