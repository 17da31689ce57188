/*
 * Puts a unit on top of a tower, answers how high it stands, and saves its walking state.
 * HandleMessage sends each request to its handler. The shared state is m_IsOnWall, the height
 * above the wall's base: OnPlaceOnWall takes it from GetTowerLevel, and GetHeight checks it
 * against the tower or converts it to a height above the terrain. Both find the wall through
 * PatternUnder from the unit's current map cell, so nothing here remembers which pattern carries
 * the unit.
 */
#include "behaviours/walls/PropertyPatternWalking.h"

#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleStatus.h"
#include "objects/MessageBlock.h"
#include "objects/MessageIds.h"
#include "objects/PropertyIds.h"
#include "world/CastleLots.h"
#include "world/CastlePlanner.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"
#include "world/PatternEntrance.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr int32_t kWalkerMatchValue = 480001;
constexpr Fixed kTowerLevelTolerance = 4096; // one vertical cell
} // namespace

// Null values are accepted; the match value is then not read here.
bool CPropertyPatternWalking::Init(const CValueArray* values, int32_t, bool)
{
    InitFromValues(values);
    if (values)
        m_MatchInt = values->GetInt(kWalkerMatchValue);
    return true;
}

std::string CPropertyPatternWalking::toString()
{
    char text[96];
    // The hex escape ends at the h, which is no hex digit. A letter from a to f there would be
    // taken into the escape.
    std::snprintf(text, sizeof text, "CPropertyPatternWalking. Status: %s, H\xf6he: %f\n",
                  m_Handle && m_Handle->HasStatus(STATUS_ONWALL) ? "onwall" : "onground",
                  static_cast<double>(FixedToFloat(m_IsOnWall)));
    return text;
}

// -1 means the message is not for this behaviour; retry, fall and reissue answer 0 whatever
// happens.
int32_t CPropertyPatternWalking::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    case PMSG_PATTERNWALKING_PLACE_ON_WALL:
        return OnPlaceOnWall(msg);
    case PMSG_PATTERNWALKING_GET_HEIGHT:
        return GetHeight(msg);
    case PMSG_PATTERNWALKING_GOTO_WALL:
        return OnGotoWall(msg);
    case PMSG_PATTERNWALKING_CLIMB_UP:
        return OnClimbUp(msg);
    case PMSG_PATTERNWALKING_CLIMB_DOWN:
        return OnClimbDown(msg);
    case PMSG_PATTERNWALKING_RETRY:
        OnRetry();
        return 0;
    case PMSG_PATTERNWALKING_FALL:
        FallDown();
        return 0;
    case PMSG_PATTERNWALKING_REISSUE:
        Reissue();
        return 0;
    default:
        return -1;
    }
}

CPattern* CPropertyPatternWalking::PatternUnder() const
{
    CHandleManager* manager = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    if (!manager)
        return nullptr;
    const int32_t x = FixedToInt(m_Handle->GetPos().m_x), z = FixedToInt(m_Handle->GetPos().m_z);
    CHandleManagerCastle& castle = manager->Castle();
    // Where lots overlap, the highest slot wins. A lot that holds the cell but has no pattern
    // there does not end the search.
    for (int32_t slot = CASTLE_LOT_SLOTS - 1; slot >= 0; --slot) {
        const CastleLot* lot = castle.Lots().GetLot(slot);
        if (!lot || !lot->planner || !castle.Lots().LotContains(slot, x, z))
            continue;
        int32_t row = 0, column = 0;
        lot->planner->MapCellToCastleCell(x, z, row, column);
        if (CPattern* pattern = castle.PatternEngine().FindPattern(lot->planner->GetBackupCell(row, column)))
            return pattern;
    }
    return nullptr;
}

Fixed CPropertyPatternWalking::GetTowerLevel(const CPattern* pattern, Fixed h) const
{
    const CPatternEntrance* tower = pattern && pattern->m_TID != 0 ? pattern->GetTowerPattern() : nullptr;
    CHandleManager* manager = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    CHandle* towerHandle = tower && manager ? manager->GetHandle(HID(tower->m_HID), false) : nullptr;
    // Any demolition stage from 0 up counts as broken.
    if (!towerHandle || tower->GetObjectDemolitionStage() > -1)
        return -1;
    const Fixed top = towerHandle->SendMessage(CMessageBlock(PMSG_TOWER_WALLPOINT, {}));
    // Keeps a unit's height steady against small differences: 10000 stays with a top of 12000, but
    // becomes 16000 with a top of 16000. A height of 0 asks for the top itself.
    return h != 0 && std::abs(int64_t(h) - top) < kTowerLevelTolerance ? h : top;
}

