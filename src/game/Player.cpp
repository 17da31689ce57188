#include "game/Player.h"

void CPlayer::AddResource(int32_t index, int32_t amount)
{
    if (index >= 0 && index < PLAYER_RESOURCE_COUNT)
        m_Resources[index] = WrapAdd(m_Resources[index], IntToFixed(amount));
}

int32_t CPlayer::GetResource(int32_t index) const
{
    return index >= 0 && index < PLAYER_RESOURCE_COUNT ? FixedToInt(m_Resources[index]) : 0;
}
