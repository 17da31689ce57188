/*
 * Drives a train: a locomotive that speeds up, runs in a straight line, brakes and halts, and the
 * wagons moved with it. Messages reach Start and BeginBraking, which prepare the flags and
 * m_AccTime; DoGameTick then takes one speed step through Brake or Accelerate, shifts the whole
 * train in MoveStep and watches the map's edge. A wagon skips all that: its locomotive shifts it,
 * and in DoFrameTick it asks the locomotive for the motion to show between two ticks. Both speed
 * curves come from CurveDistance and advance 100 ms per tick, whatever time the tick reports.
 */
#include "behaviours/locomotion/PropertyTrain.h"

#include "behaviours/locomotion/WalkPresentation.h"
#include "core/Logger.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "game/GameContext.h"
#include "game/GameFeedback.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerEconomy.h"
#include "objects/MatchRule.h"
#include "objects/MessageIds.h"
#include "objects/SavegameChecks.h"
#include "path/PathPlanner.h"
#include "world/SectorGrid.h"
#include "world/TerrainHeights.h"

#include <algorithm>
#include <cstdio>

namespace {
constexpr int32_t kStepMs = 100;
constexpr int32_t kCurveEnd = 2400;
constexpr Fixed kStoppedBelow = 20;
constexpr Fixed kTrackSearchRadius = 2048;
constexpr int32_t kTrackPointsExtra = 4;
constexpr int32_t kTrackPointsExtraBackward = 12;
constexpr Fixed kEdgeStopCells = IntToFixed(15);
constexpr int32_t kRunningSound = 11;
constexpr int32_t kRunningSoundFlags = 20;
constexpr int32_t kDelayedGroup = 128;
constexpr int32_t kWhistleRepeatMs = 900;
constexpr int32_t kSupplyRestartMs = 1000;
constexpr int32_t kTrainDummiesMax = 99;
constexpr Fixed kTrainHalfCell = 2048;
const char* const kWhistleEffect = "data/effects/lok_toeff.pef";
const char* const kSparksEffect = "data/effects/lok_funken.pef";

} // namespace

CPropertyTrain::CPropertyTrain(CHandle* owner) : CProperty(owner) {}

bool CPropertyTrain::Init(const CValueArray* values, int32_t, bool)
{
    return InitFromValues(values);
}

// The way between times a and b on a curve that has covered c / d * t * t cells after t seconds.
// Braking uses 2 and 1, acceleration 5 and 4. From 2200 to 2300 with 5 and 4 it is 26450 - 24200 =
// 2250, and 2250 * 4096 / 4000 = 2304, or 0.5625 cells. For a step of 100 ms the result is also
// the speed per tick.
Fixed CPropertyTrain::CurveDistance(int32_t a, int32_t b, int32_t c, int32_t d)
{
    // Clamping makes a step that ends at or before 0 cover nothing, which is how the first
    // acceleration step and the last braking step come out as 0.
    a = std::clamp(a, 0, kCurveEnd);
    b = std::clamp(b, 0, kCurveEnd);
    const int32_t cells = b * b * c / 1000 - a * a * c / 1000;
    return IntToFixed(cells) / (d * 1000);
}

// The start of the first braking step that is faster than speed, so the result is a multiple of
// 100: 2304 gives 1400, as the step from 1300 covers 2211 and the one from 1400 covers 2375.
// Speeds above the curve give its end.
int32_t CPropertyTrain::CurveTime(Fixed speed)
{
    for (int32_t t = 0; t < kCurveEnd; t += kStepMs)
        if (speed < CurveDistance(t, t + kStepMs, 2, 1))
            return t;
    return kCurveEnd;
}

Fixed CPropertyTrain::BrakingDistance(Fixed speed, int32_t c, int32_t d)
{
    return CurveDistance(0, CurveTime(speed) + kStepMs, c, d);
}

// How far p lies outside the map, or 0 inside and on the edge. x is tested first, so past a corner
// the distance in z does not count.
Fixed CPropertyTrain::EdgeDistance(const CPoint2D& p, int32_t xSize, int32_t zSize)
{
    if (p.m_x < 0)
        return -p.m_x;
    if (p.m_x > IntToFixed(xSize))
        return p.m_x - IntToFixed(xSize);
    if (p.m_z < 0)
        return -p.m_z;
    if (p.m_z > IntToFixed(zSize))
        return p.m_z - IntToFixed(zSize);
    return 0;
}

