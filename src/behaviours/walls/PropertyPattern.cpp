// CPropertyPattern: binding, the message table, registrations on the wall walk, docked handles
// and the queries. Damage lives in PropertyPatternDamage.cpp, gate, pitch and rise in
// PropertyPatternGate.cpp.
#include "behaviours/walls/PropertyPattern.h"

#include "core/Point3D.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "engine/maths/Matrix4.h"
#include "game/GameContext.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerCastle.h"
#include "objects/HandleValues.h"
#include "objects/MessageIds.h"
#include "world/Pattern.h"
#include "world/PatternDef.h"
#include "world/PatternEngine.h"
#include "world/PatternEntrance.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace {
constexpr uint32_t kWallTypeMatchValue = 420001;
constexpr uint32_t kWallShowStatus = 0x400002;
// Wait in milliseconds before a binding or gate message that the piece sends itself by timer.
constexpr int32_t kWallBindDelayMs = 100;
constexpr Fixed kWallCell = 4096;
// The wall walk's nearest point must lie within a third of a cell of the place asked for.
constexpr Fixed kWallWalkPointReach = 4096 / 3;
// One and a half cells: the search for a free place covers a square of three by three cells about
// the piece.
constexpr Fixed kWallSearchHalf = 6144;
} // namespace

// HandleMessage walks these rows from the top and calls the first handler whose id matches. A
// handler without a row here is never reached by message.
const CPropertyPattern::MessageRow CPropertyPattern::kMessages[] = {
    {PMSG_PATTERN_SETPID, &CPropertyPattern::OnSetPIDMsg},
    {PMSG_PATTERN_FIND_DOCKPOS, &CPropertyPattern::OnFindDockPos},
    {PMSG_PATTERN_GET_DOCKPOS, &CPropertyPattern::OnGetDockPos},
    {PMSG_PATTERN_REGISTER, &CPropertyPattern::OnRegister},
    {PMSG_PATTERN_GETREGPOS, &CPropertyPattern::OnGetRegPos},
    {PMSG_PATTERN_UNREGISTER, &CPropertyPattern::OnUnregister},
    {PMSG_PATTERN_RELEASE_ALL, &CPropertyPattern::ReleaseAll},
    {PMSG_PATTERN_RISE, &CPropertyPattern::OnRise},
    {PMSG_PATTERN_GET_RISE, &CPropertyPattern::OnGetRise},
    {PMSG_PATTERN_GET_PID, &CPropertyPattern::OnGetPID},
    {PMSG_PATTERN_HAS_ENTRANCE, &CPropertyPattern::OnHasEntrance},
    {PMSG_PATTERN_HIT, &CPropertyPattern::OnHit},
    {PMSG_PATTERN_UPDATE_DAMAGE, &CPropertyPattern::OnUpdateDamage},
    {PMSG_PATTERN_RESET_PIECE_HITPOINTS, &CPropertyPattern::OnResetPieceHitpoints},
    {PMSG_PATTERN_ADD_DOCKED, &CPropertyPattern::OnAddDocked},
    {PMSG_PATTERN_REMOVE_DOCKED, &CPropertyPattern::OnRemoveDocked},
    {PMSG_PATTERN_WALLPOINT, &CPropertyPattern::OnGetWalkHeight},
    {PMSG_PATTERN_APPLY_PIECE_STAGE, &CPropertyPattern::OnApplyPieceStage},
    {PMSG_PATTERN_GET_PIECE_STAGE, &CPropertyPattern::OnGetPieceStage},
    {PMSG_PATTERN_SET_PIECE_STAGE, &CPropertyPattern::OnSetPieceStage},
    {PMSG_PATTERN_GATE_OPEN, &CPropertyPattern::OnGateOpen},
    {PMSG_PATTERN_GATE_CLOSE, &CPropertyPattern::OnGateClose},
    {PMSG_PATTERN_IS_STANDING, &CPropertyPattern::OnIsStanding},
    {PMSG_PATTERN_SPREAD_DAMAGE, &CPropertyPattern::OnSpreadDamage},
    {PMSG_PATTERN_UPDATE_PATH_CELLS, &CPropertyPattern::OnUpdatePathCells},
    {PMSG_PATTERN_GET_SIDE_POS, &CPropertyPattern::OnGetSidePos},
    {PMSG_PATTERN_POUR_PITCH, &CPropertyPattern::OnPourPitch},
    {PMSG_PATTERN_GET_TOWER_HID, &CPropertyPattern::OnGetTowerHID},
    {PMSG_PATTERN_TOWER_GONE, &CPropertyPattern::OnTowerGone},
    {PMSG_PATTERN_GET_EXIT, &CPropertyPattern::OnGetExit},
};

