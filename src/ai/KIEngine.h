#pragma once
// CKIEngine: the AI of one computer player. It owns the module instances that run for the
// player (handles, keyed by a handle id that is never reused), hands out their time each game
// step (3 slices x m_iSchrittweite Run calls per handle), and holds the player's script data that
// the system calls read and write. The handles run in the iteration order of their ordered hash
// map, which every machine shares.
#include "ai/KILimits.h"
#include "ai/KIModuleObject.h"
#include "core/OrderedHashMap.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

class CKIControl;
class CTextArchive;

// An ordered list of ints as the archive writes lists ("listsize", "i%04d").
using KIIntList = std::deque<int32_t>;
using KIIntMap = COrderedHashMap<int32_t, int32_t>;

inline constexpr int32_t KI_ATTACKER_LISTS = 20;
inline constexpr int32_t KI_RESOURCE_SLOTS = 5;
inline constexpr int32_t KI_POSITION_SLOTS = 8;

// Keys of m_iValues holding the reference point of the position sets.
inline constexpr int32_t KI_VALUE_REFERENCE_X = 200;
inline constexpr int32_t KI_VALUE_REFERENCE_Y = 201;

class CKIEngine {
public:
    CKIEngine(int32_t player, CKIControl* control, bool debug, int32_t steps);
    virtual ~CKIEngine();
    CKIEngine(const CKIEngine&) = delete;
    CKIEngine& operator=(const CKIEngine&) = delete;

    // ---- handles ----
    // The new handle id, or -1. Params is {n, p1 .. pn} or null.
    int32_t AddHandle(const CKIModuleObject* moduleTemplate, const std::vector<int32_t>* params);
    int32_t StartModule(const CKIModuleObject* moduleTemplate, const std::vector<int32_t>* params)
    {
        return AddHandle(moduleTemplate, params);
    }
    // KIOP_START_MODULE: an independent handle starting with a copy of the caller's stack.
    bool StartModuleHandle(int32_t moduleId, CKIModuleObject* caller);
    // Runs a fresh instance to its end at once; the handle id it used, or -1.
    int32_t RunModuleToEnd(const CKIModuleObject* moduleTemplate, const std::vector<int32_t>* params);
    void RemoveHandle(int32_t id);
    void DeleteAllHandles();
    CKIModuleObject* GetHandle(int32_t id);
    size_t GetHandleCount() const { return m_mapModuleObjects.size(); }
    // Handle ids in run order.
    std::vector<int32_t> GetHandleIds() const;

    // ---- time ----
    void Tick(int32_t slices, int32_t value);
    void RunSlice(int32_t elapsed);
    // Gives the engine a fresh work budget (each game step, each debugger step).
    void ResetStepBudget() { m_iStepsLeft = KI_STEPS_PER_TICK_MAX; }
    // Charges n units of work to the running module; false (and the module is stopped) when the
    // engine's budget for this step is spent.
    bool ChargeSteps(CKIModuleObject& module, int64_t n);
    void ResumeAll();
    void StopOthers(const CKIModuleObject* caller);

    // ---- system calls ----
    void KIDispatchSystemCall(uint32_t number, CKIStack& stack, CDataObject& data, CKIModuleObject& module);
    // The operators on plain values the dispatcher runs itself (KISystemCalls.cpp), by ascending
    // number; their names are the assembler's.
    struct ValueOperatorCall {
        uint32_t number;
        CKIStack& stack;
        CDataObject& data;
        CKIModuleObject& module;
    };
    struct ValueOperator {
        uint32_t number;
        std::string_view name;  // empty: the executor of a lower number that is named
        void (*run)(CKIEngine& engine, const ValueOperatorCall& call);
    };
    static std::span<const ValueOperator> ValueOperators();
    static const ValueOperator* FindValueOperator(uint32_t number);

    // ---- global arrays ----
    void SetGlobal(int32_t row, int32_t key, int32_t value);
    int32_t GetGlobal(int32_t row, int32_t key) const;
    int32_t RemoveGlobal(int32_t row, int32_t key);

    bool Serialize(CTextArchive& archive);

