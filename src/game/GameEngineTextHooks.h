#pragma once
// CGameEngineTextHooks: the live pieces of the GUI's texts and the build buttons' states
// (GameEngineTextHooks.cpp), read from the players, the objects and the level scripts.
//
// Threads: main thread only.
#include "game/GameEngineTypes.h"
#include "objects/HID.h"

#include <optional>
#include <string>
#include <vector>

struct ButtonDef;

class CGameEngineTextHooks : public CGameEnginePart<CGameEngineTextHooks> {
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
    friend class CGameEngineQuests;
    friend class CGameEngineUnits;

public:
    // ---- live pieces of the GUI's texts and build-button states (GameEngineTextHooks.cpp) ----
    enum : int32_t {
        BUTTON_STATE_AVAILABLE = 1,
        BUTTON_STATE_UNIQUE_OWNED = 2,      // one only, and the player has it or makes it
        BUTTON_STATE_REQUIREMENT_MISSING = 3,
        BUTTON_STATE_NOT_OFFERED = 4,       // locked, or no such button
    };
    // What a type costs the player, times the multiplier, in red where he cannot pay; none for
    // an invalid player.
    std::optional<std::u16string> GetCostText(GUID guid, int32_t player, int32_t multiplier) const;
    // The requirements of a toolbar button, each marked met or missing; none when the button
    // is unknown or requires nothing.
    std::optional<std::u16string> GetRequirementText(int32_t buttonGuid, int32_t player) const;
    // The name of the selection's formation; empty for none.
    std::u16string GetFormationText() const;
    // The state of a button of the owner's toolbar (or the given record) for a player.
    int32_t GetButtonState(GUID owner, int32_t button, int32_t player, int32_t depth, const ButtonDef* record) const;
    // The owner's upgrade buttons the player may use now; a negative player is the local one.
    int32_t CountAvailableUpgrades(GUID guid, int32_t player) const;
    // Head-hunter slot codes 4100..4102 (other codes: empty texts): the hunted player's colour
    // with the target's name, the hiring player's name, and the price (red while the local
    // player has too little silver; without a hunter the neutral type's price).
    std::u16string GetHeadHunterTargetText(int32_t code) const;
    std::u16string GetHeadHunterOwnerText(int32_t code) const;
    std::u16string GetHeadHunterCostText(int32_t code) const;
    // A level script's variable (name lower-cased) from the first engine that has it; 0 when
    // none has it.
    int32_t GetTriggerVariable(const std::string& name) const;
    // The buildings an upgrade type turns the player's buildings into, one per line.
    std::u16string GetUpgradeText(GUID guid, int32_t player) const;
    // The quest menu's lines of the main quests shown: {colour, text id, 2, 12} each.
    void AppendQuestLines(std::vector<int32_t>& lines) const;
    // 0 no such task, 1 its value is set, 2 it is clear.
    int32_t GetQuestTaskMark(int32_t taskId) const;

protected:
};