// An unbound piece has nothing to undo, and when the whole registry is being destroyed the
// clean-up is skipped.
CPropertyPattern::~CPropertyPattern()
{
    CHandleManager* manager = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    if (!manager || m_PID == 0 || manager->Registry().IsDestroyingAll())
        return;
    // Takes back the path cells that the binding entered with UpdatePathCells(true, true); this
    // needs the pattern, which may already be gone.
    if (GetPattern())
        UpdatePathCells(false, true);
    for (const PatternRegistration& r : m_Registrations)
        Retry(r.hid);
}

// Leaves the piece unbound: until PMSG_PATTERN_SETPID brings a PID, GetPattern returns null and
// the handlers that need a pattern refuse.
bool CPropertyPattern::Init(const CValueArray* values, int32_t, bool)
{
    InitFromValues(values);
    if (values)
        m_MatchInt = values->GetInt(kWallTypeMatchValue);
    if (m_Handle) {
        m_Handle->SetShowStatus(kWallShowStatus);
        m_Handle->SetSelectable(true);
    }
    return true;
}

// Looks the pattern up by its PID on every call instead of keeping a pointer, so a removed pattern
// shows as null. Callers have to test for that.
CPattern* CPropertyPattern::GetPattern() const
{
    CHandleManager* manager = m_Handle ? m_Handle->GetHandleManager() : nullptr;
    return manager && m_PID != 0 ? manager->Castle().PatternEngine().FindPattern(m_PID) : nullptr;
}

bool CPropertyPattern::IsGate() const { return HasMatchBits(GATE); }
bool CPropertyPattern::IsClosed() const { return HasMatchBits(GATE_CLOSED); }
bool CPropertyPattern::IsIntact() const { return HasMatchBits(INTACT); }

std::string CPropertyPattern::toString()
{
    char text[96];
    std::snprintf(text, sizeof text, "CPropertyPattern: PID=%d, Registered:%d", m_PID,
                  static_cast<int32_t>(m_Registrations.size()));
    return text;
}

int32_t CPropertyPattern::HandleMessage(CMessageBlock& msg)
{
    for (const MessageRow& row : kMessages)
        if (row.id == msg.Id())
            return (this->*row.handler)(msg);
    return -1;
}

// The pattern gets the new HID at once, so it does not point at the old one while the timer runs.
// The second parameter of 0 makes the later binding a full one, not that of a loaded piece.
void CPropertyPattern::OnOwnerChange(HID, HID newHID)
{
    if (CPattern* pattern = GetPattern())
        pattern->m_HID = static_cast<int32_t>(newHID);
    AddTimer(kWallBindDelayMs, CMessageBlock(PMSG_PATTERN_SETPID, {m_PID, 0}), false, OWN_TIMER_GROUP);
}

// A message without the second parameter counts as a new binding, not as loading.
int32_t CPropertyPattern::OnSetPIDMsg(CMessageBlock& msg)
{
    OnSetPID(msg.Param(0), msg.Count() >= 2 && msg.Param(1) == 1);
    return 0;
}

