// The game's random numbers: a fixed table of 1000 numbers walked by the saved m_RandomIndex.
// Every machine of a lockstep game draws the same numbers because only simulation code, which
// runs in the same order everywhere, draws them.
#include "game/GameEngine.h"

namespace {
std::array<uint16_t, GAME_RANDOM_TABLE_SIZE> BuildRandomTable()
{
    // x(n+1) = x(n) * 214013 + 2531011 mod 2^32 from x(0) = 1; entry k is bits 16..30 of x(k+1).
    std::array<uint16_t, GAME_RANDOM_TABLE_SIZE> table{};
    uint32_t x = 1;
    for (uint16_t& entry : table) {
        x = x * 214013u + 2531011u;
        entry = static_cast<uint16_t>((x >> 16) & 0x7FFFu);
    }
    return table;
}
} // namespace

const std::array<uint16_t, GAME_RANDOM_TABLE_SIZE>& CGameEngineQueries::GetRandomTable()
{
    static const std::array<uint16_t, GAME_RANDOM_TABLE_SIZE> table = BuildRandomTable();
    return table;
}

int32_t CGameEngineQueries::NextRandom()
{
    ++m_RandomIndex;
    // A loaded index outside the table starts it over instead of reading past it.
    if (m_RandomIndex >= GAME_RANDOM_TABLE_SIZE || m_RandomIndex < 0)
        m_RandomIndex = 0;
    return GetRandomTable()[static_cast<size_t>(m_RandomIndex)];
}