// Fades by a fifth for each cell outside: 2 cells leave 0.6, and from 5 cells on it is 0.
float CPropertyTrain::EdgeFactor(Fixed edgeDistance)
{
    if (edgeDistance <= 0)
        return 1.0f;
    return std::max(1.0f - 0.2f * FixedToFloat(edgeDistance), 0.0f);
}

Fixed CPropertyTrain::OwnEdgeDistance(const CHandle& handle) const
{
    const CHandleManager* hm = handle.GetHandleManager();
    return hm ? EdgeDistance(handle.GetPos(), hm->GetLevelXSize(), hm->GetLevelZSize()) : 0;
}

void CPropertyTrain::SetMotion(int32_t status, int32_t accTime, const CPoint2D& direction, int32_t cellDx, int32_t cellDz)
{
    m_Status = status;
    m_AccTime = accTime;
    m_Direction = CPoint3D(direction, 0);
    m_RasterDirection[0] = cellDx;
    m_RasterDirection[1] = cellDz;
}

// Must follow the start message, because Start drops whatever destination was valid before.
void CPropertyTrain::SetDestination(int32_t x, int32_t z)
{
    m_ZielRasterPos[0] = x;
    m_ZielRasterPos[1] = z;
    m_IsZielRasterPosValid = true;
}

// Sets only the wagon's side. MoveStep reaches a wagon through the locomotive's m_SlaveList, which
// is not touched here.
void CPropertyTrain::MakeSlave(HID master)
{
    m_IsSlave = true;
    m_MasterHID = master;
}

int32_t CPropertyTrain::HandleMessage(CMessageBlock& msg)
{
    switch (msg.Id()) {
    // Whistle queues this same message again, so the test for moving is what ends the whistling
    // after a halt.
    case PMSG_TRAIN_WHISTLE:
        if (m_Status & TRAIN_MOVING)
            Whistle();
        return 0;
    case PMSG_TRAIN_DELAYED: {
        // The block after the delay: id, count, parameters.
        const int32_t count = msg.Param(2);
        // The first three parameters are delay, id and count, so five parameters allow a count of
        // at most 2; a larger one would make the loop read past the block.
        if (msg.Count() < 3 || count < 0 || count > msg.Count() - 3)
            return 0;
        CMessageBlock delayed = CMessageBlock::WithCount(msg.Param(1), count);
        for (int32_t i = 0; i < count; ++i)
            delayed.SetParam(i, msg.Param(3 + i));
        AddTimer(msg.Param(0), delayed, false, kDelayedGroup);
        return 0;
    }
    case PMSG_TRAIN_SET_MASTER:
        m_MasterHID = msg.Param(0);
        return 0;
    // The flag is set as soon as the supply run starts and is cleared in Brake when the train
    // halts inside the map; until then further requests are ignored. The parameter is the time
    // that CheckLeavingMap counts down.
    case PMSG_TRAIN_START_GET_SUPPLY:
        if (m_HasSupplyLoaded) {
            Logger().Info("MsgStartGetSupply empfangen, aber wird nicht ausgef\374hrt\n");
        } else {
            m_HasSupplyLoaded = true;
            m_TimeCounter = msg.Param(0);
            Logger().Info("Starte StartGetSupply %d\n", m_TimeCounter / 1000);
        }
        return 0;
    case PMSG_TRAIN_BRAKE_SPARKS:
        StartSparks();
        return 1;
    case PMSG_TRAIN_STOP_SPARKS:
        StopSparks();
        return 1;
    // The answer is written into the sender's own block, which must bring three parameters. The
    // return is the speed, or -1 when the train stands, since 0 is a valid speed for a train that
    // is just starting.
    case PMSG_TRAIN_GET_MOTION: {
        msg.SetParam(0, m_Direction.m_x);
        msg.SetParam(1, m_Direction.m_z);
        const CHandleManager* hm = m_Handle->GetHandleManager();
        msg.SetParam(2, hm ? hm->Tick().GetSinceLastGameTick(m_Handle) : 0);
        return (m_Status & TRAIN_MOVING) ? m_NextGameSpeed : -1;
    }
    case PMSG_TRAIN_FORWARD:
    case PMSG_TRAIN_BACKWARD:
        Start(msg.Id() == PMSG_TRAIN_FORWARD, msg);
        return 0;
    // A second stop while braking must be ignored: BeginBraking would put m_AccTime two steps back
    // on the curve, and the train would speed up again.
    case PMSG_TRAIN_NOOP3:
        // The stop command's message.
        if ((m_Status & TRAIN_MOVING) && !(m_Status & TRAIN_BRAKING))
            BeginBraking();
        return 0;
    default:
        return 0;
    }
}