// Binds the piece to its pattern: HID, piece stages, hit points, path cells and gate state, in
// this order. With loading set, the hit points are left as the archive gave them. An unknown PID
// is still stored, but nothing else happens.
void CPropertyPattern::OnSetPID(int32_t pid, bool loading)
{
    m_PID = pid;
    CPattern* pattern = GetPattern();
    if (!pattern)
        return;
    pattern->m_HID = static_cast<int32_t>(m_Handle->GetHID());
    // A stage of -1 stands for an undamaged piece. A negative piece count is taken as 0, so the
    // size cannot wrap to a huge value.
    m_PieceStages.assign(static_cast<size_t>(std::max(pattern->m_NumSubTiles, 0)), -1);
    for (int32_t i = 0; i < pattern->m_NumSubTiles; ++i)
        m_PieceStages[static_cast<size_t>(i)] = pattern->GetPieceDemolitionStage(i);
    // IsRegPosFree refuses every place on a piece that lacks this bit.
    if (pattern->GetUpgradeStage() > -1)
        SetMatchBits(UPGRADE_SHOWN);
    if (!loading) {
        CHandleValues& values = m_Handle->GetValues();
        // The type's hit points are per piece.
        const int64_t base = int64_t(values.GetModifier(VALUE_HITPOINTS, 0)) * pattern->m_NumSubTiles;
        // Worked out in 64 bits and then limited, as the product may not fit: 500 points and 9
        // pieces give 4500 for the whole wall piece.
        values.AddModifier(VALUE_HITPOINTS, static_cast<int32_t>(std::clamp<int64_t>(base, INT32_MIN, INT32_MAX)),
                           false, 0);
        ResetPieceHitpoints(-1);
        UpdateDamage();
    }
    UpdatePathCells(true, true);
    if (IsGate() && loading) {
        // A loaded gate keeps the state it was saved in; its passage follows that state.
        UpdateGateCells();
    } else if (IsGate()) {
        // The gate handler acts only on a change: flip the bit and ask for the state it had.
        if (IsClosed() && IsStanding(false, false) == 1) {
            // Closed and standing: cleared here, the bit is set again by the close message when
            // the timer runs out.
            ClearMatchBits(GATE_CLOSED);
            AddTimer(kWallBindDelayMs, CMessageBlock(PMSG_PATTERN_GATE_CLOSE, {-1}), false, OWN_TIMER_GROUP);
        } else {
            // Also taken by a closed gate that no longer stands, which therefore ends up open.
            SetMatchBits(GATE_CLOSED);
            AddTimer(kWallBindDelayMs, CMessageBlock(PMSG_PATTERN_GATE_OPEN, {-1}), false, OWN_TIMER_GROUP);
        }
    }
}

// Tells a unit to look for its place again; a unit that no longer exists is passed over.
void CPropertyPattern::Retry(HID hid) const
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    if (CHandle* unit = manager ? manager->GetHandle(hid, false) : nullptr)
        unit->SendMessage(CMessageBlock(PMSG_PATTERNWALKING_RETRY, {}));
}

// Parameters: HID, time label, target x and z, radius. Where two circles overlap, the unit with
// the later label has to retry.
int32_t CPropertyPattern::OnRegister(CMessageBlock& msg)
{
    PatternRegistration added;
    added.hid = msg.Param(0);
    added.timelabel = msg.Param(1);
    added.target = CPoint2D(msg.Param(2), msg.Param(3));
    added.radius = msg.Param(4);
    // Copy first: a retried unit may unregister from within the message.
    const std::vector<PatternRegistration> existing = m_Registrations;
    // An entry labelled 50 gives way to a newcomer labelled 40; with equal labels the newcomer
    // gives way. Circles that just touch do not clash, as the distance has to be less than the sum
    // of the radii.
    for (const PatternRegistration& r : existing)
        if (PointDistance(r.target, added.target) < WrapAdd(r.radius, added.radius))
            Retry(r.timelabel > added.timelabel ? HID(r.hid) : HID(added.hid));
    m_Registrations.push_back(added);
    LogDebug("Registriere auf position %d/%d\n", added.target.m_x, added.target.m_z);
    return 0;
}

