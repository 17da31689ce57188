#pragma once
// CHandleManagerTick: the game step of the handle manager and the state it keeps between
// steps: the tick counter, the phase of the two-call cycle, the time since each game-tick list
// ran, the services run at their fixed places, the attack points for the music and the last
// consistency checksum.
//
// A cycle is two calls; the order inside it is part of the lockstep and must not change:
// recorded commands of a half run before any object of that half is ticked; objects are ticked
// before the services; the second half applies queued upgrades before the services; removals
// and list changes come after every object and service.
//
// Threads: game thread only.
#include "core/Fixed.h"
#include "objects/HID.h"
#include "objects/HandleRegistry.h"
#include "objects/TickServices.h"

#include <array>
#include <cstdint>
#include <functional>

class CHandle;
class CHandleManager;
class CTextArchive;

class CHandleManagerTick {
public:
    static constexpr int32_t kTickListCount = CHandleRegistry::kTickListCount;
    using TickService = std::function<void(CHandleManager&, int32_t elapsed)>;
    using TickTrace = std::function<void(HID hid, int32_t propertyId)>;

    explicit CHandleManagerTick(CHandleManager& manager) : m_Manager(manager) {}

    void DoGameTick(int32_t elapsed);
    // 0 between cycles, 1 after the first call of a cycle, 0 again after the second.
    int32_t GetTicksToGo() const { return m_TicksToGo; }
    int32_t GetGameTickCounter() const { return m_GameTickCounter; }
    // The command record's stamp of the current call: tick phase in bits 24 and up, tick cycle
    // in bits 0..23.
    int32_t GetRecordStamp() const;
    // Recording and playback count their stamps from 0.
    void SetGameTickCounter(int32_t counter) { m_GameTickCounter = counter; }
    // Game ms since the game-tick list was last ticked, at most 100 (-100 before the first).
    int32_t GetSinceLastGameTick(int32_t tickListIndex) const;
    // The same for the object's game-tick list: drawing interpolates with it.
    int32_t GetSinceLastGameTick(const CHandle* handle) const;
    // Frame time passes for the drawing's interpolation, saturating.
    void AddFrameTime(int32_t frameMs);

    void SetTickService(ETickService which, TickService service);
    void AddAttackPoints(int32_t points) { m_AttackPoints = WrapAdd(m_AttackPoints, points); }
    int32_t GetAttackPoints() const { return m_AttackPoints; }
    // Told (object, behaviour id) before each behaviour's tick: the determinism checks compare
    // these traces between runs and builds. Empty by default.
    void SetTickTrace(TickTrace trace) { m_TickTrace = std::move(trace); }
    const TickTrace& GetTickTrace() const { return m_TickTrace; }
    int32_t GetLastCheckSum() const { return m_LastCheckSum; }
    void SetLastCheckSum(int32_t checksum) { m_LastCheckSum = checksum; }

    // The manager's savegame members, each called at its place: "m_GameTickCounter";
    // "m_LastCheckSum"; "m_SinceLastGameTick" and "m_TicksToGo" (a phase outside the cycle
    // fails the load); the short dump's "m_GameTickCounter" and "m_TicksToGo".
    void SerializeCounter(CTextArchive& archive);
    void SerializeCheckSum(CTextArchive& archive);
    void SerializePhase(CTextArchive& archive);
    void SerializeHandleSetPhase(CTextArchive& archive);

private:
    void RunTickService(ETickService which, int32_t elapsed);
    // Ticks the objects of one game-tick list; objects added meanwhile wait for their turn.
    void TickGameTickList(int32_t index, int32_t elapsed);
    void TickTempRunning(int32_t elapsed);
    void TickOnDemand(int32_t elapsed);

    CHandleManager& m_Manager;
    int32_t m_GameTickCounter = 0;
    int32_t m_TicksToGo = 0;
    int32_t m_SinceLastGameTick[kTickListCount] = {-100, -100};
    int32_t m_AttackPoints = 0;
    int32_t m_LastCheckSum = 0;
    std::array<TickService, TICKSERVICE_COUNT> m_TickServices;
    TickTrace m_TickTrace;
};
