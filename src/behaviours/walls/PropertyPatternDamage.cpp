// CPropertyPattern: hit points and demolition stages of the pieces, how damage spreads to the
// pieces around, the cells a standing wall blocks, and upgrades.
#include "behaviours/walls/PropertyPattern.h"

#include "core/Point3D.h"
#include "engine/maths/Matrix4.h"
#include "game/GameContext.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "path/PathPlanner.h"
#include "world/CastleLots.h"
#include "world/Pattern.h"
#include "world/PatternEngine.h"
#include "world/PatternEntrance.h"

#include <algorithm>
#include <cstdlib>

namespace {
// Turns hits on a wall into lost hit points, works out from them how ruined a piece is, and keeps
// the path cells in step. A hit changes one piece's PatternSubTileState in OnHit; UpdateDamage
// then derives the stages and the owner's total, and SpreadDamage raises stages nearby, reaching
// pieces of neighbouring patterns by message to the object that owns them. m_PieceStages holds the
// simulation's stage, and OnApplyPieceStage later copies it to the pattern for display.
// UpdateDamage and RestoreStagesFromHitpoints turn hit points into stages, ResetPieceHitpoints
// turns stages back into hit points, so a change to one formula must be matched in the others.
constexpr int32_t kWallShowStageDelayMs = 1000;
constexpr int32_t kWallCastleCellSize = 3;
// ApplyUpgrades uses only how many of these the player owns, so their order here has no effect.
constexpr GUID kWallUpgradeGuids[] = {9180, 9185, 9580, 9585, 9980, 9985};

// The larger of the truncated whole-unit differences in x and z.
int32_t PieceFlatDistance(const Vector3& a, const Vector3& b)
{
    // Each difference is cut to whole units before the comparison: offsets of 2.9 in x and -1.5 in
    // z become 2 and 1, giving 2. Height is ignored.
    return std::max(std::abs(static_cast<int32_t>(a.x - b.x)), std::abs(static_cast<int32_t>(a.z - b.z)));
}
} // namespace

Vector3 CPropertyPattern::PieceCentre(const CPattern& pattern, int32_t piece)
{
    Vector3 centre;
    const CPatternObject* object = pattern.GetPieceObject(piece);
    Matrix4 placed;
    if (object)
        Mat4Multiply(placed, object->GetMatrix(), pattern.GetWorldMatrix());
    else
        placed = pattern.GetWorldMatrix();
    // Carrying the local origin through the combined matrix yields the piece's world position. A
    // piece without an object falls back to the pattern's own origin.
    Vec3TransformCoord(centre, Vector3{0.0f, 0.0f, 0.0f}, placed);
    return centre;
}

