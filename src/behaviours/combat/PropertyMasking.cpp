/*
 * Masks a unit while it stands near trees and is not fighting, and fades its model to match.
 * DoGameTick decides this anew each tick and calls Mask or Unmask, which messages can also
 * trigger. Both set a target alpha and pass through Finished, which sets the status; the tick then
 * moves the current alpha towards the target.
 */
#include "behaviours/combat/PropertyMasking.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleStatus.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/VisualProxy.h"
#include "world/SectorGrid.h"

#include <algorithm>

namespace {
constexpr uint32_t kMaskingMatchValue = 260002;
constexpr uint32_t kMaskingNoMaskStatus = STATUS_ISMOUNTED | STATUS_ISMOUNTEDONBOAT | STATUS_SWIMMING | STATUS_DIVING;
constexpr int32_t kMaskingHudRefresh = 512;
constexpr Fixed kMaskingTreeRange = 2 * 4096;
// The step is per tick, whatever the tick's length, so a full fade between 1.0 and 0.5 takes about
// ten ticks.
constexpr float kMaskedAlpha = 0.5f, kMaskingAlphaStep = 0.05f;
} // namespace

bool CPropertyMasking::Init(const CValueArray* values, int32_t, bool)
{
    if (values)
        StoreMatchInt(values->GetInt(kMaskingMatchValue));
    m_IsMasked = m_IsBusy = false;
    CHandleManager* hm = m_Handle->GetHandleManager();
    // Remembered so that DoGameTick notices when the local player changes.
    m_DummyAktPlayer = hm ? hm->GetLocalPlayer() : 0;
    return true;
}

int32_t CPropertyMasking::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_MASKING_STARTMASKING:
        Mask();
        return 0;
    case PMSG_MASKING_ENDMASKING:
        Unmask();
        return 0;
    case PMSG_MASKING_MASKING_FINISHED:
        Finished(true);
        return 0;
    case PMSG_MASKING_DEMASKING_FINISHED:
        Finished(false);
        return 0;
    case PMSG_MASKING_SHOWEFFEKT:
        return 0;
    case PMSG_MASKING_DEMASK_IMMEDIATELY:
        return 1;
    default:
        return -1;
    }
}

void CPropertyMasking::Mask()
{
    // The early return makes it cheap to call this on every tick among trees.
    if (m_IsMasked || m_Handle->HasStatus(kMaskingNoMaskStatus))
        return;
    m_IsMasked = true;
    m_TargetAlpha = kMaskedAlpha;
    m_IsBusy = true;
    Finished(true);
}

// Has no such test, so repeated calls run Finished again; DoGameTick checks before calling.
void CPropertyMasking::Unmask()
{
    m_IsMasked = false;
    m_TargetAlpha = 1.0f;
    m_IsBusy = true;
    Finished(false);
}

void CPropertyMasking::Finished(bool masked)
{
    m_Handle->SetStatus(STATUS_MASKED, masked);
    m_Handle->RefreshHudIfSelected(kMaskingHudRefresh);
    m_IsBusy = false;
    m_Handle->SetStatus(STATUS_DONTCHANGEANIM, false);
}

void CPropertyMasking::DoGameTick(int32_t ms)
{
    ProcessEvents(ms);
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return;
    if (hm->GetLocalPlayer() != m_DummyAktPlayer) {
        m_DummyAktPlayer = hm->GetLocalPlayer();
        // Who is looking decides how a masked unit is drawn: half transparent if the local player
        // shares the owner's view, otherwise with alpha 1.0.
        if (m_IsMasked)
            m_TargetAlpha = hm->GetFog().HasSharedView(m_Handle->GetHandleList(), m_DummyAktPlayer) ? kMaskedAlpha : 1.0f;
    }
    const CSectorGrid* grid = hm->GetSectorGrid();
    MatchRule trees;
    trees.m_Mode = MM_HL_TREELIST;
    // Without a grid no tree is found, and the unit counts as being in the open.
    const bool nearTree = grid && grid->FindNearest(m_Handle->GetPos(), trees, kMaskingTreeRange, m_Handle->GetHandleList(), -1);
    // Leaving the trees unmasks once: unmasking on every tick would also clear the animation lock
    // that another behaviour of the unit (a kill, a spell) holds.
    if (m_Handle->HasStatus(STATUS_FIGHTING) || !nearTree) {
        // The status is tested as well as the flag, so the two can't stay apart.
        if (m_IsMasked || m_Handle->HasStatus(STATUS_MASKED))
            Unmask();
    } else {
        Mask();
    }
    if (m_CurAlpha != m_TargetAlpha) {
        // Moves one step and stops at the target: from 0.52 towards 0.5 the result is 0.5, not
        // 0.47.
        m_CurAlpha = m_CurAlpha < m_TargetAlpha ? std::min(m_CurAlpha + kMaskingAlphaStep, m_TargetAlpha)
                                                : std::max(m_CurAlpha - kMaskingAlphaStep, m_TargetAlpha);
        m_CurAlpha = std::clamp(m_CurAlpha, kMaskedAlpha, 1.0f);
        if (IVisualProxy* proxy = m_Handle->GetRenderHandle())
            proxy->SetAlpha(m_CurAlpha);
    }
}

// Both alphas are saved, so a fade under way continues after loading.
bool CPropertyMasking::SerializeMembers(CTextArchive& a)
{
    a.MemberInt("m_DummyAktPlayer", m_DummyAktPlayer, 0);
    a.MemberBool("m_IsBusy", m_IsBusy, 0);
    a.MemberBool("m_IsMasked", m_IsMasked, 0);
    a.MemberFloat("m_CurAlpha", m_CurAlpha, 0);
    a.MemberFloat("m_TargetAlpha", m_TargetAlpha, 0);
    return true;
}
