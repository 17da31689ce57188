/*
 * Runs one player's AI modules as numbered handles, whose instances m_mapModuleObjects owns. Tick
 * renews the step budget and divides its time into slices; RunSlice walks the handles, RunTurn
 * makes their Run calls, and RemoveHandle destroys those that have ended. The slices of one Tick
 * share a single budget, which ChargeSteps draws down. In debug mode a breakpoint or watch sets a
 * hold on the control, which ends the slice and makes later Ticks return at once. Serialize covers
 * the handles, the tables and the id counter.
 */
#include "ai/KIEngine.h"

#include "ai/KIControl.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "objects/SavedMembers.h"

namespace {
// Elapsed time of the Run calls that only advance a module waiting for its start.
constexpr int32_t kKIIdleElapsed = 20;
} // namespace

// The control may be null: events are then dropped, modules cannot be started by id, and Tick sees
// no hold.
CKIEngine::CKIEngine(int32_t player, CKIControl* control, bool debug, int32_t steps)
    : m_pControl(control), m_iPlayer(player), m_iSchrittweite(steps), m_bDebugMode(debug ? 1 : 0)
{
}

CKIEngine::~CKIEngine() { DeleteAllHandles(); }

void CKIEngine::SendEvent(const std::vector<int32_t>& block) const
{
    // Goes straight to OnDebuggerMessage, not through OnLinkRequest, so the network game check
    // does not hold events back.
    if (m_pControl)
        m_pControl->OnDebuggerMessage(block);
}

CKIModuleObject* CKIEngine::GetHandle(int32_t id)
{
    auto* found = m_mapModuleObjects.Lookup(id);
    return found ? found->get() : nullptr;
}

std::vector<int32_t> CKIEngine::GetHandleIds() const
{
    // A copy, so the caller's loop does not depend on the map staying unchanged.
    std::vector<int32_t> ids;
    for (const auto& entry : m_mapModuleObjects)
        ids.push_back(entry.first);
    return ids;
}

int32_t CKIEngine::EnterHandle(std::unique_ptr<CKIModuleObject> instance)
{
    const int32_t id = m_iHandleID;
    instance->SetPositionID(id);
    instance->SetSpieler(m_iPlayer);
    // Read before the move, which leaves instance empty. The event follows last, when GetHandle
    // already finds the new id.
    const int32_t moduleId = instance->GetModuleID();
    m_mapModuleObjects[id] = std::move(instance);
    m_iHandleID += 1;
    if (m_bDebugMode)
        SendEvent({0, KI_EVENT_HANDLE_STARTED, 3, m_iPlayer, moduleId, id});
    return id;
}

// Returns the new id, or -1 without a template, with the engine full, or when the instance cannot
// be created or loaded. A failed start uses up no id, since EnterHandle is reached only at the
// end.
int32_t CKIEngine::AddHandle(const CKIModuleObject* moduleTemplate, const std::vector<int32_t>* params)
{
    if (!moduleTemplate)
        return -1;
    if (static_cast<int32_t>(m_mapModuleObjects.size()) >= KI_HANDLES_MAX) {
        Logger().Warning("KI-Engine %d: zu viele Handles, Modul %d nicht gestartet\n", m_iPlayer,
                         moduleTemplate->GetModuleID());
        return -1;
    }
    std::unique_ptr<CKIModuleObject> instance = moduleTemplate->CreateInstance(this, nullptr, false);
    if (!instance)
        return -1;
    if (!instance->IsLoaded() && !instance->Reload())
        return -1;
    if (params)
        instance->SetParams(*params);
    return EnterHandle(std::move(instance));
}

bool CKIEngine::StartModuleHandle(int32_t moduleId, CKIModuleObject* caller)
{
    const CKIModuleObject* moduleTemplate = m_pControl ? m_pControl->FindTemplate(moduleId) : nullptr;
    if (!moduleTemplate)
        return false;
    if (static_cast<int32_t>(m_mapModuleObjects.size()) >= KI_HANDLES_MAX) {
        // Here the module that asked for one start too many is itself stopped, whereas AddHandle
        // only logs and returns -1.
        if (caller)
            caller->Stop("zu viele gestartete Module");
        return false;
    }
    std::unique_ptr<CKIModuleObject> instance = moduleTemplate->CreateInstance(this, caller, true);
    if (!instance)
        return false;
    // The instance was created with the caller as context; the link is cut before it becomes a
    // handle of its own.
    instance->ClearParent();
    EnterHandle(std::move(instance));
    return true;
}

