/*
 * Runs one tree through standing, falling and regrowing. Wood cutters work with it by message:
 * they ask for a cell, register at a work position, draw wood and unregister. GetWood starts the
 * fall when the wood reaches zero, and DoGameTick then carries the tree on until it stands full
 * again. DoFrameTick turns only the shown model and leaves the saved members alone. Bit 0x100 of
 * m_MatchInt marks a tree that still has a free work position.
 */
#include "behaviours/gathering/PropertyTree.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "engine/maths/MathsUtil.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MessageIds.h"
#include "objects/SavegameChecks.h"
#include "path/PathPlanner.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr uint32_t kTreeShowStatus = 3;
constexpr uint32_t kShowStanding = 2;
// Index of the wood entry in the handle's values, not an amount of wood.
constexpr int32_t kWoodValue = 25;
constexpr int32_t kFreeCode = 0x104;
constexpr int32_t kTreeTickMs = 100;
constexpr int32_t kFallStartMs = 1000;
constexpr int32_t kFallEndMs = 1500;
constexpr int32_t kFallFrameMs = 500;
constexpr int32_t kSwayLimit = 50;
constexpr float kGrowthPerTick = 0.0004f;
constexpr float kPiF = 3.14159265358979f;
constexpr float kFallRate = 9.424778f;
constexpr Fixed kTreeHalfCell = 2048;
constexpr Fixed kQuarterCell = 1024;
constexpr int32_t kWorkPositions = 2;
} // namespace

CPropertyTree::CPropertyTree(CHandle* owner) : CProperty(owner) {}

void CPropertyTree::ReadTypeValues(const CValueArray* values)
{
    if (!values)
        return;
    m_TypeMatch = values->GetInt(50003);
    m_WaldFlag = values->GetInt(50001);
    m_WaldSize = values->GetInt(50002);
}

bool CPropertyTree::Init(const CValueArray* values, int32_t, bool)
{
    InitFromValues(values);
    // The sway is saved with the tree: drawn from the game's sequence so that every machine
    // and every load of the level starts it alike.
    if (IGameContext* engine = GameContextOf(m_Handle))
        m_RotCount = engine->NextRandom() * 100 / 32767 - 50;
    // Bit 0x100 is set and the low byte cleared, so the tree starts out free: a type word of
    // 0x2003 becomes 0x2107 and then 0x2100.
    m_MatchInt = m_TypeMatch | kFreeCode;
    m_MatchInt &= ~0xFF;
    m_Handle->SetShowStatus(kTreeShowStatus);
    // One cell: the tree stands on the cell's centre.
    CPoint3D at = m_Handle->GetPos();
    at.m_x = IntToFixed(FixedToInt(at.m_x)) + kTreeHalfCell;
    at.m_z = IntToFixed(FixedToInt(at.m_z)) + kTreeHalfCell;
    m_Handle->SetPosition(at, true, false);
    // BlockCell takes the cell from the handle, so the position has to be set first.
    BlockCell(true);
    m_IsTreeBlocked = true;
    m_Handle->UpdateWorldMatrix();
    CHandleValues& v = m_Handle->GetValues();
    v.SetHasCur(kWoodValue, true);
    v.Fill(kWoodValue);
    m_Handle->SetSelectable(false);
    return true;
}

void CPropertyTree::BlockCell(bool blocked)
{
    if (IGameContext* engine = GameContextOf(m_Handle))
        engine->UpdatePathCell(PATH_MASK_ALL, FixedToInt(m_Handle->GetPosX()), FixedToInt(m_Handle->GetPosZ()), blocked);
}

std::string CPropertyTree::toString()
{
    return std::string("CPropertyTree, Free=") + (IsFree() ? "true" : "false");
}

// GETNEARESTPOS and REGPOS write their answer into the message's own parameters. The result -1
// means an unknown message, but also a REGPOS that found no position.
int32_t CPropertyTree::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_TREE_GETWOOD:
        LogDebug("Nachricht PMSG_TREE_GETWOOD empfangen....!\n");
        return msg.Count() < 1 ? 0 : GetWood(msg.Param(0));
    case PMSG_TREE_GETNEARESTPOS:
        LogDebug("Nachricht PMSG_TREE_GETNEARESTPOS empfangen....!\n");
        GetNearestPos(msg);
        return 0;
    case PMSG_TREE_REGPOS:
        LogDebug("Nachricht PMSG_TREE_REGPOS empfangen....!\n");
        return RegPos(msg);
    case PMSG_TREE_UNREGPOS:
        LogDebug("Nachricht PMSG_TREE_UNREGPOS empfangen....!\n");
        return msg.Count() < 1 ? 0 : UnregPos(msg.Param(0));
    default:
        return -1;
    }
}