// Removes the first entry of the unit and answers -1 if there is none, so a unit registered twice
// has to unregister twice.
int32_t CPropertyPattern::OnUnregister(CMessageBlock& msg)
{
    const auto it = std::find_if(m_Registrations.begin(), m_Registrations.end(),
                                 [&](const PatternRegistration& r) { return r.hid == msg.Param(0); });
    if (it == m_Registrations.end())
        return -1;
    m_Registrations.erase(it);
    return 0;
}

// Does not empty the list itself; an entry goes when its unit answers the retry by unregistering.
int32_t CPropertyPattern::ReleaseAll(CMessageBlock&)
{
    const std::vector<PatternRegistration> existing = m_Registrations;
    for (const PatternRegistration& r : existing)
        Retry(r.hid);
    return 0;
}

// Projects p on every segment of all walk paths, placed by the pattern's matrix, and keeps the
// nearest result. Heights play no part. Returns false, with nearest untouched, when there is no
// definition or no path point.
bool CPropertyPattern::NearestWalkPoint(const CPoint2D& p, CPoint2D& nearest) const
{
    const CPattern* pattern = GetPattern();
    const CPatternDef* def = pattern ? pattern->GetDef() : nullptr;
    if (!def)
        return false;
    bool found = false;
    int64_t best = 0;
    for (int32_t path = 0; path < PATTERN_WALK_PATHS; ++path) {
        const std::vector<Vector3>& points = def->GetWalkPath(path);
        for (size_t i = 0; i < points.size(); ++i) {
            // Each segment's nearest point, in map units.
            Vector3 a, b;
            Vec3TransformCoord(a, points[i], pattern->GetWorldMatrix());
            // The last point is paired with itself, so a path of a single point still counts, as a
            // segment of length 0.
            Vec3TransformCoord(b, points[i + 1 < points.size() ? i + 1 : i], pattern->GetWorldMatrix());
            CPoint3D ma, mb;
            ma.SetFromWorld(a);
            mb.SetFromWorld(b);
            const int64_t dx = int64_t(mb.m_x) - ma.m_x, dz = int64_t(mb.m_z) - ma.m_z;
            const int64_t len2 = dx * dx + dz * dz;
            // How far along the segment the nearest point lies. From (0, 0) to (4096, 0) with p at
            // (1024, 500), t is 1024 and q is (1024, 0). The clamp keeps q between the ends, and a
            // segment of length 0 stays at t = 0 without a division. The product needs 64 bits:
            // one cell already reaches 4096 * 4096 * 4096.
            int64_t t = 0; // of 4096
            if (len2 > 0)
                t = std::clamp<int64_t>(((int64_t(p.m_x) - ma.m_x) * dx + (int64_t(p.m_z) - ma.m_z) * dz) * 4096 / len2,
                                        0, 4096);
            const CPoint2D q(static_cast<Fixed>(ma.m_x + dx * t / 4096), static_cast<Fixed>(ma.m_z + dz * t / 4096));
            const int64_t ex = int64_t(q.m_x) - p.m_x, ez = int64_t(q.m_z) - p.m_z;
            const int64_t d2 = ex * ex + ez * ez;
            if (!found || d2 < best) {
                found = true;
                best = d2;
                nearest = q;
            }
        }
    }
    return found;
}