// The instance stays local and never enters the map: it does not count towards KI_HANDLES_MAX,
// GetHandle does not find its id, and it is destroyed on return. The id is used up all the same,
// and it is returned even when the module had to be stopped.
int32_t CKIEngine::RunModuleToEnd(const CKIModuleObject* moduleTemplate, const std::vector<int32_t>* params)
{
    if (!moduleTemplate)
        return -1;
    std::unique_ptr<CKIModuleObject> instance = moduleTemplate->CreateInstance(this, nullptr, false);
    if (!instance)
        return -1;
    if (!instance->IsLoaded() && !instance->Reload())
        return -1;
    if (params)
        instance->SetParams(*params);
    const int32_t id = m_iHandleID;
    instance->SetPositionID(id);
    instance->SetSpieler(m_iPlayer);
    m_iHandleID += 1;
    if (m_bDebugMode)
        SendEvent({0, KI_EVENT_HANDLE_STARTED, 3, m_iPlayer, moduleTemplate->GetModuleID(), id});
    // Bounded: a module that never ends (or stays held) is stopped instead of hanging the game.
    int32_t runs = 0;
    uint32_t status = instance->GetStatus();
    while (!(status & KIST_ENDED)) {
        if (!(status & KIST_RUNNING) || instance->IsStopped() || ++runs > KI_RUN_TO_END_MAX) {
            instance->Stop("l\xE4uft nicht zu Ende");
            break;
        }
        // Renews the budget at intervals; with a constant of 100 that would be at runs 1, 101 and
        // 201. Without it a long module would run into the limit in ChargeSteps.
        if (runs % KI_STEPS_PER_TICK_MAX == 1)
            ResetStepBudget();
        status = instance->Run(m_bIsHandlesStopped && id != m_iHandleRunning, kKIIdleElapsed);
    }
    if (m_bDebugMode)
        SendEvent({0, KI_EVENT_HANDLE_REMOVED, 3, m_iPlayer, moduleTemplate->GetModuleID(), id});
    return id;
}

void CKIEngine::RemoveHandle(int32_t id)
{
    auto it = m_mapModuleObjects.find(id);
    if (it == m_mapModuleObjects.end() || !it->second)
        return;
    // The event reads from the module and so must precede the erase. The map is searched again
    // because handling the event may have changed it. The erase destroys the module, so callers
    // must not touch it afterwards.
    const CKIModuleObject& module = *it->second;
    SendEvent({0, KI_EVENT_HANDLE_REMOVED, 3, module.GetSpieler(), module.GetModuleID(), module.GetPositionID()});
    // The module may be in the middle of the map walk: it goes only here, by its id.
    it = m_mapModuleObjects.find(id);
    if (it != m_mapModuleObjects.end())
        m_mapModuleObjects.erase(it);
}

void CKIEngine::DeleteAllHandles()
{
    // No removal events are sent, and m_iHandleID keeps its value, so the ids of dropped handles
    // are not given out again.
    m_mapModuleObjects.clear();
    m_arrayGlobal.clear();
    for (KIIntList& list : m_arrayAttacker)
        list.clear();
}

void CKIEngine::Tick(int32_t slices, int32_t value)
{
    const int32_t hold = m_pControl ? m_pControl->GetDebugHold() : 0;
    // The time of a held Tick is dropped, not made up later.
    if (hold == 1 || hold == 2)
        return;
    if (slices <= 0)
        return;
    m_iSlices = slices;
    ResetStepBudget();
    // Whole-number division: 20 over 3 slices gives 6 each, 18 in all.
    for (int32_t i = 0; i < slices; ++i)
        RunSlice(value / slices);
}

