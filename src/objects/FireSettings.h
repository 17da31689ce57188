#pragma once
// CFireSettings: the twelve values of "data/gifcon/fire.ini" per player and the model-dummy
// effects of "data/effects/effectlist.ini". Part of the handle manager, which forwards its
// methods of the same names; the manager's savegame keeps the fire guard's efficiency of it.
//
// Threads: game thread only.
#include "objects/HID.h"

#include <cstdint>
#include <string>
#include <vector>

// Index of "ARROW_FIRE_DAMAGE" among a player's fire settings.
inline constexpr int32_t FIRE_ARROW_FIRE_DAMAGE = 9;
inline constexpr int32_t FIRE_SETTING_COUNT = 12;

struct EffectListEntry {
    std::string dummyPrefix;
    std::string effectFile;
    float number = 0.0f;
};

class CFireSettings {
public:
    CFireSettings() { ResetFireSettings(); }

    // Every player starts with the same twelve values of fire.ini (defaults where the file says
    // nothing); a line the reader does not know is logged and skipped. False when the file
    // cannot be opened (nothing changes then).
    bool ReadFireIni(const std::string& path = "data/gifcon/fire.ini");
    // Objects of lists 8..10 use player 0's values; 0 for an index outside 0..11.
    int32_t GetFireSetting(int32_t list, int32_t index) const;
    void SetFireSetting(int32_t player, int32_t index, int32_t value);
    // Every player back to the built-in defaults.
    void ResetFireSettings();

    // Appends the model-dummy effects of effectlist.ini; false when it cannot be opened.
    bool ReadEffectList(const std::string& path = "data/effects/effectlist.ini");
    const std::vector<EffectListEntry>& GetEffectList() const { return m_EffectList; }

private:
    int32_t m_FireValues[HANDLE_LIST_PLAYER_COUNT][FIRE_SETTING_COUNT];
    std::vector<EffectListEntry> m_EffectList;
};