int32_t CPropertyPattern::NearestPiece(const CPattern& pattern, const Vector3& point) const
{
    int32_t best = -1, bestDistance = 0;
    for (int32_t i = 0; i < pattern.m_NumSubTiles; ++i) {
        const int32_t d = PieceFlatDistance(PieceCentre(pattern, i), point);
        // The strict comparison lets the lowest index win a tie. The result stays -1 only when the
        // pattern has no pieces, which callers must allow for.
        if (best == -1 || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

int32_t CPropertyPattern::Share() const
{
    const CPattern* pattern = GetPattern();
    if (!pattern || pattern->m_NumSubTiles <= 0)
        return 0;
    // Integer division drops the remainder: a maximum of 1000 over 3 pieces gives 333 each, so an
    // undamaged wall sums to 999.
    return m_Handle->GetValues().GetMax(VALUE_HITPOINTS) / pattern->m_NumSubTiles;
}

int32_t CPropertyPattern::IsStanding(bool ignoreLeaf, bool onlyFullyDemolished) const
{
    const CPattern* pattern = GetPattern();
    size_t count = m_PieceStages.size();
    if (ignoreLeaf && count > 0)
        --count;
    for (size_t i = 0; i < count; ++i) {
        const int32_t stage = m_PieceStages[i];
        if (stage == -1)
            continue;
        if (!onlyFullyDemolished)
            return -1;
        // The last stage is the count minus one. A piece without stages would compare against -1,
        // but it has already been passed over above.
        if (pattern && stage == pattern->GetPieceDemolitionStageCount(static_cast<int32_t>(i)) - 1)
            return -1;
    }
    return 1;
}

// The mere presence of a parameter selects the fully demolished test; its value is not read.
int32_t CPropertyPattern::OnIsStanding(CMessageBlock& msg) { return IsStanding(false, msg.Count() != 0); }

void CPropertyPattern::UpdateDamage()
{
    CPattern* pattern = GetPattern();
    if (!pattern)
        return;
    const int32_t share = Share();
    int64_t sum = 0;
    bool damaged = false, allDemolished = true;
    for (int32_t i = 0; i < pattern->m_NumSubTiles; ++i) {
        const PatternSubTileState* state = pattern->GetPieceState(i);
        const int32_t hp = state ? state->m_Hitpoints : 0;
        const int32_t n = pattern->GetPieceDemolitionStageCount(i);
        sum += hp;
        // The lowest quarter of a share is stretched over the piece's stages. With a share of 400
        // and 5 stages, 101 hit points are intact, 100 give stage 0, 50 give (400 - 200) * 4 / 400
        // = 2, and 0 gives 4, the last.
        if (hp > share / 4) {
            SetPieceStage(*pattern, i, -1);
        } else {
            // In 64 bits: hit points near the 32-bit range must not overflow the product.
            const int32_t stage = share == 0 ? -1 : static_cast<int32_t>((int64_t(share) - 4 * int64_t(hp)) * (n - 1) / share);
            SetPieceStage(*pattern, i, stage);
            damaged = true;
        }
        // Must follow SetPieceStage, because for a piece with stages the answer is read from the
        // stage just stored. A single piece that is not razed keeps the wall standing.
        if (!IsPieceRazed(*pattern, i))
            allDemolished = false;
    }
    CHandleValues& values = m_Handle->GetValues();
    values.SetCurrent(VALUE_HITPOINTS, static_cast<int32_t>(std::clamp<int64_t>(sum, 0, INT32_MAX)));
    m_Hitpoints = values.GetCurrent(VALUE_HITPOINTS);
    if (damaged)
        ClearMatchBits(INTACT);
    else
        SetMatchBits(INTACT);
    // The building grid is left alone here; only the path cells follow the damage at once.
    UpdatePathCells(!allDemolished, false);
}

// Writes m_PieceStages directly, so unlike SetPieceStage it starts no timer, asks no tower and
// leaves the match bits as they are.
void CPropertyPattern::RestoreStagesFromHitpoints()
{
    CPattern* pattern = GetPattern();
    if (!pattern)
        return;
    const int32_t share = Share();
    for (int32_t i = 0; i < pattern->m_NumSubTiles && i < static_cast<int32_t>(m_PieceStages.size()); ++i) {
        const PatternSubTileState* state = pattern->GetPieceState(i);
        const int32_t hp = state ? state->m_Hitpoints : 0;
        const int32_t n = pattern->GetPieceDemolitionStageCount(i);
        int32_t stage = -1;
        // The cap matters for a piece without stages: with n = 0 the division can truncate to 0,
        // and the minimum brings it back to -1.
        if (hp <= share / 4 && share != 0)
            stage = std::min(static_cast<int32_t>((int64_t(share) - 4 * int64_t(hp)) * (n - 1) / share), n - 1);
        // A stage raised by damage nearby may lie above what its hit points say.
        m_PieceStages[static_cast<size_t>(i)] = std::max(m_PieceStages[static_cast<size_t>(i)], stage);
    }
}

int32_t CPropertyPattern::OnUpdateDamage(CMessageBlock&)
{
    UpdateDamage();
    return 1;
}

// Refits hit points to the stored stage, for one piece or for the whole pattern when piece is -1,
// then sums the pieces again for the owner. An intact piece gets its full share back, so light
// damage above the quarter mark is wiped out.
int32_t CPropertyPattern::ResetPieceHitpoints(int32_t piece)
{
    CPattern* pattern = GetPattern();
    if (!pattern)
        return 0;
    const int32_t share = Share();
    int64_t sum = 0;
    for (int32_t i = 0; i < pattern->m_NumSubTiles; ++i) {
        PatternSubTileState* state = pattern->GetPieceState(i);
        if (!state)
            continue;
        if (piece == -1 || piece == i) {
            const int32_t m = pattern->GetPieceDemolitionStageCount(i) - 1;
            const int32_t s = i < static_cast<int32_t>(m_PieceStages.size()) ? m_PieceStages[static_cast<size_t>(i)] : -1;
            // Inverse of the formula in UpdateDamage: with a share of 400 and 5 stages, m is 4 and
            // stage 2 gives 400 * 2 / 4 / 4 = 50, which converts back to stage 2. Rounding down
            // never yields a lower stage on the way back.
            if (s > -1 && m > 0)
                state->m_Hitpoints = static_cast<int32_t>(int64_t(share) * (m - s) / m / 4);
            else // a piece without demolition stages is never at its last one
                state->m_Hitpoints = m >= 0 && s == m ? 0 : share;
        }
        sum += state->m_Hitpoints;
    }
    const int32_t total = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, INT32_MAX));
    m_Handle->GetValues().SetCurrent(VALUE_HITPOINTS, total);
    return total;
}

int32_t CPropertyPattern::OnResetPieceHitpoints(CMessageBlock& msg) { return ResetPieceHitpoints(msg.Param(0)); }

// Stores a stage for a piece of this pattern, or passes the request to the owner of another one.
// The tower check comes first and can drop the request, leaving the old stage in place; a stage of
// -1 skips that check, so a repair gets through.
void CPropertyPattern::SetPieceStage(CPattern& pattern, int32_t piece, int32_t stage)
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    if (pattern.m_TID != 0 && stage >= 0 && manager)
        if (const CPatternEntrance* tower = pattern.GetTowerPattern())
            if (CHandle* towerHandle = manager->GetHandle(HID(tower->m_HID), false))
                if (towerHandle->SendMessage(CMessageBlock(PMSG_TOWER_GET_DEMOLITION, {})) <= 0)
                    return; // a wall under a tower shows damage only after its tower does
    if (pattern.m_PID != m_PID) {
        if (CHandle* other = manager ? manager->GetHandle(HID(pattern.m_HID), false) : nullptr)
            other->SendMessage(CMessageBlock(PMSG_PATTERN_SET_PIECE_STAGE, {piece, stage}));
        return;
    }
    if (piece < 0 || piece >= static_cast<int32_t>(m_PieceStages.size()))
        return;
    // Spread damage may ask for more stages than this piece has. For a piece without stages the
    // cap is -1, so it stays marked intact.
    stage = std::min(stage, pattern.GetPieceDemolitionStageCount(piece) - 1);
    const int32_t old = m_PieceStages[static_cast<size_t>(piece)];
    m_PieceStages[static_cast<size_t>(piece)] = stage;
    if (stage >= 0)
        ClearMatchBits(INTACT);
    // Only a real change starts a timer. UpdateDamage sets the stages of the whole pattern on each
    // run, and unchanged pieces would otherwise queue needless messages.
    if (stage != old)
        AddTimer(kWallShowStageDelayMs, CMessageBlock(PMSG_PATTERN_APPLY_PIECE_STAGE, {piece, stage}), false, OWN_TIMER_GROUP);
    // TODO: the dust cloud and the collapse sound come with the pattern render handle's effect
    // points.
}