bool CKIEngine::ChargeSteps(CKIModuleObject& module, int64_t n)
{
    // Compared in 64 bits, so a huge charge is not cut down first; the cast below is exact because
    // n is then no larger than the budget.
    if (n <= m_iStepsLeft) {
        m_iStepsLeft -= static_cast<int32_t>(n);
        return true;
    }
    // Emptied for everyone: with 50 left, a charge of 80 stops this module, and until the next
    // reset even a charge of 1 stops the module that makes it.
    m_iStepsLeft = 0;
    module.Stop("zu viele Schritte in einem Spielschritt");
    return false;
}

// True only when a breakpoint or watch has to end the whole slice. A module that ended, was
// stopped or used up its m_iSchrittweite runs gives false, and RunSlice goes on.
bool CKIEngine::RunTurn(int32_t id, CKIModuleObject& module, int32_t elapsed)
{
    for (int32_t turn = 0; turn < m_iSchrittweite; ++turn) {
        // Looked up before each run because the previous one may have removed the handle;
        // comparing addresses first avoids reading a destroyed module.
        CKIModuleObject* current = GetHandle(id);
        if (current != &module || module.IsStopped())
            return false;
        const bool exempt = id == m_iHandleRunning;
        if (module.GetStatus() & KIST_RUNNING) {
            const uint32_t r = module.Run(m_bIsHandlesStopped && !exempt, elapsed);
            if (r & KIST_ENDED) {
                RemoveHandle(id);
                return false;
            }
            if (m_bDebugMode && DebugChecks(id, module))
                return true;
        } else {
            const uint32_t r = module.Run(elapsed != 0 && !exempt, kKIIdleElapsed);
            if (r & KIST_ENDED) {
                RemoveHandle(id);
                return false;
            }
        }
    }
    return false;
}

void CKIEngine::RunSlice(int32_t elapsed)
{
    if (m_mapModuleObjects.empty())
        return;
    // The next handle is taken before the current one runs: a handle removed by its own run
    // does not disturb the walk.
    for (auto it = m_mapModuleObjects.begin(); it != m_mapModuleObjects.end();) {
        auto next = it;
        ++next;
        const int32_t id = it->first;
        CKIModuleObject* module = it->second.get();
        bool endSlice = false;
        if (module) {
            // The next entry may be removed by this run only if it is this one; remember its id.
            const bool hasNext = next != m_mapModuleObjects.end();
            const int32_t nextId = hasNext ? next->first : 0;
            endSlice = RunTurn(id, *module, elapsed);
            if (endSlice)
                return;
            // Decided from the state before the turn, so a handle the last module has just started
            // waits for the next slice.
            if (!hasNext)
                return;
            // The turn may have changed the map, so the saved id is trusted and not the old
            // iterator. If that handle is gone, the slice ends and the remaining handles wait for
            // the next one.
            next = m_mapModuleObjects.find(nextId);
            if (next == m_mapModuleObjects.end())
                return;
        }
        it = next;
    }
}

bool CKIEngine::DebugChecks(int32_t id, CKIModuleObject& module)
{
    if (!m_pControl)
        return false;
    if (m_pControl->GetDebugPlayer() == m_iPlayer && m_pControl->GetDebugModule() == module.GetModuleID() &&
        m_pControl->GetDebugHandle() == id) {
        // The selected handle's state is sent with the hold at 2; the earlier value comes back so
        // that showing it does not alter the hold.
        const int32_t hold = m_pControl->GetDebugHold();
        m_pControl->SetDebugHold(2);
        m_pControl->OnDebuggerMessage({0, KI_REQ_SELECT, 3, m_iPlayer, module.GetModuleID(), id});
        m_pControl->SetDebugHold(hold);
    }
    // Breakpoints go before watches, so if both would hit, only the breakpoint is reported now. A
    // negative result means no hit; otherwise it becomes the event's last word.
    const int32_t breakpoint = module.CheckBreakpoints();
    if (breakpoint >= 0) {
        m_pControl->SetDebugHold(1);
        SendEvent({0, KI_EVENT_BREAKPOINT_HIT, 4, m_iPlayer, module.GetModuleID(), id, breakpoint});
        return true;
    }
    const int32_t watch = module.CheckWatches();
    if (watch >= 0) {
        m_pControl->SetDebugHold(1);
        SendEvent({0, KI_EVENT_WATCH_HIT, 4, m_iPlayer, module.GetModuleID(), id, watch});
        return true;
    }
    return false;
}

