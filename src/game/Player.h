#pragma once
// A player of the running game: its resources so far.
// TODO: type, nation, colour, diplomacy, costs, upgrades and the rest of the player record are
// not built yet.
#include "core/Fixed.h"

#include <cstdint>

enum EPlayerResource : int32_t {
    RESOURCE_GOLD = 0,
    RESOURCE_WOOD = 1,
    RESOURCE_STONE = 2,
    RESOURCE_ORE = 3,
    RESOURCE_FIFTH = 4,
    RESOURCE_LIVINGSPACE_USED = 5,
    RESOURCE_LIVINGSPACE = 6,
};
inline constexpr int32_t PLAYER_RESOURCE_COUNT = 7;

class CPlayer {
public:
    explicit CPlayer(int32_t id) : m_PlayerID(id) {}
    int32_t GetPlayerID() const { return m_PlayerID; }
    // Whole units; indices outside 0..6 are ignored.
    void AddResource(int32_t index, int32_t amount);
    int32_t GetResource(int32_t index) const;

private:
    int32_t m_PlayerID;
    Fixed m_Resources[PLAYER_RESOURCE_COUNT] = {};
};