// Parameter 0 must be non-zero, or the unit is left unchanged.
int32_t CPropertyPatternWalking::OnPlaceOnWall(const CMessageBlock& msg)
{
    CPattern* pattern = PatternUnder();
    if (!pattern)
        return -1;
    // TODO: the wall walk's own height, for units put onto the wall rather than a tower's top.
    if (msg.Param(0) == 0)
        return -1;
    m_Handle->SetStatus(STATUS_ONWALL, true);
    m_IsOnWall = GetTowerLevel(pattern, 0);
    // Catches the -1 for no standing tower as well as a top lower than one cell.
    if (m_IsOnWall < IntToFixed(1)) {
        // A broken tower carries nobody.
        m_IsOnWall = 0;
        // Killing comes last: the height is already cleared, and the owner is not used afterwards.
        if (CHandleManager* manager = m_Handle->GetHandleManager())
            manager->KillHandle(m_Handle->GetHID());
        return -1;
    }
    m_Handle->SetPosition(m_Handle->GetPos(), true, false);
    m_Handle->SendMessage(CMessageBlock(PMSG_PTTOPT_SETHOMEPOS, {}));
    m_Checkpos = true;
    return 0;
}

// Mode 1 gives the height above the terrain below the unit, mode 2 gives 0 once the tower no
// longer supports the stored height, and other modes give that height as it is.
int32_t CPropertyPatternWalking::GetHeight(const CMessageBlock& msg) const
{
    const int32_t mode = msg.Param(0);
    if (m_IsOnWall == 0)
        return m_IsOnWall;
    const CPattern* pattern = PatternUnder();
    if (mode == 1) {
        CHandleManager* manager = m_Handle->GetHandleManager();
        CHandle* wall = pattern && manager ? manager->GetHandle(HID(pattern->m_HID), false) : nullptr;
        IGameContext* game = GameContextOf(m_Handle);
        // With the wall at 8192, a height of 12288 and terrain at 4096, the result is 16384.
        if (wall && game)
            return WrapAdd(WrapAdd(wall->GetPos().m_y, m_IsOnWall), -game->GetTerrainHeightAt(m_Handle->GetPos()));
        return m_IsOnWall;
    }
    if (mode == 2 && pattern)
        return GetTowerLevel(pattern, m_IsOnWall) == m_IsOnWall ? m_IsOnWall : 0;
    return m_IsOnWall;
}

// The strings are the members' names in the archive, so renaming one changes the saved format.
// m_RetryCounter is not written here.
bool CPropertyPatternWalking::SerializeMembers(CTextArchive& archive)
{
    archive.MemberBool("m_Run", m_Run, 0);
    archive.MemberBool("m_Retry", m_Retry, 0);
    archive.MemberBool("m_Checkpos", m_Checkpos, 0);
    archive.MemberBool("m_isBusy", m_isBusy, 0);
    archive.MemberInt("m_FallDown", m_FallDown, 0);
    archive.MemberInt("m_IsOnWall", m_IsOnWall, 0);
    SerializeMessage(archive, "m_FinalTarget", m_FinalTarget, 0);
    SerializeMessage(archive, "m_FindToTarget", m_FindToTarget, 0);
    archive.MemberInt("m_FinalTargetHID", m_FinalTargetHID, 0);
    archive.MemberInt("m_RegPatternID", m_RegPatternID, 0);
    return true;
}

// Differs from SerializeMembers in two members: m_RetryCounter is added and m_FallDown is left
// out. A new member has to be considered for both lists.
bool CPropertyPatternWalking::SerializeChecksumMembers(CTextArchive& archive)
{
    archive.MemberBool("m_Run", m_Run, 0);
    archive.MemberBool("m_Retry", m_Retry, 0);
    archive.MemberBool("m_Checkpos", m_Checkpos, 0);
    archive.MemberBool("m_isBusy", m_isBusy, 0);
    archive.MemberInt("m_IsOnWall", m_IsOnWall, 0);
    SerializeMessage(archive, "m_FinalTarget", m_FinalTarget, 0);
    SerializeMessage(archive, "m_FindToTarget", m_FindToTarget, 0);
    archive.MemberInt("m_FinalTargetHID", m_FinalTargetHID, 0);
    archive.MemberInt("m_RegPatternID", m_RegPatternID, 0);
    archive.MemberInt("m_RetryCounter", m_RetryCounter, 0);
    return true;
}