    CKIControl* GetControl() const { return m_pControl; }
    int32_t GetPlayer() const { return m_iPlayer; }
    int32_t GetSchrittweite() const { return m_iSchrittweite; }
    void SetSchrittweite(int32_t steps) { m_iSchrittweite = steps; }
    int32_t GetSlices() const { return m_iSlices; }
    bool IsDebugMode() const { return m_bDebugMode != 0; }
    void SetHandlesStopped(bool stopped, int32_t running)
    {
        m_bIsHandlesStopped = stopped;
        m_iHandleRunning = running;
    }
    // Semaphores: the module's wait takes a free one.
    bool TakeSemaphore(int32_t number);

    // The game's level script reads and writes the global list by index.
    std::vector<int32_t>& GetGlobalList() { return m_listGlobal; }
    KIIntMap& GetValues() { return m_iValues; }
    KIIntMap& GetGotoMarks() { return m_mapGoto; }
    COrderedHashMap<int32_t, bool>& GetSemaphores() { return m_bSemaphoren; }
    const KIIntList& GetAttackers(int32_t list) const { return m_arrayAttacker[static_cast<size_t>(list)]; }

private:
    // The operators of the dispatcher (KISystemCalls.cpp) and of the lists (KIEngineLists.cpp):
    // false when the number is not theirs.
    bool RunValueOperator(uint32_t number, CKIStack& stack, CDataObject& data, CKIModuleObject& module);
    bool RunListOperator(uint32_t number, CKIStack& stack, CDataObject& data, CKIModuleObject& module);
    struct PositionSet;
    bool RunPositionOperator(uint32_t number, CKIStack& stack, CDataObject& data, CKIModuleObject& module);
    bool RunAttackerOperator(uint32_t number, CKIStack& stack, CKIModuleObject& module);
    // Appends to a list the operators grow; false (module stopped) beyond KI_LIST_MAX.
    bool CanGrow(CKIModuleObject& module, size_t size, int64_t more);
    // Run calls of one handle's turn in a slice; true when the slice must end (debugger hit).
    bool RunTurn(int32_t id, CKIModuleObject& module, int32_t elapsed);
    bool DebugChecks(int32_t id, CKIModuleObject& module);
    void SendEvent(const std::vector<int32_t>& block) const;
    int32_t EnterHandle(std::unique_ptr<CKIModuleObject> instance);

    CKIControl* m_pControl;
    int32_t m_iPlayer;
    COrderedHashMap<int32_t, bool> m_bSemaphoren;
    KIIntMap m_iValues;
    KIIntMap m_mapGoto;
    COrderedHashMap<int32_t, KIIntMap> m_arrayGlobal;
    std::array<KIIntList, KI_ATTACKER_LISTS> m_arrayAttacker;
    std::array<KIIntList, KI_ATTACKER_LISTS> m_arrayNotAttacker;
    std::array<KIIntList, KI_RESOURCE_SLOTS> m_arrayRessourceXPos, m_arrayRessourceYPos, m_arrayRessourceType;
    std::array<KIIntList, KI_POSITION_SLOTS> m_arrayUnitXPos, m_arrayUnitYPos, m_arrayUnitType;
    std::array<KIIntList, KI_POSITION_SLOTS> m_arrayBuildingXPos, m_arrayBuildingYPos, m_arrayBuildingType;
    std::array<KIIntList, KI_POSITION_SLOTS> m_arrayPointXPos, m_arrayPointYPos, m_arrayPointType;
    std::vector<int32_t> m_listBuildingQueue;
    std::vector<int32_t> m_listRepairerCountQueque;
    std::vector<int32_t> m_listBuildingEinquartierbar;
    KIIntList m_Engines;
    bool m_bIsDebugModule = false;
    bool m_bIsHandlesStopped = false;
    int32_t m_iHandleRunning = 0;
    COrderedHashMap<int32_t, std::unique_ptr<CKIModuleObject>> m_mapModuleObjects;
    int32_t m_iSchrittweite;
    std::vector<int32_t> m_listGlobal;
    int32_t m_bDebugMode;
    int32_t m_iHandleID = 0;
    int32_t m_iSlices = 1;
    // Not saved: renewed every game step.
    int32_t m_iStepsLeft = KI_STEPS_PER_TICK_MAX;
};
