#pragma once
// Behaviour: a siege engine worked by a crew and carrying other units as load. It comes as a
// wagon, is assembled on the spot step by step (and taken apart again), aims at a wall piece,
// docks there (siege tower, storm ladder) and runs its siege until stopped. The computer
// players read its status; builders mend it from work positions round it.
//
// Seats are the model's dummies ("crew%02d", "neuload%02d"); a unit without one sits at the
// engine's position. The intermediate and wagon models need the multi-head behaviour's model
// parts: an engine without them keeps its own model through every stage.
#include "behaviours/AnimList.h"
#include "behaviours/Property.h"
#include "core/IntList.h"

#include <cstdint>
#include <string>
#include <vector>

class CPropertySiegeEngine : public CProperty {
public:
    // The status the computer players read (GET_KISTATUS).
    enum KIStatus : int32_t {
        KI_DISASSEMBLED = 0,
        KI_EMPTY = 1,
        KI_ENEMY_EMPTY = 2,
        KI_FILLING = 3,
        KI_MOVING = 4,
        KI_ATTACKING = 5,
        KI_ASSEMBLING = 6,
        KI_ENEMY = 7,
        KI_READY = 8,
        KI_READY_DISASSEMBLED = 9,
        KI_ATTACKING_NEEDS_REFILL = 10,
        KI_ATTACKING_IS_REFILLING = 11,
        KI_ATTACKING_DISASSEMBLED = 12,
        KI_ATTACKING_ASSEMBLED = 13,
        KI_ON_WALL = 14,
        KI_SIEGE_LOOP = 15,
    };
    // Match bits (code = bit | 0x2E).
    static constexpr int32_t kTakesWallWalkers = 0x100;
    static constexpr int32_t kCrewComplete = 0x2000;
    static constexpr int32_t kEmpty = 0x4000;
    static constexpr int32_t kWorksUnassembled = 0x400000;
    static constexpr int32_t kAssembled = 0x800000;
    static constexpr int32_t kSiegeRunning = 0x2000000;
    static constexpr int32_t kExitOnWall = 0x4000000;
    static constexpr int32_t kHasLoad = 0x8000000;
    static constexpr int32_t kStageAssembled = 4;

    explicit CPropertySiegeEngine(CHandle* owner) : CProperty(owner) {}

    void ReadTypeValues(const CValueArray* values) override;
    void OnOwnerChange(HID oldHID, HID newHID) override;
    std::string toString() override;
    int32_t HandleMessage(CMessageBlock& msg) override;
    bool Init(const CValueArray* values, int32_t handleList, bool flag) override;
    bool IsBusy() override { return m_ShowMultiPartCountdown > 0 || m_IsBusy; }
    bool Abort() override;
    bool OnOrder(const COrder& order) override;
    void DoGameTick(int32_t ms) override;
    bool SerializeChecksumMembers(CTextArchive&) override { return true; }
    bool SerializeMembers(CTextArchive& archive) override;

    int32_t GetCrewCount() const { return CountUsed(m_CrewHIDs); }
    int32_t GetLoadCount() const { return CountUsed(m_LoadedHIDs); }
    int32_t GetAssembleStage() const { return m_AssembleStage; }
    int32_t GetKind() const;
    int32_t GetAimHID() const { return m_AimHID; }
    const std::vector<int32_t>& GetCrewHIDs() const { return m_CrewHIDs; }
    const std::vector<int32_t>& GetLoadedHIDs() const { return m_LoadedHIDs; }
    const std::vector<int32_t>& GetReservations() const { return m_Reservations; }
    int32_t GetStoredKIStatus() const { return m_KIStatus; }

private:
    static int32_t CountUsed(const std::vector<int32_t>& hids);
    static bool IsFree(int32_t hid) { return hid == 0 || hid == -1; }
    CHandle* Unit(int32_t hid) const;
    int32_t LoadCapacity() const;
    bool HasBits(int32_t bits) const { return (m_MatchInt & bits) != 0; }
    void SetBits(int32_t bits, bool on) { on ? (m_MatchInt |= bits) : (m_MatchInt &= ~bits); }
    void UpdateCrewBits();
    void UpdateMessageFilter(int32_t flags);

    // Crew and load (9.147).
    int32_t UnitClass(const CHandle& unit) const;
    int32_t AddUnit(int32_t hid);
    int32_t RemoveUnit(int32_t hid);
    int32_t Unload(int32_t what);
    int32_t CopyHIDs(const std::vector<int32_t>& from, CMessageBlock& msg) const;
    void PlaceUnit(CHandle& unit, int32_t seat, bool crew);
    void PlaceAllUnits();
    void PlaceUnitsInWorld();
    void ApplyCrewModifiers(CHandle& unit, bool add);
    int32_t Reserve(CMessageBlock& msg);
    int32_t RepairStep(int32_t rate);
    int32_t GetWorkPos(CMessageBlock& msg);
    int32_t GetKIStatus(int32_t handleList);
    int32_t SeatAnim(const CAnimList& list, int32_t hid) const;
    void CrewPlay(const CAnimList& list);

    // Assembly and siege (9.148).
    void WagonStep();
    void BecomeWagon(bool keepRadii);
    void Assemble();
    void AssembleStep(bool loading);
    void Dismantle(bool forced);
    void DismantleStep(bool forced);
    void Aim(int32_t target);
    void SiegeLoop();
    void StopSiege();
    bool TargetIsIntact() const;
    bool StandsOnForbiddenPlace() const;

    CAnimList m_SiegeStartAnim, m_SiegeLoopAnim, m_SiegeStopAnim, m_NoCrewAnim, m_StandAnim, m_WalkAnim, m_DieAnim;
    int32_t m_CurLoadType = 0;
    int32_t m_LoadCount = 0;
    int32_t m_LoadCapacity = 0;
    std::vector<int32_t> m_LoadedHIDs;
    std::vector<int32_t> m_CrewHIDs;
    int32_t m_MinCrewCount = 0;
    int32_t m_MaxCrewCount = 0;
    int32_t m_AimHID = 0;
    int32_t m_ShowMultiPartCountdown = 0;
    bool m_IsBusy = false;
    int32_t m_AssembleStage = 0;
    int32_t m_loadHidAfterMoveToHL = 0;
    int32_t m_HitpointsPerTick = 0;
    int32_t m_CostPerTick[7] = {};
    int32_t m_ParkingLot = 0;
    int32_t m_KIStatus = -1;
    int32_t m_FirstUnitAttackmode = 0;
    bool m_IsExitOnWall = true;
    CIntList m_users;
    int32_t m_DamageRadius = 0;
    // Not saved.
    std::vector<int32_t> m_Reservations;
    int32_t m_AttackModeCountdown = 0;
    int32_t m_PendingOldHID = -1;
};
