/*
 * Ties references to chosen CGameEngine members together in one object, so a test reads or assigns
 * engine state directly. The probe holds no state of its own: a change the engine makes later
 * shows through it, and a value written to it lands in the engine at once. It is usable only while
 * that engine lives. The GameEngineProbe functions build it from a plain or a const engine.
 */
#pragma once
// The game engine's private record for tests, by reference, so a test sets up or reads what
// callers only reach through methods.
#include "game/GameEngine.h"

struct CGameEngineProbe {
    // A reference member left out of this list does not compile. Binding follows the order of the
    // declarations below, so keep both lists in step when adding a member.
    explicit CGameEngineProbe(CGameEngine& g)
        : m_IsShowKISelection(g.m_IsShowKISelection),
          m_TimeLimit(g.m_TimeLimit),
          m_CountDown(g.m_CountDown),
          m_IsTextSpeaking(g.m_IsTextSpeaking),
          m_SpeakingTextEvents(g.m_SpeakingTextEvents),
          m_ShowInfoTimer(g.m_ShowInfoTimer),
          m_InfoHistory(g.m_InfoHistory),
          m_ShowInfoTextID(g.m_ShowInfoTextID),
          m_TaskMap(g.m_TaskMap),
          m_IsNextCamSet(g.m_IsNextCamSet),
          m_NextFrom(g.m_NextFrom),
          m_NextAt(g.m_NextAt),
          m_IsLockTeams(g.m_IsLockTeams),
          m_IsSaveReplay(g.m_IsSaveReplay),
          m_IsMapExplored(g.m_IsMapExplored),
          m_KIStartState(g.m_KIStartState),
          m_GlobalAmbientList(g.m_GlobalAmbientList),
          m_LastTriggerEngineID(g.m_LastTriggerEngineID),
          m_LobbyRecords(g.m_LobbyRecords),
          m_IsCamKeys(g.m_IsCamKeys),
          m_Light(g.m_Light),
          m_LevelLight(g.m_LevelLight),
          m_ShadowLight(g.m_ShadowLight),
          m_CameraOffset(g.m_CameraOffset),
          m_CameraTime(g.m_CameraTime),
          m_CamPlayFrames(g.m_CamPlayFrames),
          m_FromSpeed(g.m_FromSpeed),
          m_AtSpeed(g.m_AtSpeed),
          m_IsEgoShooterCam(g.m_IsEgoShooterCam),
          m_LastMouseX(g.m_LastMouseX),
          m_LastMouseY(g.m_LastMouseY),
          m_CameraHID(g.m_CameraHID),
          m_TerrainLight(g.m_TerrainLight),
          m_CamRotCounter(g.m_CamRotCounter),
          m_CountDownTriggerEngineID(g.m_CountDownTriggerEngineID)
    {
    }

    bool& m_IsShowKISelection;
    int32_t& m_TimeLimit;
    int32_t& m_CountDown;
    bool& m_IsTextSpeaking;
    CIntList& m_SpeakingTextEvents;
    // Bound as an array of four, so if the engine's array changes its length the probe stops
    // compiling instead of reading past the end.
    int32_t (&m_ShowInfoTimer)[4];
    CIntList& m_InfoHistory;
    int32_t (&m_ShowInfoTextID)[4];
    COrderedHashMap<int32_t, bool>& m_TaskMap;
    bool& m_IsNextCamSet;
    Vector3& m_NextFrom;
    Vector3& m_NextAt;
    bool& m_IsLockTeams;
    bool& m_IsSaveReplay;
    bool& m_IsMapExplored;
    int32_t& m_KIStartState;
    std::list<std::string>& m_GlobalAmbientList;
    int32_t& m_LastTriggerEngineID;
    std::vector<SLobbyRecord>& m_LobbyRecords;
    bool& m_IsCamKeys;
    GameLight& m_Light;
    GameLight& m_LevelLight;
    GameLight& m_ShadowLight;
    Vector3& m_CameraOffset;
    int32_t& m_CameraTime;
    int32_t& m_CamPlayFrames;
    Vector3& m_FromSpeed;
    Vector3& m_AtSpeed;
    bool& m_IsEgoShooterCam;
    int32_t& m_LastMouseX;
    int32_t& m_LastMouseY;
    HID& m_CameraHID;
    GameLight& m_TerrainLight;
    int32_t& m_CamRotCounter;
    int32_t& m_CountDownTriggerEngineID;
};

// The probe is returned by value, yet its references still name members of g, so a temporary is
// enough: GameEngineProbe(g).m_CountDown = 5 sets the engine's own m_CountDown to 5.
inline CGameEngineProbe GameEngineProbe(CGameEngine& g) { return CGameEngineProbe(g); }
// A test reads a const engine the same way; the probe never writes through it.
inline CGameEngineProbe GameEngineProbe(const CGameEngine& g) { return CGameEngineProbe(const_cast<CGameEngine&>(g)); }