// Tests a place for a circle of the given radius: on the wall walk, near enough to this piece, not
// held by a stronger registration and not over a damaged piece. It changes nothing, so OnGetRegPos
// can try many places.
bool CPropertyPattern::IsRegPosFree(HID, int32_t timelabel, const CPoint2D& p, Fixed radius) const
{
    const CPattern* pattern = GetPattern();
    // A tile that carries a tower has a TID other than 0 and offers no places.
    if (!pattern || !HasMatchBits(UPGRADE_SHOWN) || pattern->m_TID != 0)
        return false;
    CPoint2D walk;
    if (!NearestWalkPoint(p, walk) || PointDistance(walk, p) > kWallWalkPointReach)
        return false;
    const CPoint3D& own = m_Handle->GetPos();
    // The whole circle has to stay within one and a half cells of the piece's position: a radius
    // of 1024 leaves 6144 - 1024 = 5120 for its centre.
    if (PointDistance(p, own) > WrapSub(kWallCell + kWallCell / 2, radius))
        return false;
    CHandleManager* manager = m_Handle->GetHandleManager();
    for (const PatternRegistration& r : m_Registrations) {
        if (PointDistance(r.target, p) >= WrapAdd(r.radius, radius))
            continue;
        // Only an earlier label may claim a place that is already registered; an equal one loses.
        if (timelabel >= r.timelabel)
            return false;
        // Even an earlier label cannot drive off a unit that has arrived, which shows in its
        // position matching the target exactly.
        const CHandle* unit = manager ? manager->GetHandle(HID(r.hid), false) : nullptr;
        if (unit && unit->GetPos().m_x == r.target.m_x && unit->GetPos().m_z == r.target.m_z)
            return false;
    }
    // No damaged piece under the walk point.
    for (size_t i = 0; i < m_PieceStages.size(); ++i) {
        if (m_PieceStages[i] == -1)
            continue;
        CPoint3D centre;
        centre.SetFromWorld(PieceCentre(*pattern, static_cast<int32_t>(i)));
        // Measured from the walk point, not from p: a damaged piece blocks the square of one cell
        // about its centre, edges included.
        if (std::abs(int64_t(centre.m_x) - walk.m_x) <= kWallCell / 2 && std::abs(int64_t(centre.m_z) - walk.m_z) <= kWallCell / 2)
            return false;
    }
    return true;
}

// Parameters: HID, time label, wanted x and z, radius, greatest distance, and 1 to accept no other
// place. Answers 0 with the place in parameters 2 and 3, which stay as they were if the wanted one
// is free, or -1. Nothing is reserved; the unit still has to register.
int32_t CPropertyPattern::OnGetRegPos(CMessageBlock& msg)
{
    const HID hid = msg.Param(0);
    const int32_t timelabel = msg.Param(1);
    const CPoint2D wanted(msg.Param(2), msg.Param(3));
    const Fixed radius = msg.Param(4);
    const Fixed maxDistance = msg.Param(5);
    // No places while the piece has any rise, when the list is full, or for a negative position.
    if (m_Rise != 0 || !GetPattern() || static_cast<int32_t>(m_Registrations.size()) >= REGISTRATIONS_MAX ||
        wanted.m_x < 0 || wanted.m_z < 0)
        return -1;
    if (IsRegPosFree(hid, timelabel, wanted, radius))
        return 0;
    if (msg.Param(6) == 1)
        return -1;
    // A radius of 0 or less would never step: no search.
    if (radius <= 0)
        return -1;
    IGameContext* game = GameContextOf(m_Handle);
    const CPoint3D& own = m_Handle->GetPos();
    // Doubles as the limit and the best distance so far; -1 means no limit, so the first free
    // place is taken whatever its distance.
    Fixed best = maxDistance;
    CPoint2D found;
    int32_t candidates = 0;
    // One circle's width, so each square of the grid holds one candidate. A radius of 512 gives
    // steps of 1024, 12 on each axis and 144 candidates.
    const Fixed step = WrapAdd(radius, radius);
    for (Fixed u = -kWallSearchHalf; u < kWallSearchHalf; u += step)
        for (Fixed v = -kWallSearchHalf; v < kWallSearchHalf; v += step) {
            // Drawn in separate statements to fix the order, x before z; as arguments of one call
            // their order would be left open by the language.
            const Fixed rx = game ? game->NextRandom() % step : 0;
            const Fixed rz = game ? game->NextRandom() % step : 0;
            // Taking off the radius centres the random shift on the grid point: with a radius of
            // 512, draws from 0 to 1023 shift it by -512 to 511.
            const CPoint2D c(rx - radius + own.m_x + u, rz - radius + own.m_z + v);
            ++candidates;
            const Fixed d = PointDistance(c, wanted);
            if ((best == -1 || d < best) && IsRegPosFree(hid, timelabel, c, radius)) {
                found = c;
                best = d;
            }
        }
    LogDebug("OnGetRegPos(Multi %d, Regs %d)\n", candidates, static_cast<int32_t>(m_Registrations.size()));
    // An accepted place is nearer than the limit, or replaces -1 by a real distance, so an
    // unchanged value means none was found.
    if (best == maxDistance)
        return -1;
    msg.SetParam(2, found.m_x);
    msg.SetParam(3, found.m_z);
    return 0;
}