void CKIEngine::ResumeAll()
{
    for (auto& entry : m_mapModuleObjects)
        if (entry.second)
            entry.second->SetStop(0);
}

void CKIEngine::StopOthers(const CKIModuleObject* caller)
{
    for (auto& entry : m_mapModuleObjects) {
        CKIModuleObject* module = entry.second.get();
        // Stops a module only if it has a child and neither the module nor that child is the
        // caller.
        if (module && module != caller && module->GetChild() && module->GetChild() != caller)
            module->SetStop(1);
    }
}

bool CKIEngine::TakeSemaphore(int32_t number)
{
    // One reference serves both the test and the change. Nothing here clears the entry, so a
    // second call for the same number gets false.
    bool& taken = m_bSemaphoren[number];
    if (taken)
        return false;
    taken = true;
    return true;
}

// Creates row and key when they are new. GetGlobal uses Lookup instead, so reading a missing value
// gives 0 and adds no entry.
void CKIEngine::SetGlobal(int32_t row, int32_t key, int32_t value) { m_arrayGlobal[row][key] = value; }

int32_t CKIEngine::GetGlobal(int32_t row, int32_t key) const
{
    const KIIntMap* found = m_arrayGlobal.Lookup(row);
    if (!found)
        return 0;
    const int32_t* value = found->Lookup(key);
    return value ? *value : 0;
}

// Takes the key out and moves each higher key down by one: {0:5, 1:7, 2:9} without key 1 becomes
// {0:5, 1:9}, and 7 is returned. A missing row or key returns 0, just like a stored 0.
int32_t CKIEngine::RemoveGlobal(int32_t row, int32_t key)
{
    KIIntMap* found = m_arrayGlobal.Lookup(row);
    if (!found || found->empty())
        return 0;
    const int32_t* present = found->Lookup(key);
    if (!present)
        return 0;
    // Copied now, because the pointer leads into the map that is replaced below.
    const int32_t removed = *present;
    std::vector<std::pair<int32_t, int32_t>> kept;
    for (const auto& [k, v] : *found)
        if (k != key)
            kept.emplace_back(k > key ? k - 1 : k, v);
    KIIntMap rebuilt;
    for (auto it = kept.rbegin(); it != kept.rend(); ++it)
        rebuilt[it->first] = it->second;
    *found = std::move(rebuilt);
    return removed;
}

namespace {
// A player's engine is saved whole or not at all.
constexpr SavedMember kEngineMembers[] = {
    {"m_arrayGlobal", SavedForm::Element},
    {"m_arrayRessourceXPos", SavedForm::Element},
    {"m_arrayRessourceYPos", SavedForm::Element},
    {"m_arrayRessourceType", SavedForm::Element},
    {"m_arrayUnitXPos", SavedForm::Element},
    {"m_arrayUnitYPos", SavedForm::Element},
    {"m_arrayUnitType", SavedForm::Element},
    {"m_arrayBuildingXPos", SavedForm::Element},
    {"m_arrayBuildingYPos", SavedForm::Element},
    {"m_arrayBuildingType", SavedForm::Element},
    {"m_arrayAttacker", SavedForm::Element},
    {"m_arrayNotAttacker", SavedForm::Element},
    {"m_mapGoto", SavedForm::Element},
    {"m_bSemaphoren", SavedForm::Element},
    {"m_iValues", SavedForm::Element},
    {"m_mapModuleObjects", SavedForm::Element},
    {"m_bIsDebugModule", SavedForm::Int},
    {"m_bIsHandlesStopped", SavedForm::Int},
    {"m_iHandleRunning", SavedForm::Int},
    {"m_iSchrittweite", SavedForm::Int},
    {"m_listGlobal", SavedForm::Element},
    {"m_listBuildingQueue", SavedForm::Element},
    {"m_listRepairerCountQueque", SavedForm::Element},
    {"m_listBuildingEinquartierbar", SavedForm::Element},
    {"m_bDebugMode", SavedForm::Int},
    {"m_iHandleID", SavedForm::Int},
    {"m_Engines", SavedForm::Element},
};
} // namespace

