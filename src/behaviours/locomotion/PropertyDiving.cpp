/*
 * Lets a unit dive and surface: messages start either move, which switches status bit,
 * transparency and path plane at once, while the game tick shifts the drawn depth step by step.
 * Dive and GoUp set the phase in m_Status, and DoGameTick ends it when m_DiveCount reaches its
 * limit. STATUS_DIVING on the handle, not m_Status, decides whether stamina drains, and an empty
 * stamina calls GoUp just as the message does.
 */
#include "behaviours/locomotion/PropertyDiving.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "objects/Handle.h"
#include "objects/HandleStatus.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "objects/VisualProxy.h"

#include <cstdio>

namespace diving {
constexpr int32_t kKeyWalk = 250001, kKeyStand = 250002;
constexpr uint16_t kNoRegion = 0xFFFF;
constexpr int32_t kHudAll = -1;
constexpr float kDivedAlpha = 0.6f;
} // namespace diving

CPropertyDiving::CPropertyDiving(CHandle* owner) : CProperty(owner)
{
    if (const IGameContext* engine = owner ? GameContextOf(owner) : nullptr)
        m_DivePPHandleNxN = engine->GetPathPlaneIndex(kDiveWalkFlags);
}

std::string CPropertyDiving::toString()
{
    char text[96];
    // Three numbers at their longest, 11 characters each, make 80 characters in all, so nothing is
    // cut.
    std::snprintf(text, sizeof text, "CPropertyDiving: m_Status=%d m_DivePP=%d, m_OrigPP=%d", m_Status, m_DivePPHandleNxN,
                  m_OrigPPHandleNxN);
    return text;
}

bool CPropertyDiving::Init(const CValueArray* values, int32_t, bool)
{
    if (values) {
        m_DiveStandAnim.Parse(values->GetString(diving::kKeyStand));
        m_DiveWalkAnim = values->GetInt(diving::kKeyWalk);
    }
    // Asked for before any dive, since this is the plane GoUp returns to; a negative answer is
    // stored as 0.
    const int32_t plane = m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_GETPPHANDLE_NXN, {}));
    m_OrigPPHandleNxN = plane < 0 ? 0 : plane;
    return true;
}

int32_t CPropertyDiving::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_DIVING_DIVE: Dive(); return 0;
    case PMSG_DIVING_GO_UP: GoUp(); return 0;
    case PMSG_DIVING_GETWALKANIM: return m_DiveWalkAnim;
    case PMSG_DIVING_GETSTANDANIM: return m_DiveStandAnim.GetWrapped(msg.Count() > 0 && msg.Param(0) > 0 ? msg.Param(0) : 0);
    default: return -1;
    }
}

void CPropertyDiving::SetDrawnAlpha(float alpha)
{
    if (IVisualProxy* visual = m_Handle->GetRenderHandle())
        visual->SetAlpha(alpha);
}

void CPropertyDiving::Dive()
{
    if (m_Handle->GetValues().GetCurrent(kValueStamina) <= 0 || m_Handle->HasStatus(STATUS_ISMOUNTEDONBOAT))
        return;
    if (m_Handle->GetPathRegion(m_DivePPHandleNxN, -1, -1) == diving::kNoRegion) {
        LogDebug("Hier kann nicht getaucht werden.\n");
        return;
    }
    m_Handle->SetStatus(STATUS_DIVING, true);
    m_Handle->RefreshHudIfSelected(diving::kHudAll);
    // m_DiveCount is left as it is, so a dive ordered while coming up sinks on from the depth
    // reached.
    m_Status = DIVE_GOING_DOWN;
    SetDrawnAlpha(diving::kDivedAlpha);
    m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETPPHANDLE_NXN, {m_DivePPHandleNxN}));
    LogDebug("Tauche ab.\n");
}

void CPropertyDiving::GoUp()
{
    if (!m_Handle->HasStatus(STATUS_DIVING))
        return;
    m_Handle->SetStatus(STATUS_DIVING, false);
    m_Handle->RefreshHudIfSelected(diving::kHudAll);
    m_Status = DIVE_COMING_UP;
    SetDrawnAlpha(1.0f);
    m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETPPHANDLE_NXN, {m_OrigPPHandleNxN}));
    LogDebug("Tauche auf.\n");
}

void CPropertyDiving::DoGameTick(int32_t ms)
{
    // Stamina goes first: if it runs out, GoUp changes m_Status and the depth already rises in
    // this same tick.
    if (m_Handle->HasStatus(STATUS_DIVING)) {
        CHandleValues& values = m_Handle->GetValues();
        values.AddScaled(kValueStamina, -10, 10);
        if (values.GetCurrent(kValueStamina) <= 0)
            GoUp();
    }
    bool surfaced = false;
    if (m_Status == DIVE_GOING_DOWN) {
        m_DiveCount = WrapAdd(m_DiveCount, -kDiveStep);
        // From 0 the steps give -204, -408, -612, -816 and -1020; the next, -1224, is below
        // kDiveDepth and is cut to -1024.
        if (m_DiveCount < kDiveDepth) {
            m_DiveCount = kDiveDepth;
            m_Status = DIVE_DOWN;
        }
    } else if (m_Status == DIVE_COMING_UP) {
        m_DiveCount = WrapAdd(m_DiveCount, kDiveStep);
        // From -1024 the sixth step gives 200 and ends the climb. Exactly 0 does not end it: from
        // -204 the first step gives 0, and only the second, 204, does.
        if (m_DiveCount > 0) {
            m_Status = DIVE_SURFACE;
            m_DiveCount = 0;
            m_Handle->SetYOffset(0);
            surfaced = true;
        }
    }
    if (!surfaced)
        m_Handle->SetYOffset(m_DiveCount);
    ProcessEvents(ms);
}

bool CPropertyDiving::SerializeMembers(CTextArchive& archive)
{
    archive.MemberInt("m_DiveCount", m_DiveCount, 0);
    archive.MemberInt("m_DivePPHandleNxN", m_DivePPHandleNxN, 0);
    archive.MemberObject("m_DiveStandAnim", m_DiveStandAnim, 0);
    archive.MemberInt("m_DiveWalkAnim", m_DiveWalkAnim, 0);
    archive.MemberInt("m_OrigPPHandleNxN", m_OrigPPHandleNxN, 0);
    return archive.MemberInt("m_Status", m_Status, 0);
}
