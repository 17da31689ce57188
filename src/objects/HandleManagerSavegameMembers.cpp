// Savegame members of the handle manager that have a form or a check of their own: the castle
// lots with their planners and the pattern engine.
#include "objects/HandleManager.h"

#include "core/Logger.h"
#include "core/RecordForms.h"
#include "core/TextArchive.h"
#include "objects/FogState.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/ManagerRecords.h"
#include "objects/SavedMembers.h"
#include "objects/Tournament.h"
#include "world/PatternMatrix.h"

#include <list>

// Runs in both directions. Each savegame member is one array over all lots, while the game keeps
// this state lot by lot, so the values pass through local arrays: filled from the lots, handed to
// the archive, then checked and put back. handleSet chooses a shorter form with only offsets,
// owners and planners.
void CHandleManager::SerializeLineTool(CTextArchive& a, bool handleSet)
{
    const bool loading = a.IsLoading();
    // The engine comes before the planners because the end of this method relies on it: planners
    // are given its address, and tower plans are looked up in it with FindTower.
    if (!handleSet)
        a.Member("m_PatternEngine", m_Castle->PatternEngine(), 0);
    IntXY offsets[CASTLE_LOT_SLOTS];
    int32_t owners[CASTLE_LOT_SLOTS];
    std::unique_ptr<CCastlePlanner> planners[CASTLE_LOT_SLOTS];
    CBitGrid masks[CASTLE_LOT_SLOTS];
    std::list<int32_t> removes[CASTLE_LOT_SLOTS];
    std::list<int32_t> adds[CASTLE_LOT_SLOTS];
    std::list<int32_t> replaced[CASTLE_LOT_SLOTS];
    std::list<AddTowerRequest> towers[CASTLE_LOT_SLOTS];
    std::list<int32_t> towersGone[CASTLE_LOT_SLOTS];
    for (int32_t i = 0; i < CASTLE_LOT_SLOTS; ++i) {
        CastleLot& lot = *m_Castle->Lots().GetLot(i);
        // Origin and owner are copied in both directions. Planner, mask and lists are copied only
        // when saving, so a load starts with null planners and empty lists.
        offsets[i] = {lot.originX, lot.originZ};
        owners[i] = lot.owner;
        if (!loading) {
            // A unique_ptr cannot be copied, so the lot gives its planner away here and has none
            // until the last loop returns it. Nothing in between may use lot.planner.
            planners[i] = std::move(lot.planner);
            masks[i] = lot.mask;
            removes[i].assign(m_Castle->Lots().PlannedRemoveLists()[i].begin(), m_Castle->Lots().PlannedRemoveLists()[i].end());
            adds[i].assign(m_Castle->Lots().AddPatternLists()[i].begin(), m_Castle->Lots().AddPatternLists()[i].end());
            replaced[i].assign(m_Castle->Lots().RemovePatternLists()[i].begin(), m_Castle->Lots().RemovePatternLists()[i].end());
            towers[i].assign(m_Castle->Lots().AddTowerLists()[i].begin(), m_Castle->Lots().AddTowerLists()[i].end());
            towersGone[i].assign(m_Castle->Lots().RemoveTowerLists()[i].begin(), m_Castle->Lots().RemoveTowerLists()[i].end());
        }
    }
    // A planner's matrices cannot be larger than the map in castle cells.
    PatternMatrixLimit limit{(m_LevelXSize + CASTLE_CELL_SIDE - 1) / CASTLE_CELL_SIDE,
                             (m_LevelZSize + CASTLE_CELL_SIDE - 1) / CASTLE_CELL_SIDE};
    // The limit above rounds up, so a partly covered cell counts: with a cell side of 4, a level
    // 130 wide allows (130 + 3) / 4 = 33 cells. The previous context is kept so that it can be put
    // back.
    PatternMatrixLimit* const previousLimit = a.GetContext<PatternMatrixLimit>();
    a.SetContext(&limit);
    a.MemberFixedArray("m_LineToolOffset", offsets, CASTLE_LOT_SLOTS, 0);
    // The two forms hold owners and planners in opposite order. Keep both orders, as the order of
    // calls is the order of the elements written.
    if (handleSet) {
        a.MemberIntArray("m_LineToolOwner", owners, CASTLE_LOT_SLOTS, 0);
        a.MemberFixedArray("m_LineTool", planners, CASTLE_LOT_SLOTS, 0);
    } else {
        a.MemberFixedArray("m_LineTool", planners, CASTLE_LOT_SLOTS, 0);
        a.MemberIntArray("m_LineToolOwner", owners, CASTLE_LOT_SLOTS, 0);
        a.MemberFixedArray("m_PatternFOGGrid", masks, CASTLE_LOT_SLOTS, 0);
        a.MemberFixedArray("m_PlannedRemoveList", removes, CASTLE_LOT_SLOTS, 0);
        // Older savegames have no line being drawn.
        a.MemberFixedArray("m_LineToolLastClick", m_Castle->Lots().LineToolLastClicks(), CASTLE_LOT_SLOTS, -1);
        // Older savegames have no template plan and no lot changing hands.
        if (!loading || a.HasMember("m_AddPatternList"))
            a.MemberFixedArray("m_AddPatternList", adds, CASTLE_LOT_SLOTS, 0);
        // Older savegames plan no corner, tower or entrance.
        if (!loading || a.HasMember("m_AddTowerList")) {
            // m_AddTowerList stands for all three lists: a savegame that has it is expected to
            // hold these two as well, so they are checked by name before they are read.
            static constexpr SavedMember kPlanMembers[] = {
                {"m_RemovePatternList", SavedForm::Element},
                {"m_RemoveTowerList", SavedForm::Element},
            };
            if (loading)
                CheckSavedMembers(a, "CHandleManager", kPlanMembers);
            a.MemberFixedArray("m_RemovePatternList", replaced, CASTLE_LOT_SLOTS, 0);
            a.MemberFixedArray("m_AddTowerList", towers, CASTLE_LOT_SLOTS, 0);
            a.MemberFixedArray("m_RemoveTowerList", towersGone, CASTLE_LOT_SLOTS, 0);
        }
        if (!loading || a.HasMember("m_LineToolAssimilate")) {
            // These two go straight between the archive and the lots, without local copies, so the
            // loop below does not touch them.
            a.Member("m_LineToolAssimilate", m_Castle->Lots().LineToolAssimilate(), 0);
            a.MemberIntArray("m_LineToolNewOwner", m_Castle->Lots().LineToolNewOwners(), CASTLE_LOT_SLOTS, 0);
        }
    }
    // The context points to a local variable and must be replaced before this method returns.
    a.SetContext(previousLimit);
    for (int32_t i = 0; i < CASTLE_LOT_SLOTS; ++i) {
        CastleLot& lot = *m_Castle->Lots().GetLot(i);
        if (!loading) {
            // Saving must leave the running game as it was: without this step every lot would lose
            // its planner.
            lot.planner = std::move(planners[i]);
            continue;
        }
        // In the short form the loaded values are read and dropped, and the lots keep what they
        // have.
        if (handleSet)
            continue;
        CCastlePlanner* planner = planners[i].get();
        if (planner) {
            const RectRecord& area = planner->GetBuildingArea();
            // Origin and mask are saved apart from the planner and must agree with it. With a cell
            // side of 4, a planner of 5 columns and 3 rows needs a mask of 20 by 12. A lot without
            // a planner skips this test.
            const bool fits = area.left == offsets[i].x && area.bottom == offsets[i].y &&
                              masks[i].GetXSize() == planner->GetColumns() * CASTLE_CELL_SIDE &&
                              masks[i].GetYSize() == planner->GetRows() * CASTLE_CELL_SIDE;
            if (!fits) {
                Logger().Warning("CHandleManager: Bauplatz %d passt nicht zu seinem Burgplaner, verworfen.\n", i);
                // The load is marked as failed but the loop goes on, so one pass logs the bad
                // entries of all lots. The lot itself stays, without a planner.
                a.SetLoadFailed();
                planners[i].reset();
            }
        }
        // Valid owners are -1 and the lists from 0 to HANDLE_LIST_PLAYER_COUNT - 1.
        if (owners[i] < -1 || owners[i] >= HANDLE_LIST_PLAYER_COUNT) {
            Logger().Warning("CHandleManager: Bauplatz %d geh\xF6rt Spieler %d, verworfen.\n", i, owners[i]);
            a.SetLoadFailed();
            owners[i] = -1;
        }
        lot.owner = owners[i];
        lot.originX = offsets[i].x;
        lot.originZ = offsets[i].y;
        lot.mask = masks[i];
        lot.planner = std::move(planners[i]);
        if (lot.planner)
            lot.planner->SetEngine(&m_Castle->PatternEngine());
        m_Castle->Lots().PlannedRemoveLists()[i].assign(removes[i].begin(), removes[i].end());
        // assign replaces the old content, so a savegame without this member leaves the list empty
        // instead of keeping plans from before the load.
        m_Castle->Lots().AddPatternLists()[i].assign(adds[i].begin(), adds[i].end());
        m_Castle->Lots().RemovePatternLists()[i].assign(replaced[i].begin(), replaced[i].end());
        m_Castle->Lots().RemoveTowerLists()[i].assign(towersGone[i].begin(), towersGone[i].end());
        // A plan record names its lot's cell and tower record, which must be there.
        std::vector<AddTowerRequest>& plans = m_Castle->Lots().AddTowerLists()[i];
        plans.clear();
        for (const AddTowerRequest& r : towers[i]) {
            const CastleLot* own = m_Castle->Lots().GetLot(r.LineToolID);
            // The order of the tests matters: the lot is tested before its planner, and the
            // planner before its cell. Tower types 0, 1 and 2 pass.
            const bool valid = own && r.TowerType >= 0 && r.TowerType <= 2 && own->planner && own->planner->IsValidCell(r.row, r.col) &&
                               m_Castle->PatternEngine().FindTower(r.TowerID) != nullptr;
            if (!valid) {
                Logger().Warning("CHandleManager: Turmplan von Spieler %d auf Burgfeld %d/%d ohne Turm, verworfen.\n", i,
                                 r.row, r.col);
                // Only this plan is left out; the remaining plans of the list are still taken
                // over.
                a.SetLoadFailed();
                continue;
            }
            plans.push_back(r);
        }
    }
    // A game saved after its lots were set up does not set them up again.
    if (loading && !handleSet)
        m_Castle->Lots().SetLineToolInitialized(true);
}
