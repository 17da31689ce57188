// Castle planning and building placement: the commands check the sender, the lot and the costs
// and hand the planning to the world map's castle tools.
#include "core/Fixed.h"
#include "core/Logger.h"
#include "engine/maths/Vector3.h"
#include "game/GameEngine.h"
#include "game/GameFeedback.h"
#include "objects/BuildingClick.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/PlayerCommands.h"
#include "objects/PropertyIds.h"
#include "objects/VisualProxy.h"
#include "world/CastleLots.h"
#include "world/CastleTools.h"
#include "world/WallLineTools.h"

#include <algorithm>
#include <cstring>

namespace {
constexpr int32_t PAY_FULL = -100;
constexpr int32_t BUILDING_CLICK_WORDS = 11;
constexpr int32_t kGuiPatternClickDone = 181;

bool IsCastlePlayer(int32_t p) { return p >= 0 && p < CASTLE_LOT_SLOTS; }
// Buildings, wall pieces and towers may be marked for removal with the castle plan.
bool IsRemovable(const CHandle& h)
{
    return h.HasProperty(PROPERTY_BUILDING, true) || h.HasProperty(PROPERTY_PATTERN, true) ||
           h.HasProperty(PROPERTY_TOWER, true);
}
void TintHandle(CHandle& h, float r, float g, float b)
{
    if (IVisualProxy* render = h.GetRenderHandle())
        render->SetColor(r, g, b, 1.0f);
}
} // namespace

int32_t CPlayerCommands::OwnLotSlot(const CMessageBlock& cmd) const
{
    const int32_t slot = cmd.Param(0);
    const CastleLot* lot = cmd.Count() >= 1 ? m_Manager.Castle().Lots().GetLot(slot) : nullptr;
    if (!lot || !lot->planner)
        return -1;
    if (!MayActFor(lot->owner)) {
        Refuse(cmd, "Burgbauplatz eines anderen Spielers");
        return -1;
    }
    return slot;
}

void CPlayerCommands::LineTool(const CMessageBlock& cmd)
{
    const int32_t slot = OwnLotSlot(cmd);
    if (cmd.Count() < 6 || slot < 0)
        return;
    const Vector3 world(static_cast<float>(cmd.Param(4)), 0.0f, static_cast<float>(cmd.Param(5)));
    m_Manager.Castle().Tools().LineToolStep(slot, cmd.Param(1), cmd.Param(2), cmd.Param(3), world);
    // The local player's HUD holds its tool until its click is done.
    if (m_Manager.Castle().Lots().GetLot(slot)->owner == m_Manager.GetLocalPlayer())
        m_Manager.GetEconomy().Feedback().SendToolbarMessage({kGuiPatternClickDone, 0});
}

void CPlayerCommands::LineToolCancel(const CMessageBlock& cmd)
{
    const int32_t slot = OwnLotSlot(cmd);
    if (cmd.Count() < 3 || slot < 0)
        return;
    m_Manager.Castle().Tools().CancelLine(slot, cmd.Param(1), cmd.Param(2));
}

void CPlayerCommands::SetBuildingClick(const CMessageBlock& cmd)
{
    if (cmd.Count() < BUILDING_CLICK_WORDS)
        return;
    BuildingClick click;
    click.player = cmd.Param(0);
    if (!IsCastlePlayer(click.player) || !MayActFor(click.player)) {
        Refuse(cmd, "Bauplatz f\xfcr einen anderen Spieler");
        return;
    }
    click.mapX = cmd.Param(1);
    click.mapZ = cmd.Param(2);
    click.guid = cmd.Param(3);
    click.position = CPoint3D(CPoint2D(cmd.Param(4), cmd.Param(5)), 0);
    for (int32_t i = 0; i < 3; ++i)
        click.view[i] = static_cast<float>(cmd.Param(6 + i));
    click.direction = cmd.Param(9);
    click.extra = cmd.Param(10);
    ::SetBuildingClick(m_Manager, click);
}

void CPlayerCommands::BuildAtHandle(const CMessageBlock& cmd)
{
    if (cmd.Count() < 3)
        return;
    const int32_t player = cmd.Param(0);
    if (!IsCastlePlayer(player) || !MayActFor(player)) {
        Refuse(cmd, "Bauplatz f\xfcr einen anderen Spieler");
        return;
    }
    // The place of the player's own object or of a neutral one, never of another player's.
    CHandle* at = AnyHandle(cmd.Param(1));
    if (!at || (at->GetHandleList() < HANDLE_LIST_PLAYER_COUNT && at->GetHandleList() != player))
        return;
    BuildingClick click;
    click.player = player;
    click.mapX = FixedToInt(at->GetPosX());
    click.mapZ = FixedToInt(at->GetPosZ());
    click.guid = cmd.Param(2);
    click.position = CPoint3D(CPoint2D(at->GetPosX(), at->GetPosZ()), 0);
    ::SetBuildingClick(m_Manager, click);
}

void CPlayerCommands::LoadCastleTemplate(const CMessageBlock& cmd)
{
    const int32_t slot = OwnLotSlot(cmd);
    if (cmd.Count() < 2 || slot < 0)
        return;
    m_Manager.Castle().Tools().LoadTemplate(slot, cmd.Param(1));
}