// Cosine and sine are compared with the threshold separately: at 45 degrees both are 2896 and give
// (1, 1), while at 10 degrees the sine is only 711 and the result is (1, 0).
void CPropertyTrain::FacingCellStep(int32_t& dx, int32_t& dz) const
{
    // Tracks run along the axes or the diagonals: the facing's nearest of the eight.
    constexpr Fixed kOffAxis = 1567;  // sin 22.5 degrees
    const Fixed facing = m_Handle->GetAbsoluteDirection();
    const Fixed c = FixedCos(facing), s = FixedSin(facing);
    dx = c > kOffAxis ? 1 : (c < -kOffAxis ? -1 : 0);
    dz = s > kOffAxis ? 1 : (s < -kOffAxis ? -1 : 0);
}

void CPropertyTrain::Start(bool forward, const CMessageBlock& msg)
{
    // A wagon goes only with its locomotive.
    if (m_IsSlave)
        return;
    const int32_t wanted = forward ? TRAIN_FORWARD : TRAIN_BACKWARD;
    if ((m_Status & TRAIN_MOVING) && !(m_Status & wanted)) {
        LogDebug("Zug f\344hrt noch in die andere Richtung.\n");
        return;
    }
    int32_t dx = m_RasterDirection[0], dz = m_RasterDirection[1];
    if (dx == 0 && dz == 0)
        FacingCellStep(dx, dz);
    if (dx == 0 && dz == 0)
        return;
    // Kept as the train's forward step even when it goes backward; only m_Direction takes the
    // sign. UpdatePathBlocking counts its cells from this step.
    m_RasterDirection[0] = dx;
    m_RasterDirection[1] = dz;
    // One cell a unit of speed along the track: the diagonal's unit is 1/sqrt(2) on each axis.
    const Fixed unit = dx != 0 && dz != 0 ? 2896 : 4096;
    const int32_t sign = forward ? 1 : -1;
    m_Direction = CPoint3D(CPoint2D(sign * dx * unit, sign * dz * unit), 0);
    if (!(m_Status & TRAIN_MOVING)) {
        m_Status = TRAIN_ACCELERATING | TRAIN_MOVING | wanted;
        m_AccTime = kCurveEnd;
        m_GameSpeed = m_NextGameSpeed = 0;
    } else if (m_Status & TRAIN_BRAKING) {
        // Speeding up again from the speed it has: the acceleration curve from that point on.
        int32_t a = kCurveEnd;
        // Finds the first acceleration step at least as fast as the train is now. At 1064 that is
        // the one from 1000 to 1100 with 1075, so a ends at 1300.
        while (a > 0 && CurveDistance(2300 - a, 2400 - a, 5, 4) < m_GameSpeed)
            a -= kStepMs;
        m_Status = (m_Status & ~TRAIN_BRAKING) | TRAIN_ACCELERATING;
        m_AccTime = a;
        StopSparks();
    }
    m_IsZielRasterPosValid = false;
    if (msg.Count() >= 2) {
        // The destination is the track's cell level with the given one.
        const Fixed toX = WrapAdd(IntToFixed(msg.Param(0)), kTrainHalfCell), toZ = WrapAdd(IntToFixed(msg.Param(1)), kTrainHalfCell);
        const CPoint3D& pos = m_Handle->GetPos();
        const CPoint2D along(m_Direction.m_x, m_Direction.m_z);
        // t is the way to the target measured along the track, so any sideways offset drops out.
        // From (5.5, 3.5) along x towards cell (10, 7), t is 5 cells and the destination becomes
        // cell (10, 3).
        const Fixed t = WrapAdd(FixedMul(WrapSub(toX, pos.m_x), along.m_x), FixedMul(WrapSub(toZ, pos.m_z), along.m_z));
        SetDestination(FixedToInt(WrapAdd(pos.m_x, FixedMul(t, along.m_x))),
                       FixedToInt(WrapAdd(pos.m_z, FixedMul(t, along.m_z))));
    }
    LogDebug("Zug f\344hrt %s.\n", forward ? "vorw\344rts" : "r\374ckw\344rts");
}

