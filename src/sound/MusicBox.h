#pragma once
// CMusicBox: the music of a running game. A pool of tracks per nation plays one after another;
// an attack track takes over while the player's attack points stay high and hands back when
// things calm down, with 2000 ms fades at every change. The game engine owns it, ticks it once
// per frame and saves it as "m_MusicBox". All sound goes through the sound manager's streams
// in volume group 0.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "game/GameServices.h"

class CSoundManager;
class CTextArchive;
class CDataLines;

struct MusicPool {
    std::vector<std::string> tracks;
    std::string attackFile;
};

class CMusicBox : public IGameMusic {
public:
    // Reads the music table (data/gifcon/musicconfig.ini unless named).
    CMusicBox();
    explicit CMusicBox(CSoundManager& manager, const std::string& config = "data/gifcon/musicconfig.ini");
    ~CMusicBox() override;
    CMusicBox(const CMusicBox&) = delete;
    CMusicBox& operator=(const CMusicBox&) = delete;

    bool Serialize(CTextArchive& archive) override;
    void SetAttackPoints(int32_t points) override { m_AttackPoints = points; }
    void Tick(int32_t elapsedMs) override;

    void SetPool(int32_t index) override;
    void SelectNation(int32_t nation) override;
    void RestartMusic() override;
    void PlayMusicFile(const std::string& file) override;
    void Stop();
    void SetAttackMusicFile(const std::string& file) override;
    void SetAttackStartPoints(int32_t points) override;
    void ResumeMusic();
    void StopMusic();

    int32_t GetAttackPoints() const { return m_AttackPoints; }
    int32_t GetStatus() const { return m_Status; }
    int32_t GetCurPoolIndex() const { return m_CurPoolIndex; }
    int32_t GetCurMusicHandle() const { return m_CurMusicHandle; }
    const std::string& GetCurMusicFilename() const { return m_CurMusicFilename; }
    const std::string& GetCurAttackMusicFilename() const { return m_CurAttackMusicFilename; }
    int32_t GetCurMusicPosition() const { return m_CurMusicPosition; }
    size_t GetPoolCount() const { return m_Pools.size(); }

    // The table's lines; false when the file does not open.
    bool LoadConfig(const std::string& file);
    void ParseConfig(CDataLines& lines);

private:
    enum EStatus : int32_t { STATUS_OFF = 0, STATUS_NORMAL = 1, STATUS_ATTACK = 2 };
    void PlayNormalMusic();
    void PlayAttackMusic();
    // Less than a second of the playing track left, or nothing playing.
    bool NearEnd();
    void TickNormal(int32_t elapsedMs);
    void TickAttack(int32_t elapsedMs);

    CSoundManager& m_Manager;
    std::map<int32_t, MusicPool> m_Pools;
    const MusicPool* m_CurPool = nullptr;
    int32_t m_CurPoolIndex = -1;
    std::string m_CurMusicFilename;
    std::string m_CurAttackMusicFilename;
    int32_t m_CurMusicHandle = -1;
    // Unset attack values of the table keep these.
    int32_t m_AttackStartPoints = 100;
    int32_t m_AttackStartTime = 5000;
    int32_t m_AttackStopPoints = 20;
    int32_t m_AttackStopTime = 10000;
    int32_t m_AttackPause = 30000;
    int32_t m_AttackMaxTime = 60000;
    int32_t m_CurMusicIndex = 0;
    int32_t m_CurMusicPosition = 0;
    int32_t m_CurAttackMusicPosition = 0;
    int32_t m_Status = STATUS_OFF;
    int32_t m_AttackCountdown = 0;
    int32_t m_AttackPoints = 0;
    int32_t m_CurAttackPauseCounter = 0;
    int32_t m_CurAttackMaxCounter = 0;
    bool m_Cycle = false;
};