int32_t CPropertyPattern::OnGetRise(CMessageBlock&) { return m_Rise; }
int32_t CPropertyPattern::OnGetPID(CMessageBlock&) { return m_PID; }

// Two things count as an entrance: the tile's own tower, if it has an entrance index, or a docked
// handle that still exists.
bool CPropertyPattern::HasEntrance() const
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    if (const CPattern* pattern = GetPattern(); pattern && pattern->m_TID != 0)
        if (const CPatternEntrance* tower = pattern->GetTowerPattern(); tower && tower->m_EntranceIndex != -1)
            return true;
    // HIDs of vanished handles may remain in the list, so each is looked up before it counts.
    for (int32_t hid : m_towerHIDs)
        if (manager && manager->GetHandle(HID(hid), false))
            return true;
    return false;
}

int32_t CPropertyPattern::OnHasEntrance(CMessageBlock&) { return HasEntrance() ? 1 : 0; }

// Adds without looking for doubles; OnRemoveDocked takes out one entry at a time.
int32_t CPropertyPattern::OnAddDocked(CMessageBlock& msg)
{
    m_towerHIDs.push_back(msg.Param(0));
    return 1;
}

int32_t CPropertyPattern::OnRemoveDocked(CMessageBlock& msg)
{
    const auto it = std::find(m_towerHIDs.begin(), m_towerHIDs.end(), msg.Param(0));
    if (it == m_towerHIDs.end())
        return -1;
    m_towerHIDs.erase(it);
    return 0;
}

int32_t CPropertyPattern::OnGetWalkHeight(CMessageBlock&)
{
    const CPattern* pattern = GetPattern();
    const CPatternDef* def = pattern ? pattern->GetDef() : nullptr;
    CHandleManager* manager = m_Handle->GetHandleManager();
    if (!def || !manager)
        return 0;
    // The highest point of the tile's walk paths, placed.
    float height = 0.0f;
    // Lets the first point set the height, so that a walk lying wholly below 0 is not reported as
    // 0.
    bool any = false;
    for (int32_t path = 0; path < PATTERN_WALK_PATHS; ++path)
        for (const Vector3& p : def->GetWalkPath(path)) {
            Vector3 w;
            Vec3TransformCoord(w, p, pattern->GetWorldMatrix());
            if (!any || w.y > height)
                height = w.y;
            any = true;
        }
    // A tile size below 1 is taken as 1 to keep the division valid. A height of 80 with a tile
    // size of 40 gives 2 cells, 8192 as Fixed.
    const int32_t cell = std::max(manager->GetTileSize(1), 1);
    return FloatToFixed(height / static_cast<float>(cell));
}