// Stages live in the behaviour of the object owning the pattern, so those of a neighbour are asked
// for by message. A neighbour without an object counts as intact.
int32_t CPropertyPattern::GetPieceStage(const CPattern& pattern, int32_t piece) const
{
    if (pattern.m_PID != m_PID) {
        CHandleManager* manager = m_Handle->GetHandleManager();
        CHandle* other = manager ? manager->GetHandle(HID(pattern.m_HID), false) : nullptr;
        return other ? other->SendMessage(CMessageBlock(PMSG_PATTERN_GET_PIECE_STAGE, {piece})) : -1;
    }
    return piece >= 0 && piece < static_cast<int32_t>(m_PieceStages.size()) ? m_PieceStages[static_cast<size_t>(piece)]
                                                                           : -1;
}

bool CPropertyPattern::IsPieceRazed(CPattern& pattern, int32_t piece) const
{
    const int32_t stages = pattern.GetPieceDemolitionStageCount(piece);
    if (stages > 0)
        return GetPieceStage(pattern, piece) == stages - 1;
    // Stairs, arms and knots have no rubble to show: they stand until their hit points are gone.
    const PatternSubTileState* state = pattern.GetPieceState(piece);
    return !state || state->m_Hitpoints <= 0;
}

int32_t CPropertyPattern::OnGetPieceStage(CMessageBlock& msg)
{
    const CPattern* pattern = GetPattern();
    return pattern ? GetPieceStage(*pattern, msg.Param(0)) : -1;
}