// From a speed of 2304, m_AccTime becomes 1500: the next tick covers 2375, each later one less,
// and the sixteenth brings the halt.
void CPropertyTrain::BeginBraking()
{
    m_Status = (m_Status & ~TRAIN_ACCELERATING) | TRAIN_BRAKING;
    // The braking curve from the point where it runs as fast as the train does.
    m_AccTime = CurveTime(m_GameSpeed) + kStepMs;
    StartSparks();
}

void CPropertyTrain::DoGameTick(int32_t ms)
{
    // A wagon is moved by its locomotive's MoveStep; returning here skips its ProcessEvents as
    // well.
    if (m_IsSlave)
        return;
    ProcessEvents(ms);
    // Speed comes before movement, so MoveStep uses the speed of this tick. When Brake halts the
    // train it clears the flags, and MoveStep is skipped.
    if (m_Status & TRAIN_BRAKING)
        Brake();
    if (m_Status & TRAIN_ACCELERATING)
        Accelerate();
    if (m_Status & TRAIN_MOVING)
        MoveStep();
    CheckLeavingMap(ms);
}

void CPropertyTrain::Brake()
{
    const int32_t a = m_AccTime;
    m_GameSpeed = CurveDistance(a - 100, a, 2, 1);
    m_AccTime = a - 100;
    m_NextGameSpeed = CurveDistance(a - 200, a - 100, 2, 1);
    if (m_GameSpeed >= kStoppedBelow)
        return;
    m_GameSpeed = m_NextGameSpeed = 0;
    m_Status = 0;
    LogDebug("Zug h\344lt auf %d %d.\n", m_Handle->GetRasterPos().x, m_Handle->GetRasterPos().y);
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (hm)
        hm->Players().SetTriggerFlag(m_Handle->GetHID(), 0);
    StopSparks();
    // Supply counts as delivered only if the train stops inside the map; a halt outside keeps it
    // loaded.
    if (m_HasSupplyLoaded && OwnEdgeDistance(*m_Handle) == 0) {
        m_HasSupplyLoaded = false;
        m_TimeCounter = 0;
        m_OutsideStatus = TRAIN_INSIDE;
        if (IGameContext* game = GameContextOf(m_Handle))
            game->OnTrainDelivered(m_Handle);
    }
}

void CPropertyTrain::Accelerate()
{
    const int32_t a = m_AccTime;
    m_GameSpeed = CurveDistance(2300 - a, 2400 - a, 5, 4);
    m_NextGameSpeed = CurveDistance(2400 - a, 2500 - a, 5, 4);
    LogDebug("GS = %d, NGS = %d, delta = %d\n", m_GameSpeed, m_NextGameSpeed, m_NextGameSpeed - m_GameSpeed);
    m_AccTime = a - 100;
    // The curve ends here and m_GameSpeed stays as it is. Without this the frames would run ahead
    // at 2406 while the ticks move the train by 2304.
    if (a <= 100)
        m_NextGameSpeed = m_GameSpeed;
    SetAnimationSpeeds();
    if (m_AccTime <= 0)
        m_Status &= ~TRAIN_ACCELERATING;
}

void CPropertyTrain::SetAnimationSpeeds()
{
    const CHandleManager* hm = m_Handle->GetHandleManager();
    if (!hm)
        return;
    const float speed = FixedToFloat(WrapMul(hm->GetTileSize(0), WrapMul(m_GameSpeed, 10))) * 1.5f;
    auto apply = [speed](CHandle* handle) {
        if (IVisualProxy* look = handle ? handle->GetRenderHandle() : nullptr)
            look->SetAnimationSpeed(speed);
    };
    apply(m_Handle);
    for (HID wagon : m_SlaveList)
        apply(hm->GetHandle(wagon, false));
}

