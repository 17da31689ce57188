#pragma once
// What a starting level asks of the application: the statistics accounts of its players and its
// ambient sounds.
#include "game/LevelServices.h"

class CAccounting;
class CConsole;

class CGameLevelServices : public ILevelServices {
public:
    explicit CGameLevelServices(CAccounting& accounting) : m_Accounting(accounting) {}
    // A level's console script runs with the commands a level may not use refused.
    bool ExecuteScript(const std::string& file) override;
    void SetConsole(CConsole* console) { m_Console = console; }
    void StartAmbient(const std::string& name, const int32_t (&rect)[4]) override;
    void SetAccountPlayer(int32_t id, const std::u16string& name, int32_t color, int32_t nation, int32_t team) override;
    bool IsMinimapEnabled() override;

private:
    CAccounting& m_Accounting;
    CConsole* m_Console = nullptr;
};
