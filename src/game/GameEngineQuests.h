#pragma once
// CGameEngineQuests: the level scripts' quest lists, their music table and the diplomacy page
// over the running game (GameEngineQuestList.cpp, GameEngineMusicTable.cpp).
//
// Threads: main thread only.
#include "game/GameEngineTypes.h"
#include <map>
#include <string>
#include <vector>

class CGameEngineQuests : public CGameEnginePart<CGameEngineQuests> {
    friend class CGameEngine;
    friend struct CGameEngineProbe;
    friend class CGameEngineCamera;
    friend class CGameEngineClock;
    friend class CGameEngineCountDowns;
    friend class CGameEngineDebugDisplays;
    friend class CGameEngineDialog;
    friend class CGameEngineFrameState;
    friend class CGameEngineKIServices;
    friend class CGameEngineLevel;
    friend class CGameEngineLighting;
    friend class CGameEngineMarkers;
    friend class CGameEngineQueries;
    friend class CGameEngineTextHooks;
    friend class CGameEngineUnits;

public:
    // The level scripts' quest lists, QUEST_COUNT entries each.
    static constexpr int32_t QUEST_COUNT = 10;
    const QuestEntry& GetMainQuest(int32_t index) const { return m_MainQuest[index]; }
    const QuestEntry& GetSubQuest(int32_t index) const { return m_SubQuest[index]; }
    void SetMainQuest(int32_t index, const QuestEntry& entry) { m_MainQuest[index] = entry; }
    void SetSubQuest(int32_t index, const QuestEntry& entry) { m_SubQuest[index] = entry; }
    // The quest page's texts, as text ids: per quest slot shown, its marker (11 solved, 2 open),
    // its own text, 2 and 12 (GameEngineQuestList.cpp).
    void FillQuestList(std::vector<int32_t>& textIds) const;
    // The level scripts' music by id, from "id=file" lines (data/txt/sound.txt, read at the
    // first ask); false for an id the table lacks (GameEngineMusicTable.cpp).
    bool GetMusicFile(int32_t id, std::string& file);
    // Replaces the table by the file's lines; a line without a number, an "=" or a file name
    // inside the game's folder is refused with a log line. False when the file cannot be read.
    bool LoadMusicTable(const std::string& path);
    // The diplomacy page over the running game, opened or closed (GameEngineQuestList.cpp).
    void ShowDiplomacyMenu(bool show);
    // a's relation to b as the diplomacy page shows it: 1 enemy, 0 friend, 2 neutral.
    int32_t GetDiplomacy(int32_t a, int32_t b) const;
    bool IsViewShared(int32_t a, int32_t b) const;
    // Posted as game commands, so that they take effect at the same turn on every machine.
    void PostDiplomacy(int32_t a, int32_t b, int32_t relation);
    void PostSharedView(int32_t a, int32_t b, bool on);

protected:
    QuestEntry m_MainQuest[QUEST_COUNT];
    QuestEntry m_SubQuest[QUEST_COUNT];
    std::map<int32_t, std::string> m_MusicTable;
    bool m_IsMusicTableRead = false;
};
