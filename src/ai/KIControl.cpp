/*
 * Keeps one script engine per player and a shared set of module templates, and drives them for the
 * game. Starting a module looks up the player's engine and the template by id, then hands the
 * template to the engine; if either is missing, the call fails. Loading a saved game reads the
 * module database first, then rebuilds the engines, and only then restores the pause, stop and
 * random state.
 */
#include "ai/KIControl.h"

#include "ai/KIGameHandler.h"
#include "core/TextArchive.h"
#include "objects/SavedMembers.h"

#include <cstdio>

int32_t CKIControlBase::HandleMessage(const std::vector<int32_t>& block)
{
    if (block.size() >= 3 && block[0] == KI_CONNECTION_ANNOUNCEMENT && block[1] == 1) {
        for (int32_t& connection : m_iConnection) {
            // -1 marks a free place: the first announcement fills entry 0, the next entry 1, and a
            // third changes nothing.
            if (connection == -1) {
                connection = block[2];
                break;
            }
        }
    }
    return 0;
}

void CKIControlBase::CloseConnections()
{
    if (m_Socket)
        m_Socket->CloseAll();
}

CKIControl::CKIControl(CGameEngine* engine, bool debug) : m_GameEngine(engine), m_bDebug(debug ? 1 : 0)
{
    m_Natives.SetReceiver(std::make_unique<CKIGameHandler>(engine));
}

CKIControl::~CKIControl()
{
    // The link is told first, while the control is still whole, so that it can forget the control
    // before anything is torn down.
    if (m_Socket)
        m_Socket->ControlGone();
    Shutdown();
}

void CKIControl::Shutdown()
{
    m_mapTemplates.clear();
    for (auto& engine : m_pKIEngines)
        engine.reset();
    // Released last, so the receiver still exists while the engines are being destroyed.
    m_Natives.ReleaseReceiver();
}

bool CKIControl::CreateEngine(int32_t player)
{
    if (player < 0 || player >= KI_PLAYERS)
        return false;
    auto& slot = m_pKIEngines[static_cast<size_t>(player)];
    // The old engine is destroyed before its successor is built. The decrement balances the
    // increment below, so replacing one of three engines leaves the count at 3.
    if (slot) {
        slot.reset();
        m_iEngineCount -= 1;
    }
    slot = std::make_unique<CKIEngine>(player, this, m_bDebug != 0, KI_RUNS_PER_SLICE);
    m_bKiStopped = false;
    m_iEngineCount += 1;
    return true;
}

void CKIControl::DeleteEngine(int32_t player)
{
    if (player >= 0 && player < KI_PLAYERS)
        m_pKIEngines[static_cast<size_t>(player)].reset();
}

void CKIControl::DeleteAllEngines()
{
    for (int32_t player = 0; player < KI_PLAYERS; ++player)
        DeleteEngine(player);
    // Lifts a pause as well, so engines created afterwards are not held by the old state.
    m_iKiPaused = 0;
}

CKIEngine* CKIControl::GetEngine(int32_t player) const
{
    return player >= 0 && player < KI_PLAYERS ? m_pKIEngines[static_cast<size_t>(player)].get() : nullptr;
}

int32_t CKIControl::Tick()
{
    // While paused, the last known count is returned although no engine runs.
    if (m_iKiPaused == 1 || m_iKiPaused == 2)
        return m_iEngineCount;
    int32_t run = 0;
    for (auto& engine : m_pKIEngines) {
        if (!engine)
            continue;
        engine->Tick(3, 20);
        ++run;
    }
    // Recounted from the slots, which also accounts for engines deleted since the last run.
    m_iEngineCount = run;
    return run;
}

const CKIModuleObject* CKIControl::FindTemplate(int32_t moduleId) const
{
    // Lookup gives a pointer to the stored unique_ptr, or null for an unknown id, so it is checked
    // before get() is called.
    const auto* found = m_mapTemplates.Lookup(moduleId);
    return found ? found->get() : nullptr;
}

bool CKIControl::StartModule(int32_t player, int32_t moduleId)
{
    CKIEngine* engine = GetEngine(player);
    const CKIModuleObject* moduleTemplate = FindTemplate(moduleId);
    // The chain stops at the first null, so AddHandle runs only with both an engine and a
    // template. Any negative result counts as failure.
    return engine && moduleTemplate && engine->AddHandle(moduleTemplate, nullptr) >= 0;
}