int32_t CPropertyPattern::OnSetPieceStage(CMessageBlock& msg)
{
    if (CPattern* pattern = GetPattern())
        SetPieceStage(*pattern, msg.Param(0), msg.Param(1));
    return 1;
}

// Brings the displayed stage up to the simulation's. The stage is read from m_PieceStages, not
// from the message, so when several changes fall within one delay the first timer shows the newest
// stage and the later ones find nothing to do.
int32_t CPropertyPattern::OnApplyPieceStage(CMessageBlock& msg)
{
    CPattern* pattern = GetPattern();
    const int32_t piece = msg.Param(0);
    if (msg.Count() != 2 || !pattern || piece < 0 || piece >= static_cast<int32_t>(m_PieceStages.size()))
        return -1;
    const int32_t shown = pattern->GetPieceDemolitionStage(piece);
    const int32_t stage = m_PieceStages[static_cast<size_t>(piece)];
    if (shown == stage)
        return -1;
    // A gate piece other than the leaf is about to show its first damage. The leaf is then broken
    // in stage, display and hit points together, without waiting for a timer; at 0 hit points it
    // no longer draws the hits in OnHit.
    if (shown == -1 && IsGate() && piece != GATE_LEAF) {
        if (IsClosed()) {
            CMessageBlock open(PMSG_PATTERN_GATE_OPEN, {-1});
            OnGate(open, false);
        }
        if (pattern->m_NumSubTiles == 4) {
            // Any other piece's first damage breaks the leaf.
            m_PieceStages[GATE_LEAF] = 0;
            pattern->SetPieceDemolitionStage(GATE_LEAF, 0);
            if (PatternSubTileState* leaf = pattern->GetPieceState(GATE_LEAF))
                leaf->m_Hitpoints = 0;
        }
    }
    pattern->SetPieceDemolitionStage(piece, stage);
    const int32_t last = pattern->GetPieceDemolitionStageCount(piece) - 1;
    if (shown == -1 && stage != -1) {
        // Registered units look for other places; connected walls are the castle's to name.
        ReleaseAll(msg);
    } else if (shown == last) {
        // The piece showed its last stage and now shows another, so it stands again and its cells
        // must be blocked anew, this time in the building grid too.
        UpdatePathCells(true, true);
    }
    LogDebug("Mauerteil %d zeigt Stufe %d\n", piece, stage);
    return 1;
}

