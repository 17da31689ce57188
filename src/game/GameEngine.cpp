// CGameEngine: construction, ownership and the services the application hands over.
#include "game/GameEngine.h"
#include "game/GameContext.h"
#include "game/StartObjects.h"
#include "game/GameServices.h"
#include "world/TerrainGround.h"

#include "ai/KIControl.h"
#include "core/Clock.h"
#include "core/Logger.h"
#include "objects/HandleManager.h"
#include "objects/MessageBlock.h"
#include "script/GameChecker.h"
#include "script/TriggerEngine.h"

CGameEngine::CGameEngine() : m_Clock([] { return CClock::GetTimeMs(); })
{
    // Simple ground until the application hands over "TerrainQuality" (SetDrawingQuality).
    MakeTerrain();
    m_Context = MakeGameEngineContext(*this);
    m_HandleManager = std::make_unique<CHandleManager>(this);
    m_StartObjects = std::make_unique<CStartObjects>();
    for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
        CPlayer& player = m_Player[static_cast<size_t>(i)];
        player.SetPlayerID(i);
        player.SetActive(false);
        player.SetHandleManager(m_HandleManager.get());
    }
    m_KIEngine = std::make_unique<CKIControl>(this);
    m_VictoryChecker = std::make_unique<CGameChecker>();
    m_DefeatChecker = std::make_unique<CGameChecker>();
    // Every machine changes speed when the command comes round: the player-command executor
    // checks the sender and calls SetGameSpeed.
}

CGameEngine::~CGameEngine()
{
    // The trigger engines and the AI act on objects; they go first, then the objects, before
    // the players they may still refer to.
    m_TriggerEngineMap.clear();
    m_KIEngine.reset();
    m_HandleManager.reset();
    m_VictoryChecker.reset();
    m_DefeatChecker.reset();
    m_Camera.reset();
    // The terrain gives its textures back to the view's catalogue: the view goes last.
    m_Terrain.reset();
    m_WorldView.reset();
}

CPlayer* CGameEngine::GetPlayer(int32_t index) const
{
    if (index < 0 || index >= MAX_PLAYERS)
        return nullptr;
    return const_cast<CPlayer*>(&m_Player[static_cast<size_t>(index)]);
}

void CGameEngine::SetAktPlayer(int32_t index)
{
    if (index < 0 || index >= MAX_PLAYERS)
        return;
    m_AktPlayer = index;
    // Fog display, selection, local messages, hero portraits and elite slot buttons are the local player's.
    if (m_HandleManager) {
        m_HandleManager->SetLocalPlayer(index);
        m_HandleManager->Guids().ShowHeroPortraits(index);
        m_HandleManager->Guids().ShowEliteSlots();
    }
}

void CGameEngine::SetCamera(std::unique_ptr<IGameCamera> camera)
{
    m_Camera = std::move(camera);
}

void CGameEngine::SetWorldView(std::unique_ptr<IGameWorldView> view)
{
    m_WorldView = std::move(view);
    if (!m_WorldView)
        return;
    if (!m_Terrain->HasGrid())
        MakeTerrain();
    else
        Logger().Warning("CGameEngine: die Ansicht kam nach dem Gel\xe4nde, es wird nicht gezeichnet\n");
}

void CGameEngine::SetMusicBox(std::unique_ptr<IGameMusic> musicBox)
{
    m_MusicBox = std::move(musicBox);
}

void CGameEngine::PlayNationMusic(int32_t nation)
{
    if (!m_MusicBox)
        return;
    m_MusicBox->SelectNation(nation);
    m_MusicBox->RestartMusic();
}

void CGameEngine::SetClock(std::function<int32_t()> clock)
{
    m_Clock = clock ? std::move(clock) : std::function<int32_t()>([] { return CClock::GetTimeMs(); });
}

void CGameEngine::ApplyStartSettings(const GameStartSettings& settings)
{
    m_GameType = settings.gameType;
    m_IsLockTeams = settings.lockTeams;
    m_IsSaveReplay = settings.saveReplay;
    m_IsMapExplored = settings.mapExplored;
    m_ResourceLevel = settings.resourceLevel;
    m_IsRandomMapGame = settings.randomMap;
    SetGameSpeed(settings.gameSpeed);
    SetCheckSumTime(settings.checkSumTime);
    m_TimeLimit = WrapMul(settings.timeLimitMinutes, 60);
    m_DifficultyLevel = settings.difficulty;
    m_MaxLivingSpace = GAME_DEFAULT_MAX_LIVINGSPACE;
}
