#include "script/GameChecker.h"

bool CGameChecker::Check(int32_t gameType, int32_t nation, int32_t player) const
{
    if (m_Rules.empty())
        return false;
    for (const Rule& rule : m_Rules)
        if (!rule(gameType, nation, player))
            return false;
    return true;
}