// Replaces the point in parameters 0 and 1 by the place one cell from the piece on the side facing
// that point.
int32_t CPropertyPattern::OnGetSidePos(CMessageBlock& msg)
{
    const CPoint3D& own = m_Handle->GetPos();
    const int64_t dx = int64_t(own.m_x) - msg.Param(0);
    const int64_t dz = int64_t(own.m_z) - msg.Param(1);
    Fixed x = own.m_x, z = own.m_z;
    // The axis with the larger difference decides. For a piece at (40960, 40960) and a point at
    // (30000, 40000), dx is 10960 and dz 960, so x becomes 36864. On an exact diagonal the z axis
    // wins, and a point on the piece itself gives the side of lower z.
    if (std::abs(dz) < dx)
        x = own.m_x - kWallCell;
    else if (std::abs(dz) < -dx)
        x = own.m_x + kWallCell;
    else if (dz < std::abs(dx))
        z = own.m_z + kWallCell;
    else
        z = own.m_z - kWallCell;
    msg.SetParam(0, x);
    msg.SetParam(1, z);
    return 1;
}

// Answers 0 when the tile has no tower.
int32_t CPropertyPattern::OnGetTowerHID(CMessageBlock&)
{
    const CPattern* pattern = GetPattern();
    const CPatternEntrance* tower = pattern && pattern->m_TID != 0 ? pattern->GetTowerPattern() : nullptr;
    return tower ? tower->m_HID : 0;
}

int32_t CPropertyPattern::OnTowerGone(CMessageBlock& msg)
{
    CPattern* pattern = GetPattern();
    CPatternEntrance* tower = pattern ? pattern->GetTowerPattern() : nullptr;
    CHandleManager* manager = m_Handle->GetHandleManager();
    if (!pattern)
        return -1;
    // A HID that is not this tile's tower is answered without touching anything, so a late or
    // stray message does no harm to a newer tower.
    if (!tower || tower->m_HID != msg.Param(0) || !manager)
        return 0;
    if (tower->m_EntranceIndex != -1 && tower->m_EntranceHID != 0) {
        // The entrance gets its PID of 0 before it is killed, while it can still take messages.
        if (CHandle* entrance = manager->GetHandle(HID(tower->m_EntranceHID), false))
            entrance->SendMessage(CMessageBlock(PMSG_TOWER_SET_PID, {0}));
        manager->KillHandle(HID(tower->m_EntranceHID));
    }
    // Comes after the last use of the tower's fields above. The wall piece does not outlive its
    // tower: its own handle is killed next.
    pattern->RemoveTower();
    manager->KillHandle(m_Handle->GetHID());
    return 0;
}

