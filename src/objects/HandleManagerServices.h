#pragma once
// CHandleManagerServices: the handle manager's small services over its objects (messages to
// lists and the selection, values, workers, particles, attacked positions, debug dumps) and the
// attack-position test of the match rules, which walking and the attack behaviours use to find
// a place to fight from. A part of the handle manager.
//
// Threads: game thread only.
#include "objects/HID.h"

#include <cstdint>
#include <memory>
#include <string>

class CHandle;
class CHandleManager;
class CMessageBlock;
class CWorldParticle;
struct CallTarget;
struct MatchRule;
struct PathCell;

class CHandleManagerServices {
public:
    explicit CHandleManagerServices(CHandleManager& manager) : m_Manager(manager) {}
    CHandleManagerServices(const CHandleManagerServices&) = delete;
    CHandleManagerServices& operator=(const CHandleManagerServices&) = delete;

    // The first player list 0..7 whose player has the colour index; 8 when none has it.
    int32_t FindPlayerByColor(int32_t color) const;
    // Every object of list 0..7, in slot order, gets a copy of the block; other lists: nothing.
    void SendMessageToList(int32_t list, const CMessageBlock& block);
    // The tax answer of the list's first trading building (lists 0..8); 0 without one.
    int32_t NotifyTradingBuilding(int32_t list);
    void KillDeadNeutrals();
    // Experience goes in as experience, so that ranks follow; without setCurrent the key-0
    // modifier is set and filled.
    bool ChangeHandleValue(HID hid, int32_t valueId, int32_t amount, bool setCurrent);
    // Every listed effect is drawn, so drawNow (drawn before its first tick) is met for all.
    bool AddParticle(std::unique_ptr<CWorldParticle> particle, int32_t drawNow);
    // Console "addhitpoints"; in a network game nobody may (no user name grants it).
    void SendMessageToSelected(int32_t amount);
    // Builders and resource workers of the player's pools; returns the resource-worker factor.
    int32_t GetWorkerCounts(int32_t player, int32_t& builders, int32_t& resourceWorkers);
    void GetWorkerPriorities(int32_t player, int32_t (&out)[5]);
    // Console "showinfos": fog snapshots and the two render lists' sizes.
    std::string GetRenderInfoText() const;
    void DumpHandleDebugInfo(HID hid, int32_t level);
    bool IsCounterUpgradeActive(GUID upgrade) const;
    // One attacked position per object of lists 0..7.
    void NoteAttackedHandle(HID hid, int32_t x, int32_t z);
    // Loads the model of an object type ahead of its first object (the preload command).
    void PreloadModel(GUID guid);
    // The colour index of the list's player; 8 (grey) for lists without a player.
    int32_t GetPlayerColor(int32_t list) const;
    // The list's hit factor; cinema scenes fight at full strength.
    int32_t GetHitFactor(int32_t list) const;
    // The target definitions of the rule files, asked for this game.
    void UpdateActiveTargets();
    bool GetButtonCommand(int32_t number, MatchRule& rule) const;

    // Match rules: from the questioner's place or, when the part allows a search, from the
    // nearest cell it can reach, written to outPosition.
    bool CheckAttackPositionFrom(CHandle& questioner, const CHandle& object, const CallTarget& part,
                                 int32_t* outPosition);
    // Set while the attack-position search runs: the shooter of the path planner's line-of-fire
    // test, which moves it to the cell for a moment and puts it back.
    int32_t GetSearchQuestionerHID() const { return m_SearchQuestionerHID; }
    bool IsLineOfFireFreeFrom(const PathCell& cell, HID target);

private:
    CHandleManager& m_Manager;
    int32_t m_SearchQuestionerHID = 0;
};