// Adds the signed first parameter to one piece's hit points, so a negative value is damage. The
// piece is chosen by impact point, or at random when none is given.
int32_t CPropertyPattern::OnHit(CMessageBlock& msg)
{
    CPattern* pattern = GetPattern();
    if (!pattern || pattern->m_NumSubTiles <= 0)
        return 0;
    IGameContext* game = GameContextOf(m_Handle);
    const int32_t delta = msg.Param(0);
    Vector3 impact{0.0f, 0.0f, 0.0f};
    if (msg.Count() == 4)
        impact = Vector3{static_cast<float>(msg.Param(1)), static_cast<float>(msg.Param(2)), static_cast<float>(msg.Param(3))};
    else if (delta != 0 && game)
        impact = PieceCentre(*pattern, game->NextRandom() % pattern->m_NumSubTiles);
    int32_t piece = NearestPiece(*pattern, impact);
    // The impact point does not count on a four-piece gate: the leaf takes the hits while it has
    // hit points, after that one of pieces 0 to 2 is drawn.
    if (IsGate() && pattern->m_NumSubTiles == 4) {
        const PatternSubTileState* leaf = pattern->GetPieceState(GATE_LEAF);
        piece = leaf && leaf->m_Hitpoints > 0 ? GATE_LEAF : (game ? game->NextRandom() % 3 : 0);
    }
    if (PatternSubTileState* state = pattern->GetPieceState(piece))
        state->m_Hitpoints = static_cast<int32_t>(std::max<int64_t>(int64_t(state->m_Hitpoints) + delta, 0));
    // Must run before the spread, which needs the stage that results from the new hit points.
    // Repairs do not spread.
    UpdateDamage();
    if (delta < 0)
        SpreadDamage(piece, GetPieceStage(*pattern, piece));
    return 0;
}

// Raises weaker damage around a piece, in this pattern and its neighbours. It sets stages without
// calling itself for the pieces it raises, so the damage does not run on along the wall.
void CPropertyPattern::SpreadDamage(int32_t piece, int32_t stage)
{
    CPattern* pattern = GetPattern();
    CHandleManager* manager = m_Handle->GetHandleManager();
    if (!pattern || !manager || piece < 0 || piece >= pattern->m_NumSubTiles)
        return;
    const Vector3 centre = PieceCentre(*pattern, piece);
    const float cell = static_cast<float>(manager->GetTileSize(0));
    CPattern* around[1 + CPattern::NEIGHBOUR_COUNT] = {pattern};
    CPatternEngine& engine = manager->Castle().PatternEngine();
    for (int32_t side = 0; side < CPattern::NEIGHBOUR_COUNT; ++side)
        around[1 + side] = engine.FindPattern(pattern->GetNeighbourPID(side));
    for (CPattern* other : around) {
        if (!other)
            continue;
        for (int32_t i = 0; i < other->m_NumSubTiles; ++i) {
            if (other == pattern && i == piece)
                continue;
            const Vector3 c = PieceCentre(*other, i);
            // The x and z distances are added here, so a diagonal neighbour is farther away than
            // in PieceFlatDistance: one cell off in both directions counts as two cells.
            const float d = static_cast<float>(std::abs(static_cast<int32_t>(c.x - centre.x)) +
                                               std::abs(static_cast<int32_t>(c.z - centre.z)));
            const int32_t current = GetPieceStage(*other, i);
            int32_t raised = -2;
            // From stage 4, pieces within 1.5 cells rise to at least 3 and those within 2.5 cells
            // to at least 1. Stages are never lowered, and a source at stage 0 or -1 raises
            // nothing.
            if (d <= 1.5f * cell && current < stage - 1)
                raised = stage - 1;
            else if (d <= 2.5f * cell && current < stage - 3)
                raised = stage - 3;
            if (raised == -2)
                continue;
            SetPieceStage(*other, i, raised);
            // The hit points must follow the raised stage. Otherwise the owner's next UpdateDamage
            // would work out the old, lower stage from them and undo the spread.
            if (CHandle* h = manager->GetHandle(HID(other->m_HID), false))
                h->SendMessage(CMessageBlock(PMSG_PATTERN_RESET_PIECE_HITPOINTS, {i}));
        }
    }
}

int32_t CPropertyPattern::OnSpreadDamage(CMessageBlock& msg)
{
    SpreadDamage(msg.Param(0), msg.Param(1));
    return 0;
}