// Returns false only if the destination cell lies within the braking distance. At 2304 that
// distance is 4.5 cells, so n is 4, and the train's own cell and four steps beyond it are looked
// at.
bool CPropertyTrain::CheckTrackAhead()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    const CPoint2D pos = m_Handle->GetPos();
    const int32_t n = FixedToInt(BrakingDistance(m_GameSpeed, 2, 1));
    if (m_IsZielRasterPosValid) {
        CPoint2D p = pos;
        for (int32_t i = 0; i <= n; ++i) {
            if (FixedToInt(p.m_x) == m_ZielRasterPos[0] && FixedToInt(p.m_z) == m_ZielRasterPos[1]) {
                LogDebug("Stopp, because Train reached ZielRasterPos!\n");
                return false;
            }
            p.m_x = WrapAdd(p.m_x, m_Direction.m_x);
            p.m_z = WrapAdd(p.m_z, m_Direction.m_z);
        }
    }
    const CSectorGrid* grid = hm ? hm->GetSectorGrid() : nullptr;
    if (!grid || !grid->IsInitialized())
        return true;
    MatchRule tracks;
    tracks.m_Mode = MM_CHECKHANDLETYPE_ANDMODE;
    tracks.m_MatchCode = kTrackMatchCode;
    const int32_t points = n + ((m_Status & TRAIN_BACKWARD) ? kTrackPointsExtraBackward : kTrackPointsExtra);
    CPoint2D p = pos;
    for (int32_t i = 0; i < points && hm->Areas().IsInsideMap(p); ++i) {
        if (!grid->FindNearest(p, tracks, kTrackSearchRadius, m_Handle->GetHandleList(), -1)) {
            LogDebug("Stop, no more tracks found on %d %d\n", FixedToInt(p.m_x), FixedToInt(p.m_z));
            break;
        }
        p.m_x = WrapAdd(p.m_x, m_Direction.m_x);
        p.m_z = WrapAdd(p.m_z, m_Direction.m_z);
    }
    return true;
}

void CPropertyTrain::MoveStep()
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    const bool braking = (m_Status & TRAIN_BRAKING) != 0;
    if (!braking) {
        if (hm)
            hm->GetEconomy().Feedback().PlayActionSound3D(kRunningSound, kRunningSoundFlags, m_Handle->GetSimPosition(),
                                                          m_Handle->GetTypeGUID(), -1);
        if (!CheckTrackAhead()) {
            // At its destination: it stays this step and brakes from the next one, coming to
            // a halt within its braking distance and telling so by its trigger flag.
            m_IsZielRasterPosValid = false;
            BeginBraking();
            return;
        }
    }
    const Fixed edge = OwnEdgeDistance(*m_Handle);
    // Beyond the limit the train keeps its moving flag, but neither it nor its wagons are shifted;
    // a braking train still rolls on until it halts.
    if (edge > kEdgeStopCells && !braking)
        return;
    const Fixed dx = FixedMul(m_Direction.m_x, m_GameSpeed);
    const Fixed dz = FixedMul(m_Direction.m_z, m_GameSpeed);
    auto moveBy = [dx, dz](CHandle& handle) {
        CPoint3D to = handle.GetPos();
        to.m_x = WrapAdd(to.m_x, dx);
        to.m_z = WrapAdd(to.m_z, dz);
        handle.SetPosition(to, true, false);
    };
    moveBy(*m_Handle);
    // Comes after the move, because it reads the cell the locomotive has now reached.
    UpdatePathBlocking();
    if (IVisualProxy* look = m_Handle->GetRenderHandle())
        look->SetBrightness(EdgeFactor(OwnEdgeDistance(*m_Handle)));
    if (hm) {
        for (HID id : m_SlaveList) {
            CHandle* wagon = hm->GetHandle(id, false);
            if (!wagon)
                continue;
            if (IVisualProxy* look = wagon->GetRenderHandle())
                look->SetBrightness(EdgeFactor(OwnEdgeDistance(*wagon)));
            moveBy(*wagon);
        }
    }
    LogDebug("pos.x = %d, Pos.y = %d\n", m_Handle->GetPos().m_x, m_Handle->GetPos().m_z);
}

