#pragma once
// CPlayerFactors: each player's attack, hit and resource factors in percent, set from its
// handicap at level start and by trigger actions. Part of the handle manager, which forwards
// its methods of the same names and saves the three arrays at their place in its savegame.
//
// Threads: game thread only.
#include "objects/HID.h"

#include <cstdint>

class CTextArchive;

class CPlayerFactors {
public:
    static constexpr int32_t kNeutral = 100;

    CPlayerFactors();

    // Lists 0..8 (the neutral list too); other lists answer the neutral factor.
    int32_t GetAttackFactor(int32_t list) const;
    void SetAttackFactor(int32_t list, int32_t percent);
    // The stored factor, before a cinema scene's full strength.
    int32_t GetHitFactor(int32_t list) const;
    void SetHitFactor(int32_t list, int32_t percent);
    // Player lists 0..7 only.
    int32_t GetResourceFactor(int32_t list) const;
    void SetResourceFactor(int32_t list, int32_t percent);

    // "m_AttackFactor", "m_HitFactor", "m_ResourcenFactor" in this order.
    void Serialize(CTextArchive& archive);

private:
    int32_t m_AttackFactor[HANDLE_LIST_PLAYER_COUNT + 1];
    int32_t m_HitFactor[HANDLE_LIST_PLAYER_COUNT + 1];
    int32_t m_ResourcenFactor[HANDLE_LIST_PLAYER_COUNT];
};