bool CKIEngine::Serialize(CTextArchive& a)
{
    // The names used in the calls below also stand in kEngineMembers, so a new member has to be
    // added in both places.
    CheckSavedMembers(a, "CKIEngine", kEngineMembers);
    if (a.BeginSection("m_arrayGlobal", 0)) {
        a.MapOfMaps(m_arrayGlobal, 0);
        a.EndSection("m_arrayGlobal");
        if (a.IsLoading()) {
            KIRestoreSavedOrder(m_arrayGlobal);
            for (auto& row : m_arrayGlobal)
                KIRestoreSavedOrder(row.second);
        }
    }
    a.MemberFixedArray("m_arrayRessourceXPos", m_arrayRessourceXPos.data(), KI_RESOURCE_SLOTS, 0);
    a.MemberFixedArray("m_arrayRessourceYPos", m_arrayRessourceYPos.data(), KI_RESOURCE_SLOTS, 0);
    a.MemberFixedArray("m_arrayRessourceType", m_arrayRessourceType.data(), KI_RESOURCE_SLOTS, 0);
    a.MemberFixedArray("m_arrayUnitXPos", m_arrayUnitXPos.data(), KI_POSITION_SLOTS, 0);
    a.MemberFixedArray("m_arrayUnitYPos", m_arrayUnitYPos.data(), KI_POSITION_SLOTS, 0);
    a.MemberFixedArray("m_arrayUnitType", m_arrayUnitType.data(), KI_POSITION_SLOTS, 0);
    a.MemberFixedArray("m_arrayBuildingXPos", m_arrayBuildingXPos.data(), KI_POSITION_SLOTS, 0);
    a.MemberFixedArray("m_arrayBuildingYPos", m_arrayBuildingYPos.data(), KI_POSITION_SLOTS, 0);
    a.MemberFixedArray("m_arrayBuildingType", m_arrayBuildingType.data(), KI_POSITION_SLOTS, 0);
    a.MemberFixedArray("m_arrayAttacker", m_arrayAttacker.data(), KI_ATTACKER_LISTS, 0);
    a.MemberFixedArray("m_arrayNotAttacker", m_arrayNotAttacker.data(), KI_ATTACKER_LISTS, 0);
    KIModuleContext* previous = a.GetContext<KIModuleContext>();
    // Makes this engine reachable for the objects handled through the archive below. It is a local
    // variable, so the previous context must be set again before the function returns.
    KIModuleContext handles{this, nullptr, true};
    a.SetContext(&handles);
    a.SerializeIntMap("m_mapGoto", m_mapGoto, 0);
    a.MemberIntBoolMap("m_bSemaphoren", m_bSemaphoren, 0);
    a.SerializeIntMap("m_iValues", m_iValues, 0);
    // Handles from before the load are destroyed first, so they do not mix with the saved ones.
    if (a.IsLoading())
        m_mapModuleObjects.clear();
    a.MemberMap("m_mapModuleObjects", m_mapModuleObjects, 0);
    a.SetContext(previous);
    if (a.IsLoading()) {
        KIRestoreSavedOrder(m_mapGoto);
        KIRestoreSavedOrder(m_bSemaphoren);
        KIRestoreSavedOrder(m_iValues);
        KIRestoreSavedOrder(m_mapModuleObjects);
    }
    a.MemberBool("m_bIsDebugModule", m_bIsDebugModule, 0);
    a.MemberBool("m_bIsHandlesStopped", m_bIsHandlesStopped, 0);
    a.MemberInt("m_iHandleRunning", m_iHandleRunning, 0);
    a.MemberInt("m_iSchrittweite", m_iSchrittweite, 0);
    a.SerializeArray("m_listGlobal", m_listGlobal, 0);
    a.SerializeArray("m_listBuildingQueue", m_listBuildingQueue, 0);
    a.SerializeArray("m_listRepairerCountQueque", m_listRepairerCountQueque, 0);
    a.SerializeArray("m_listBuildingEinquartierbar", m_listBuildingEinquartierbar, 0);
    a.MemberInt("m_bDebugMode", m_bDebugMode, 0);
    // Saved along with the handles, so a module started after loading continues the numbering and
    // does not take the id of a loaded one.
    a.MemberInt("m_iHandleID", m_iHandleID, 0);
    a.MemberList("m_Engines", m_Engines, 0);
    return true;
}
