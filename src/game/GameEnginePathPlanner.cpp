// CGameEngine: the path planner it owns.
#include "game/GameEngine.h"

#include "path/PathPlanner.h"

std::unique_ptr<PathPlanner> CGameEngine::MakePathPlanner()
{
    return std::make_unique<PathPlanner>(this);
}

int32_t CGameEngine::GetPathPlaneIndex(int32_t moveFlags) const
{
    return PathPlanner::GetPlaneForMoveFlags(moveFlags);
}