// Hands out at most what is left: a request for 10 with 4 left returns 4. The draw that empties
// the tree starts the fall, and the STANDING test keeps later requests from starting it again.
int32_t CPropertyTree::GetWood(int32_t amount)
{
    CHandleValues& v = m_Handle->GetValues();
    // A negative request would give wood back; it takes nothing.
    const int32_t taken = std::clamp(amount, 0, std::max(0, v.GetCurrent(kWoodValue)));
    v.SetCurrent(kWoodValue, v.GetCurrent(kWoodValue) - taken);
    if (v.GetCurrent(kWoodValue) == 0 && m_Status == STANDING) {
        CHandleManager* hm = m_Handle->GetHandleManager();
        if (hm)
            hm->GetSelection().RemoveFromSelection(m_Handle);
        m_Status = FALLING;
        m_MatchInt &= kFreeBit;
        m_Angle = 0.1f;
        m_deltaTime = 0;
        if (hm) {
            hm->Registry().AddOnDemand(m_Handle->GetHID());
            hm->GetEconomy().Feedback().PlaySoundEvent3D("SFX_TREEFALL", m_Handle->GetWorldPos(m_Handle->GetPos()));
        }
        m_Handle->RemoveShowStatus(kShowStanding);
    }
    return taken;
}

// Picks the cell next to the tree on the asker's side, each axis by itself. With the tree in cell
// (10, 10), an asker in (14, 10) gets (11, 10) and one in (3, 20) gets (9, 11).
void CPropertyTree::GetNearestPos(CMessageBlock& msg) const
{
    if (msg.Count() < 2)
        return;
    int32_t a = FixedToInt(msg.Param(0)), b = FixedToInt(msg.Param(1));
    const int32_t c = FixedToInt(m_Handle->GetPosX()), d = FixedToInt(m_Handle->GetPosZ());
    if (a != c)
        a = a < c ? c - 1 : c + 1;
    if (b != d)
        b = b < d ? d - 1 : d + 1;
    msg.SetParam(0, IntToFixed(a) + kTreeHalfCell);
    msg.SetParam(1, IntToFixed(b) + kTreeHalfCell);
}

// Takes the first slot that is empty or already holds this HID and returns its index, or -1 when
// both belong to others.
int32_t CPropertyTree::RegPos(CMessageBlock& msg)
{
    if (msg.Count() < 2)
        return -1;
    // Read first, because parameter 1 is overwritten with the z position below.
    const HID hid = msg.Param(1);
    for (int32_t i = 0; i < kWorkPositions; ++i) {
        if (m_RegPos[i] != HID_INVALID && m_RegPos[i] != hid)
            continue;
        m_RegPos[i] = hid;
        // The two positions lie on a diagonal through the centre: for a centre at 2048 they are
        // 1024 and 3072 on both axes.
        const Fixed offset = i == 0 ? -kQuarterCell : kQuarterCell;
        msg.SetParam(0, m_Handle->GetPosX() + offset);
        msg.SetParam(1, m_Handle->GetPosZ() + offset);
        if (m_RegPos[0] != HID_INVALID && m_RegPos[1] != HID_INVALID)
            m_MatchInt &= ~kFreeBit;
        return i;
    }
    return -1;
}

int32_t CPropertyTree::UnregPos(HID hid)
{
    for (HID& slot : m_RegPos) {
        // An invalid HID would match an empty slot, so it frees nothing.
        if (slot != hid || hid == HID_INVALID)
            continue;
        slot = HID_INVALID;
        // A falling or regrowing tree must not be offered; it gets its free bit back when
        // full-grown.
        if (m_Status == STANDING)
            m_MatchInt |= kFreeCode & ~0xFF;
        return 1;
    }
    return 0;
}

