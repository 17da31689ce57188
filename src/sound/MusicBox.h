#pragma once
// CMusicBox: the music of a running game. The attack points of the last tick cycle decide when
// the battle music starts; the game engine owns it and saves it as "m_MusicBox".
//
// TODO: the music table "data/gifcon/musicconfig.ini", nation music, the attack music and its
// fading, playing files through the sound manager are not built yet; until then the box keeps
// the attack points and its play time.
#include "game/GameServices.h"

#include <cstdint>

class CTextArchive;

class CMusicBox : public IGameMusic {
public:
    bool Serialize(CTextArchive& archive) override;
    void SetAttackPoints(int32_t points) override { m_AttackPoints = points; }
    void Tick(int32_t realMs) override { m_PlayTime += realMs; }
    int32_t GetAttackPoints() const { return m_AttackPoints; }
    int32_t GetPlayTime() const { return m_PlayTime; }

private:
    int32_t m_AttackPoints = 0;
    int32_t m_PlayTime = 0;
};