// Works only when the cell changes. Going forward along (1, 0) at cell (20, 8), it blocks (22, 8)
// and frees (9, 8); going backward it frees (23, 8) and blocks (11, 8).
void CPropertyTrain::UpdatePathBlocking()
{
    const RasterPos& cell = m_Handle->GetRasterPos();
    if (cell.x == m_BlockedCell[0] && cell.y == m_BlockedCell[1])
        return;
    m_BlockedCell[0] = cell.x;
    m_BlockedCell[1] = cell.y;
    IGameContext* game = GameContextOf(m_Handle);
    PathPlanner* planner = game ? game->GetPathPlanner() : nullptr;
    if (!planner)
        return;
    const int32_t dx = m_RasterDirection[0];
    const int32_t dz = m_RasterDirection[1];
    const int32_t x = cell.x;
    const int32_t z = cell.y;
    // The cells just ahead are taken and those the last wagon left are given back.
    if (m_Status & TRAIN_FORWARD) {
        planner->SetCell(-1, x + 2 * dx, z + 2 * dz, true);
        planner->SetCell(-1, x - 11 * dx, z - 11 * dz, false);
    }
    if (m_Status & TRAIN_BACKWARD) {
        planner->SetCell(-1, x + 3 * dx, z + 3 * dz, false);
        planner->SetCell(-1, x - 9 * dx, z - 9 * dz, true);
    }
    planner->FlushDirtyRegion();
}

// Reports the train's leaving once, on the first moving tick outside, since m_OutsideStatus then
// differs from TRAIN_INSIDE until the train is back on the map.
void CPropertyTrain::CheckLeavingMap(int32_t ms)
{
    CHandleManager* hm = m_Handle->GetHandleManager();
    if (m_Status & TRAIN_MOVING) {
        if (OwnEdgeDistance(*m_Handle) == 0) {
            m_OutsideStatus = TRAIN_INSIDE;
            return;
        }
        if (m_OutsideStatus == TRAIN_INSIDE) {
            if (hm)
                hm->GetSelection().RemoveFromSelection(m_Handle);
            const bool forward = (m_Status & TRAIN_FORWARD) != 0;
            m_OutsideStatus = forward ? TRAIN_LEFT_FORWARD : TRAIN_LEFT_BACKWARD;
            if (IGameContext* game = GameContextOf(m_Handle))
                game->OnTrainLeftMap(m_Handle, forward);
        }
    } else if (m_OutsideStatus == TRAIN_INSIDE) {
        return;
    }
    // Counts only outside the map. A value of 5000 lasts 50 ticks of 100 ms; after that the
    // counter starts over at 1000 and does not stay at 0.
    if (m_HasSupplyLoaded && m_TimeCounter != 0) {
        m_TimeCounter -= ms;
        if (m_TimeCounter <= 0)
            m_TimeCounter = kSupplyRestartMs;
    }
}

void CPropertyTrain::StopSparks()
{
    if (IWalkPresentation* show = GetWalkPresentation())
        for (int32_t id : m_Particles)
            show->StopEffect(m_Handle->GetHID(), id);
    m_Particles.RemoveAll();
}

// Old sparks are stopped first so that a repeated call does not double them. The dummies must be
// numbered without gaps from bremse01, as the first missing one ends the search.
void CPropertyTrain::StartSparks()
{
    StopSparks();
    IWalkPresentation* show = GetWalkPresentation();
    // The list holds the numbers of the brake dummies: the model decides them alike everywhere.
    for (int32_t n = 1; n <= kTrainDummiesMax; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "bremse%02d", n);
        Vector3 local;
        if (!m_Handle->GetDummyPosition(name, local))
            break;
        if (show)
            show->AttachDummyEffect(m_Handle->GetHID(), name, kSparksEffect);
        m_Particles.AddTail(n);
    }
}

void CPropertyTrain::Whistle()
{
    if (IWalkPresentation* show = GetWalkPresentation()) {
        show->AttachDummyEffect(m_Handle->GetHID(), "toeff01", kWhistleEffect);
        show->AttachDummyEffect(m_Handle->GetHID(), "toeff02", kWhistleEffect);
    }
    AddTimer(kWhistleRepeatMs, CMessageBlock(PMSG_TRAIN_WHISTLE, {}), false, kDelayedGroup);
}

void CPropertyTrain::DoFrameTick(int32_t)
{
    if (m_IsSlave) {
        CHandleManager* hm = m_Handle->GetHandleManager();
        CHandle* master = hm ? hm->GetHandle(m_MasterHID, false) : nullptr;
        if (!master)
            return;
        CMessageBlock ask(PMSG_TRAIN_GET_MOTION, {0, 0, 0});
        const int32_t speed = master->SendMessage(ask);
        if (speed < 0)
            return;
        ShowMotion(CPoint2D(ask.Param(0), ask.Param(1)), speed);
        return;
    }
    if (m_Status & TRAIN_MOVING)
        ShowMotion(m_Direction, m_NextGameSpeed);
}