// Each call counts as 100 ms of the fall, whatever ms says. The tree starts to tilt at 1000 ms and
// changes to REGROWING on the sixteenth tick, when m_deltaTime is 1600.
void CPropertyTree::DoGameTick(int32_t ms)
{
    if (m_Status == FALLING) {
        m_deltaTime += kTreeTickMs;
        if (m_deltaTime >= kFallStartMs && m_FallingDuration == 0)
            m_FallingDuration = kFallEndMs - m_deltaTime;
        // Counts down with the ticks: 500 at 1000 ms, 400 at 1100, 0 at 1500. Before that the
        // minimum keeps it at 0, which DoFrameTick takes as no tilt yet.
        m_FallingDuration = std::min(m_FallingDuration, kFallEndMs - m_deltaTime);
        if (m_deltaTime > kFallEndMs) {
            m_Handle->SetZRot(0.0f);
            m_Status = REGROWING;
            m_Handle->SetScale(Vector3(0.0f, 0.0f, 0.0f));
            m_Handle->UpdateWorldMatrix();
            m_FallingDuration = 0;
            m_MatchInt &= ~kFreeBit;
        }
    } else if (m_Status == REGROWING) {
        // Growing from 0 to 1 by 0.0004 takes about 2500 ticks.
        if (m_Handle->GetScale().y < 1.0f) {
            Vector3 scale = m_Handle->GetScale();
            scale += Vector3(kGrowthPerTick, kGrowthPerTick, kGrowthPerTick);
            m_Handle->SetScale(scale);
            m_Handle->UpdateWorldMatrix();
        } else {
            m_Handle->AddShowStatus(kShowStanding);
            m_Handle->GetValues().Fill(kWoodValue);
            if (CHandleManager* hm = m_Handle->GetHandleManager())
                hm->Registry().RemoveOnDemand(m_Handle->GetHID());
            m_Status = STANDING;
            m_MatchInt |= kFreeCode & ~0xFF;
        }
    }
    ProcessEvents(ms);
}

void CPropertyTree::DoFrameTick(int32_t)
{
    if (m_Status == STANDING) {
        if (!m_SwayShown) {
            m_ShownRotCount = m_RotCount;
            m_ShownDelta = delta;
            m_SwayShown = true;
        }
        // Counts hundredths of a degree, one step per frame. The direction turns once the limit is
        // passed, so the sway reaches 51, about half a degree, each way.
        m_ShownRotCount += m_ShownDelta;
        if (std::abs(m_ShownRotCount) > kSwayLimit)
            m_ShownDelta = -m_ShownDelta;
        m_Handle->SetShownXRot(static_cast<float>(m_ShownRotCount) * kPiF / 18000.0f);
        m_Handle->UpdateWorldMatrix();
    } else if (m_Status == FALLING && m_FallingDuration != 0) {
        // The fall time left as the step counts it, less the time since the tree's last step.
        const CHandleManager* hm = m_Handle->GetHandleManager();
        const int32_t since = hm ? std::max(0, hm->Tick().GetSinceLastGameTick(m_Handle)) : 0;
        const int32_t left = std::max(0, m_FallingDuration - since);
        // The angle grows with the square of the time, so the fall gathers speed: with 300 ms left
        // s is 0.2 and the angle 0.377 radians, with 0 left it is 2.356, or 135 degrees.
        const float s = static_cast<float>(kFallFrameMs - left) * 0.001f;
        m_Handle->SetShownZRot(s * s * kFallRate);
        m_Handle->UpdateWorldMatrix();
    }
}

bool CPropertyTree::SerializeMembers(CTextArchive& archive)
{
    archive.MemberInt("m_WaldFlag", m_WaldFlag, 0);
    archive.MemberInt("m_WaldSize", m_WaldSize, 0);
    archive.MemberInt("m_RotCount", m_RotCount, 0);
    archive.MemberIntArray("m_RegPos", m_RegPos, 2, 0);
    archive.MemberInt("delta", delta, 0);
    archive.MemberInt("m_Status", m_Status, 0);
    archive.MemberFloat("m_Angle", m_Angle, 0);
    archive.MemberInt("m_deltaTime", m_deltaTime, 0);
    // Kept from before the read: a cell that is already blocked must not be blocked a second time.
    const bool wasBlocked = m_IsTreeBlocked;
    archive.MemberBool("m_IsTreeBlocked", m_IsTreeBlocked, 0);
    archive.MemberInt("m_FallingDuration", m_FallingDuration, 0);
    // A loaded tree blocks its cell again.
    if (archive.IsLoading() && m_IsTreeBlocked && !wasBlocked)
        BlockCell(true);
    return true;
}

bool CPropertyTree::SerializeChecksumMembers(CTextArchive& archive)
{
    archive.MemberIntArray("m_RegPos", m_RegPos, 2, 0);
    archive.MemberInt("m_Status", m_Status, 0);
    return archive.MemberInt("m_deltaTime", m_deltaTime, 0);
}

bool CPropertyTree::CheckLoaded(const CHandleManager& manager) const
{
    // Wood cutters stand at the work positions.
    bool ok = CProperty::CheckLoaded(manager);
    // The call stands before && so that it still runs for the second cutter after an earlier
    // failure.
    for (HID cutter : m_RegPos)
        ok = CheckLoadedHID(manager, m_Handle->GetHID(), "m_RegPos", cutter, SavedKind::Walker) && ok;
    return ok;
}