bool CKIControl::StartModuleWithParams(int32_t player, int32_t moduleId, const std::vector<int32_t>& params)
{
    CKIEngine* engine = GetEngine(player);
    const CKIModuleObject* moduleTemplate = FindTemplate(moduleId);
    return engine && moduleTemplate && engine->AddHandle(moduleTemplate, &params) >= 0;
}

bool CKIControl::RunModuleToEnd(int32_t player, int32_t moduleId, const std::vector<int32_t>* params)
{
    CKIEngine* engine = GetEngine(player);
    const CKIModuleObject* moduleTemplate = FindTemplate(moduleId);
    // Only -1 means failure here, whereas the start methods treat every negative result as one.
    return engine && moduleTemplate && engine->RunModuleToEnd(moduleTemplate, params) != -1;
}

namespace {
constexpr SavedMember kControlMembers[] = {
    {"m_iKiPaused", SavedForm::Int},
};
// The oldest stored savegames hold only the pause state.
constexpr SavedMember kLaterControlMembers[] = {
    {"StartKIControl0", SavedForm::Element}, {"StartKIControl1", SavedForm::Element},
    {"StartKIControl2", SavedForm::Element}, {"StartKIControl3", SavedForm::Element},
    {"StartKIControl4", SavedForm::Element}, {"StartKIControl5", SavedForm::Element},
    {"StartKIControl6", SavedForm::Element}, {"StartKIControl7", SavedForm::Element},
    {"m_bKiStopped", SavedForm::Int},        {"m_iRandomSeed", SavedForm::Int},
};
} // namespace

bool CKIControl::Serialize(CTextArchive& a)
{
    CheckSavedMembers(a, "CKIControl", kControlMembers);
    // A save with none of the later members is accepted as an old one; a single one present makes
    // the whole list subject to the check.
    if (HoldsAnySavedMember(a, kLaterControlMembers))
        CheckSavedMembers(a, "CKIControl", kLaterControlMembers);
    // Comes before the engine slots are read, so that the templates are in place when the engines
    // restore their state.
    if (a.IsLoading())
        LoadModuleDatabase(KI_MODULE_DATABASE);
    char name[32];
    for (int32_t i = 0; i < KI_PLAYERS; ++i) {
        std::snprintf(name, sizeof name, "StartKIControl%d", i);
        if (!a.IsLoading()) {
            // Written for a player without an engine too; that section stays empty, and loading
            // takes its lack of children as the sign to create none.
            a.BeginSection(name, 0);
            if (CKIEngine* engine = GetEngine(i))
                engine->Serialize(a);
            a.EndSection(name);
            continue;
        }
        if (!a.HasMember(name))
            continue;
        a.BeginSection(name, 0);
        // Only a slot saved with an engine gets one: a game loaded and saved again gives the
        // same text, and no engine runs for a player that had none.
        const CTextArchiveNode* slot = a.GetCurrent();
        if (slot && slot->GetChildCount() > 0) {
            CreateEngine(i);
            GetEngine(i)->Serialize(a);
        }
        a.EndSection(name);
    }
    a.MemberInt("m_iKiPaused", m_iKiPaused, -1);
    // Must stay after the slot loop: CreateEngine clears this flag, and reading it here lets the
    // saved value win.
    a.MemberBool("m_bKiStopped", m_bKiStopped, -1);
    a.MemberInt("m_iRandomSeed", m_iRandomSeed, -1);
    return true;
}

int32_t CKIControl::NextRandom()
{
    // Computed unsigned, so that overflow wraps modulo 2^32 instead of being undefined. Seed 1
    // gives 214013 + 2531011 = 2745024, which is kept whole as the next seed, while the caller
    // gets 2745024 >> 16 = 41.
    const uint32_t next = static_cast<uint32_t>(m_iRandomSeed) * 214013u + 2531011u;
    m_iRandomSeed = static_cast<int32_t>(next);
    return static_cast<int32_t>((next >> 16) & 0x7FFFu);
}