// Finds where the unit in parameter 4 can leave. Parameter 5 is the path region the exit has to
// reach, or -1 to pick the exit by its number in parameter 6. Answers 1 with x, height, z and the
// HID in parameters 0 to 3, or 0 with the message unchanged.
int32_t CPropertyPattern::OnGetExit(CMessageBlock& msg)
{
    CHandleManager* manager = m_Handle->GetHandleManager();
    const CHandle* unit = manager ? manager->GetHandle(HID(msg.Param(4)), false) : nullptr;
    if (!HasEntrance() || !unit)
        return 0;
    const auto write = [&msg](const CPoint3D& at, int32_t hid) {
        msg.SetParam(0, at.m_x);
        msg.SetParam(1, at.m_y);
        msg.SetParam(2, at.m_z);
        msg.SetParam(3, hid);
        return 1;
    };
    // Docked handles come before the tile's own tower: once the list has entries, the tower is not
    // tried, even if none of them fits.
    if (!m_towerHIDs.empty()) {
        const int32_t region = msg.Param(5);
        int32_t index = msg.Param(6);
        bool found = false;
        int64_t best = 0;
        CPoint3D bestPoint;
        int32_t bestHID = 0;
        for (int32_t hid : m_towerHIDs) {
            const CHandle* docked = manager->GetHandle(HID(hid), false);
            if (!docked)
                continue;
            CPoint3D exit;
            if (!docked->GetDummyPoint("ausgang", exit))
                exit = docked->GetPos();
            // The number counts existing handles only: with a vanished handle, A and B in the
            // list, 1 picks B. A number past the end gives 0.
            if (region == -1) {
                if (index-- == 0)
                    return write(exit, hid);
                continue;
            }
            // The engine stands on its own exit's cell: a cell beside it counts too.
            const int32_t ex = exit.m_x >> 12, ez = exit.m_z >> 12;
            // The exit's own cell and its four direct neighbours, without the diagonal ones.
            const int32_t around[5][2] = {{0, 0}, {-1, 0}, {0, -1}, {1, 0}, {0, 1}};
            if (std::none_of(std::begin(around), std::end(around),
                             [&](const int32_t* d) { return unit->GetPathRegion(-1, ex + d[0], ez + d[1]) == region; }))
                continue;
            const int64_t dx = int64_t(exit.m_x) - unit->GetPos().m_x, dz = int64_t(exit.m_z) - unit->GetPos().m_z;
            // Squared distances are enough to compare and stay exact in 64 bits; of two equally
            // near exits the first in the list is kept.
            if (!found || dx * dx + dz * dz < best) {
                found = true;
                best = dx * dx + dz * dz;
                bestPoint = exit;
                bestHID = hid;
            }
        }
        return found ? write(bestPoint, bestHID) : 0;
    }
    const CPattern* pattern = GetPattern();
    const CPatternEntrance* tower = pattern ? pattern->GetTowerPattern() : nullptr;
    const CHandle* entrance = tower ? manager->GetHandle(HID(tower->m_EntranceHID), false) : nullptr;
    if (!entrance)
        return 0;
    // The entrance's own position serves when its model has no exit dummy. Region and number are
    // not looked at here, as there is just one exit.
    CPoint3D exit = entrance->GetPos();
    Fixed x = 0, z = 0, y = 0;
    if (entrance->GetDummyMapPos("ausgang", x, z, y))
        exit = CPoint3D(CPoint2D(x, z), y);
    return write(exit, tower->m_EntranceHID);
}


// Covers the PID and the registrations only, so a difference in rise, hit points or docked handles
// does not show in this sum.
bool CPropertyPattern::SerializeChecksumMembers(CTextArchive& archive)
{
    archive.MemberInt("m_PID", m_PID, 0);
    archive.MemberList("m_Registrations", m_Registrations, 0);
    return true;
}

bool CPropertyPattern::SerializeMembers(CTextArchive& archive)
{
    archive.MemberInt("m_PID", m_PID, 0);
    archive.MemberList("m_Registrations", m_Registrations, 0);
    archive.MemberInt("m_Rise", m_Rise, 0);
    archive.MemberList("m_towerHIDs", m_towerHIDs, 0);
    archive.MemberInt("m_Hitpoints", m_Hitpoints, 0);
    archive.MemberBool("m_locked", m_locked, 0);
    archive.MemberInt("m_PechTimeout", m_PechTimeout, 0);
    // The rest is for loading a bound piece; saving, or loading one without a PID, ends here.
    if (!archive.IsLoading() || m_PID == 0)
        return true;
    CPattern* pattern = GetPattern();
    // The patterns have to be loaded before the wall pieces: a saved PID that finds none makes the
    // whole load fail.
    if (!pattern) {
        LogWarning("Mauerteil: kein Muster mit PID %d\n", m_PID);
        archive.SetLoadFailed();
        return false;
    }
    // Rebuilds what is not saved here, such as the piece stages and path cells, and keeps the hit
    // points just read.
    OnSetPID(m_PID, true);
    m_StageLoaded = true;
    // The binding copies the stages the pieces show; a stage not shown yet (its timer is saved
    // and still runs) would be lost. The pieces' hit points hold it.
    RestoreStagesFromHitpoints();
    return true;
}