// Updates the 3 by 3 path cells under the pattern; grid also writes the building grid. Without a
// lot of the same owner whose planner accepts the pattern's row and column, nothing changes.
void CPropertyPattern::UpdatePathCells(bool standing, bool grid)
{
    CPattern* pattern = GetPattern();
    CHandleManager* manager = m_Handle->GetHandleManager();
    IGameContext* game = GameContextOf(m_Handle);
    if (!pattern || !manager)
        return;
    const CastleLot* lot = nullptr;
    for (int32_t slot = 0; slot < CASTLE_LOT_SLOTS; ++slot)
        if (const CastleLot* l = manager->Castle().Lots().GetLot(slot);
            l && l->owner == m_Handle->GetHandleList() && l->planner && l->planner->IsValidCell(pattern->m_row, pattern->m_col))
            lot = l;
    if (!lot)
        return;
    for (int32_t i = 0; i < kWallCastleCellSize; ++i)
        for (int32_t j = 0; j < kWallCastleCellSize; ++j) {
            const int32_t x = lot->originX + pattern->m_col * kWallCastleCellSize + i;
            // Castle rows run towards lower z. With originZ 40 and row 2, j from 0 to 2 gives z
            // 33, 32 and 31.
            const int32_t z = lot->originZ - pattern->m_row * kWallCastleCellSize - j - 1;
            const bool passable = pattern->IsCellPassable(j, i);
            // Cells the pattern leaves passable are not touched. The others are blocked only while
            // the wall stands and the piece nearest to the cell's centre is not razed, so a breach
            // opens cell by cell.
            if (!passable && game) {
                bool blocked = false;
                if (standing) {
                    const Vector3 cellCentre{(static_cast<float>(x) + 0.5f) * static_cast<float>(manager->GetTileSize(0)), 0.0f,
                                             (static_cast<float>(z) + 0.5f) * static_cast<float>(manager->GetTileSize(2))};
                    const int32_t piece = NearestPiece(*pattern, cellCentre);
                    blocked = piece < 0 || !IsPieceRazed(*pattern, piece);
                }
                game->UpdatePathCell(-1, x, z, blocked);
            }
            if (grid && (!passable || IsGate()))
                manager->Costs().SetBuildingGridCell(x, z, standing, true);
        }
    if (game && game->GetPathPlanner())
        game->GetPathPlanner()->FlushDirtyRegion();
    // Comes after the loop, so that the gate's own cells are handled on top of the general
    // blocking written there.
    if (standing && IsGate())
        UpdateGateCells();
}

int32_t CPropertyPattern::OnUpdatePathCells(CMessageBlock& msg)
{
    UpdatePathCells(msg.Param(0) != 0, true);
    return 1;
}

void CPropertyPattern::ApplyUpgrades(const std::vector<GUID>& upgrades)
{
    if (m_StageLoaded) {
        m_StageLoaded = false;
        return;
    }
    int32_t stage = -1;
    // Counts owned upgrades starting from -1: none gives -1, any two give stage 1.
    for (GUID guid : kWallUpgradeGuids)
        if (std::find(upgrades.begin(), upgrades.end(), guid) != upgrades.end())
            ++stage;
    SetUpgradeStage(stage);
}

int32_t CPropertyPattern::SetUpgradeStage(int32_t stage)
{
    CPattern* pattern = GetPattern();
    // A lower stage is refused, but an equal one runs through and refits the hit points again.
    if (!pattern || stage < pattern->GetUpgradeStage())
        return -1;
    if (stage < 0)
        ClearMatchBits(UPGRADE_SHOWN);
    else
        SetMatchBits(UPGRADE_SHOWN);
    pattern->SetUpgradeStage(stage);
    // Demolition stages survive the upgrade: hit points are first refitted to them, then
    // UpdateDamage renews the total, the match bits and the path cells.
    ResetPieceHitpoints(-1);
    UpdateDamage();
    // The gate's present position is applied again for the new stage. The match bit is flipped
    // before the call and put back if OnGate answers -1, so a refusal leaves the gate marked as it
    // was.
    if (IsGate()) {
        if (IsClosed()) {
            ClearMatchBits(GATE_CLOSED);
            CMessageBlock close(PMSG_PATTERN_GATE_CLOSE, {-1});
            if (OnGate(close, true) == -1)
                SetMatchBits(GATE_CLOSED);
        } else {
            SetMatchBits(GATE_CLOSED);
            CMessageBlock open(PMSG_PATTERN_GATE_OPEN, {-1});
            if (OnGate(open, false) == -1)
                ClearMatchBits(GATE_CLOSED);
        }
    }
    return 0;
}
