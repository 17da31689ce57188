#pragma once
// What a starting level asks of the application: here the statistics accounts of its players.
#include "game/LevelServices.h"

class CAccounting;

class CGameLevelServices : public ILevelServices {
public:
    explicit CGameLevelServices(CAccounting& accounting) : m_Accounting(accounting) {}
    // TODO(input): level scripts run through the console once it runs script files for levels.
    bool ExecuteScript(const std::string&) override { return false; }
    // TODO(sound): the level's ambient sounds.
    void StartAmbient(const std::string&, const int32_t (&)[4]) override {}
    void SetAccountPlayer(int32_t id, const std::u16string& name, int32_t color, int32_t nation, int32_t team) override;
    bool IsMinimapEnabled() override;

private:
    CAccounting& m_Accounting;
};
