/*
 * Loads and saves the flight records of a shot and an arrow, with the same calls serving both
 * directions. Each value goes under a fixed name, which is its key in the archive, so renaming one
 * loses it in existing saves. The owned trajectories are the exception to the shared path, because
 * they may be absent and must then be created or left out.
 */
#include "behaviours/combat/ProjectileRecords.h"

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
        // Names count from 1 and the array from 0, so effect[0] is stored as "effect1".
        std::snprintf(name, sizeof name, "effect%d", i + 1);
        a.SerializeString(name, shot.effect[i], flags);
    }
    for (int i = 0; i < 3; ++i) {
        // The longest name built here, "effectsize3", takes 12 bytes with its terminator and fits
        // the 16 of the buffer.
        std::snprintf(name, sizeof name, "effectsize%d", i + 1);
        a.MemberFloat(name, shot.effectsize[i], flags);
    }
    a.MemberInt("cleartime", shot.cleartime, flags);
    a.MemberFloat("deltayrot", shot.deltayrot, flags);
    return true;
}

namespace {
// An owned trajectory: written when set; on load made only when its element is there.
void SerializeOwnedTrajectory(CTextArchive& a, const char* name, std::unique_ptr<CTrajectory>& trajectory)
{
    if (!a.IsLoading()) {
        if (trajectory)
            a.MemberObject(name, *trajectory, 0);
        return;
    }
    // Dropped before the check, so loading over a used record cannot keep a trajectory that the
    // save lacks.
    trajectory.reset();
    if (!a.HasMember(name))
        return;
    trajectory = std::make_unique<CTrajectory>();
    a.MemberObject(name, *trajectory, 0);
}
} // namespace

bool SerializeRecord(CTextArchive& a, ArrowInfo& arrow, int flags)
{
    char name[16];
    a.MemberInt("flags", arrow.flags, flags);
    a.MemberObject("AttackerValues", arrow.AttackerValues, flags);
    a.MemberInt("targethid", arrow.targethid, flags);
    a.MemberInt("targetid", arrow.targetid, flags);
    a.MemberInt("maxdistance", arrow.maxdistance, flags);
    a.MemberInt("DamageRadius", arrow.DamageRadius, flags);
    a.MemberFloat("speed", arrow.speed, flags);
    a.MemberVector3("start", arrow.start, flags);
    a.MemberVector3("ziel", arrow.ziel, flags);
    a.Member("arrowmesh", arrow.arrowmesh, flags);
    for (int i = 0; i < 3; ++i) {
        std::snprintf(name, sizeof name, "effect%d", i + 1);
        a.SerializeString(name, arrow.effect[i], flags);
    }
    a.MemberInt("cleartime", arrow.cleartime, flags);
    SerializeMessage(a, "msg", arrow.msg, flags);
    // The archive has the game function before the frame function, the reverse of their order in
    // the struct.
    SerializeOwnedTrajectory(a, "GameTrajectoryFunction", arrow.GameTrajectoryFunction);
    SerializeOwnedTrajectory(a, "FrameTrajectoryFunction", arrow.FrameTrajectoryFunction);
    return true;
}