// Shows the train on its way to the next tick's position. At 40 ms after the tick p is 0.4, so
// with a next speed of 2304 it appears 0.4 * 0.5625 = 0.225 cells further on. The position used by
// the game ticks is not changed here.
void CPropertyTrain::ShowMotion(const CPoint2D& direction, Fixed nextSpeed)
{
    const CHandleManager* hm = m_Handle->GetHandleManager();
    // Limited to one step of 100 ms, so a late tick cannot push the picture past the next
    // position.
    const int32_t since = hm ? std::clamp(hm->Tick().GetSinceLastGameTick(m_Handle), 0, 100) : 0;
    const CPoint3D& pos = m_Handle->GetPos();
    CPoint3D ahead = pos;
    ahead.m_x = WrapAdd(ahead.m_x, FixedMul(direction.m_x, nextSpeed));
    ahead.m_z = WrapAdd(ahead.m_z, FixedMul(direction.m_z, nextSpeed));
    const Vector3 from = m_Handle->GetWorldPos(pos);
    const Vector3 to = m_Handle->GetWorldPos(ahead);
    const float p = static_cast<float>(since) * 0.01f;
    Vector3 shown(from.x + (to.x - from.x) * p, from.y, from.z + (to.z - from.z) * p);
    if (!m_IsSlave)
        LogDebug("Frametick %d ->(%d%%)-> %f -> %f (at %d ms)\n", nextSpeed, since, static_cast<double>(shown.x),
                       static_cast<double>(shown.z), since);
    IGameContext* game = GameContextOf(m_Handle);
    const ITerrainGround* terrain = game ? game->GetTerrainGround() : nullptr;
    if (terrain && hm && hm->Areas().IsInsideMap(CPoint2D(pos.m_x, pos.m_z)))
        shown.y = terrain->GetGroundHeight(shown.x, shown.y, shown.z);
    m_Handle->StoreShownPosition(shown);
}

// Speeds, m_AccTime and flags are stored together, so a loaded train goes on at the same point of
// its curve. m_Particles is stored because StopSparks needs the numbers to end the effects.
bool CPropertyTrain::SerializeMembers(CTextArchive& archive)
{
    archive.MemberIntList("m_SlaveList", m_SlaveList, 0);
    archive.MemberInt("m_MasterHID", m_MasterHID, 0);
    archive.MemberInt("m_MoveForwardAnim", m_MoveForwardAnim, 0);
    archive.MemberInt("m_MoveBackwardAnim", m_MoveBackwardAnim, 0);
    archive.MemberInt("m_StopAnim", m_StopAnim, 0);
    archive.MemberInt("m_WaitAnim", m_WaitAnim, 0);
    archive.MemberInt("m_GameSpeed", m_GameSpeed, 0);
    archive.MemberInt("m_NextGameSpeed", m_NextGameSpeed, 0);
    archive.MemberInt("m_AccTime", m_AccTime, 0);
    archive.MemberInt("m_Status", m_Status, 0);
    archive.MemberBool("m_IsSlave", m_IsSlave, 0);
    archive.MemberPoint3D("m_Direction", m_Direction, 0);
    archive.MemberIntArray("m_ZielRasterPos", m_ZielRasterPos, 2, 0);
    archive.MemberBool("m_IsZielRasterPosValid", m_IsZielRasterPosValid, 0);
    archive.MemberIntList("m_Particles", m_Particles, 0);
    archive.MemberInt("m_TimeCounter", m_TimeCounter, 0);
    archive.MemberBool("m_HasSupplyLoaded", m_HasSupplyLoaded, 0);
    archive.MemberInt("m_OutsideStatus", m_OutsideStatus, 0);
    return archive.MemberIntArray("m_RasterDirection", m_RasterDirection, 2, 0);
}

// Each HID check is written before && ok so that it runs even after an earlier failure.
bool CPropertyTrain::CheckLoaded(const CHandleManager& manager) const
{
    bool ok = CProperty::CheckLoaded(manager);
    const HID self = m_Handle ? m_Handle->GetHID() : HID_NONE;
    ok = CheckLoadedHID(manager, self, "m_MasterHID", m_MasterHID, SavedKind::OnMap) && ok;
    for (HID wagon : m_SlaveList)
        ok = CheckLoadedHID(manager, self, "m_SlaveList", wagon, SavedKind::OnMap) && ok;
    return ok;
}