void CPlayerCommands::BuildCastlePlan(const CMessageBlock& cmd)
{
    const int32_t player = cmd.Param(0);
    if (cmd.Count() < 1 || !IsCastlePlayer(player) || !MayActFor(player)) {
        Refuse(cmd, "Burgplan eines anderen Spielers");
        return;
    }
    // The plan's price follows what stands by now. It is paid before the building starts (which
    // leaves nothing to price) and given back when nothing was started.
    m_Manager.Castle().Tools().UpdateCastleCosts(player, false);
    if (!m_Manager.Costs().CanAfford(player, CASTLE_PLAN_GUID, false, -1))
        return;
    m_Manager.Costs().ChargeCosts(player, CASTLE_PLAN_GUID, PAY_FULL);
    if (!m_Manager.Castle().Tools().BuildCastle(player))
        m_Manager.Costs().ChargeCosts(player, CASTLE_PLAN_GUID, -PAY_FULL);
}

void CPlayerCommands::CancelCastlePlan(const CMessageBlock& cmd)
{
    const int32_t slot = OwnLotSlot(cmd);
    if (slot >= 0)
        m_Manager.Castle().Tools().DiscardPlan(slot, true);
}

void CPlayerCommands::PatternCommand(const CMessageBlock& cmd)
{
    const int32_t slot = OwnLotSlot(cmd);
    if (cmd.Count() < 3 || slot < 0)
        return;
    m_Manager.Castle().Tools().PatternCommand(slot, cmd.Param(1), cmd.Param(2));
}

void CPlayerCommands::BuildOnPattern(const CMessageBlock& cmd)
{
    const int32_t player = cmd.Param(0);
    if (cmd.Count() < 4 || !IsCastlePlayer(player) || !MayActFor(player)) {
        Refuse(cmd, "Bau f\xfcr einen anderen Spieler");
        return;
    }
    const GUID guid = cmd.Param(1);
    if (!m_Manager.Costs().CanAfford(player, guid, false, -1))
        return;
    if (m_Manager.Castle().Tools().BuildOnPattern(player, guid, cmd.Param(2), cmd.Param(3)))
        m_Manager.Costs().ChargeCosts(player, guid, PAY_FULL);
}

void CPlayerCommands::ReplacePattern(const CMessageBlock& cmd)
{
    // PCMD_REPLACE_PATTERN names the wall piece first, PCMD_UPGRADE_PATTERN second.
    const int32_t param = cmd.Id() == PCMD_UPGRADE_PATTERN ? 1 : 0;
    if (cmd.Count() <= param)
        return;
    CHandle* piece = OwnUnit(cmd.Param(param));
    if (!piece || !IsCastlePlayer(piece->GetHandleList()))
        return;
    const int32_t cellWord = (FixedToInt(piece->GetPosX()) << 16) | (FixedToInt(piece->GetPosZ()) & 0xFFFF);
    if (!m_Manager.Costs().CanAfford(piece->GetHandleList(), piece->GetTypeGUID(), false, cellWord))
        return;
    if (cmd.Id() == PCMD_UPGRADE_PATTERN)
        m_Manager.Castle().Tools().ConvertToGatehouse(piece->GetHID());
    else
        m_Manager.Castle().Tools().RebuildCastlePart(piece->GetHID());
}

void CPlayerCommands::TogglePlannedRemoval(const CMessageBlock& cmd)
{
    if (cmd.Count() < 4)
        return;
    const int32_t player = cmd.Param(3);
    if (!IsCastlePlayer(player) || !MayActFor(player)) {
        Refuse(cmd, "Abriss f\xfcr einen anderen Spieler");
        return;
    }
    int32_t cellX = cmd.Param(0) / std::max(m_Manager.GetTileSize(0), 1);
    int32_t cellZ = cmd.Param(1) / std::max(m_Manager.GetTileSize(2), 1);
    // TODO: a tower stands for its wall piece (its placed pattern) once castle
    // patterns are placed; until then the tower itself is marked.
    CHandle* h = AnyHandle(cmd.Param(2));
    ICastleTools& tools = m_Manager.Castle().Tools();
    if (h && h->GetHandleList() == player && IsRemovable(*h)) {
        std::vector<HID>& planned = m_Manager.Castle().Lots().PlannedRemoveLists()[player];
        auto it = std::find(planned.begin(), planned.end(), h->GetHID());
        if (it != planned.end()) {
            planned.erase(it);
            TintHandle(*h, 1.0f, 1.0f, 1.0f);
        } else if (!CHandleManagerGuids::IsHeadquartersGuid(h->GetTypeGUID())) {
            planned.push_back(h->GetHID());
            if (player == m_Manager.GetLocalPlayer())
                TintHandle(*h, 1.0f, 0.0f, 0.0f);
        }
        cellX = FixedToInt(h->GetPosX());
        cellZ = FixedToInt(h->GetPosZ());
        tools.DropPlannedAt(player, cellX, cellZ);
        tools.RefreshPlanning(player);
        return;
    }
    tools.DropPlannedAt(player, cellX, cellZ);
}
