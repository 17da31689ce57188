/*
 * Sets up a walking unit, runs its game tick and saves its state. Init reads the type values and
 * then moves the unit if the cost of its cell is not 0. From then on DoGameTick passes each tick
 * to the handler for m_Status and afterwards deals with effects, pursuit, collisions, morale,
 * events and the animation. m_HighPath and the iterator m_NextTargetHighPathPos belong together:
 * code that clears the list has to reset the iterator. Savegame and checksum have separate member
 * lists but share the helpers for the trajectory and the high path.
 */
#include "behaviours/locomotion/PropPtToPtWalking.h"

#include "behaviours/locomotion/WalkPresentation.h"
#include "behaviours/locomotion/WalkingIds.h"
#include "core/Logger.h"
#include "core/MeasuredGameTimes.h"
#include "core/TextArchive.h"
#include "core/ValueArray.h"
#include "objects/BehaviourSettingsMsg.h"
#include "objects/Handle.h"
#include "objects/HandleManager.h"
#include "objects/HandleManagerWorld.h"
#include "path/CollisionPairs.h"
#include "path/PathPlanner.h"
#include "path/WalkingTuning.h"

#include <cstdarg>
#include <cstdio>
#include <typeinfo>

using namespace walking;

namespace {
constexpr int32_t kValueSpeed = 16;     // "Geschwindigkeit"
constexpr int32_t kValueWalkUsed = 38;
using walk_tuning::kMoraleStep;
using walk_tuning::kHomeCheckSpread;
constexpr int32_t kShowWalking = 3;
constexpr size_t kWalkLogMax = 256;
constexpr int32_t kActionMove = 10;
constexpr int32_t kChannelMove = 17;
constexpr int32_t kActionRun = 11;
constexpr int32_t kChannelRun = 19;

// Type value keys of property 0.
enum : uint32_t {
    KEY_WALK_ANIM = 10001,
    KEY_MATCH = 10003,
    KEY_COL_RADIUS = 10004,
    KEY_COL_WARN_RADIUS = 10005,
    KEY_TURN_RATE = 10006,
    KEY_CAN_STAND = 10007,
    KEY_RUN_ANIM = 10008,
    KEY_LEFT_TURN_ANIM = 10009,
    KEY_RIGHT_TURN_ANIM = 10010,
    KEY_FORMATION = 10011,
    KEY_FORMATION_MOUNTED = 10012,
};
// Bit 19 of the match word. ReadTypeValues also hands the word, shifted right by 8, to
// PlaneForMoveFlags, where this bit arrives as 0x800.
constexpr int32_t kMatchClearingUp = 0x80000;
using walk_tuning::kTurnRateUnits;

} // namespace

// The end iterator is set before the owner is tested, so the path members agree even without an
// owner. The rest gives the unit the behaviour settings that go with its player's fight mode;
// without a manager the preset stays as constructed.
CPropPtToPtWalking::CPropPtToPtWalking(CHandle* owner) : CProperty(owner)
{
    m_NextTargetHighPathPos = m_HighPath.end();
    if (!owner)
        return;
    // Units with neighbouring HIDs start at different counts, which spreads their home checks over
    // the ticks.
    m_BehaviourSettings.m_HomeCheckCounter = owner->GetHID() % kHomeCheckSpread;
    CBehaviourSettingsMsg preset;
    if (CHandleManager* manager = owner->GetHandleManager())
        preset.SetPreset(manager->Players().GetPlayerFightMode(owner->GetHandleList()), false);
    if (CMessageBlock* block = preset.GetBlock())
        ApplyBehaviourSettings(*block);
}

CPropPtToPtWalking::~CPropPtToPtWalking()
{
    m_HighPath.clear();
    m_NextTargetHighPathPos = m_HighPath.end();
}

// Formats only when debug messages are on, so a quiet game saves that work. Text beyond 255
// characters is cut off.
void CPropPtToPtWalking::WalkLog(const char* format, ...)
{
    CHandleManager* manager = GetManager();
    if (!manager || !manager->IsDebugMessages())
        return;
    char text[kWalkLogMax];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Passed as an argument, since a percent sign in the finished text would otherwise be read as
    // a format.
    LogDebug("%s", text);
}

// Null without a handle, so callers test the result before they use it.
CHandleManager* CPropPtToPtWalking::GetManager() const { return m_Handle ? m_Handle->GetHandleManager() : nullptr; }

// Gives the walking side of a handle, or null when it has no walking property or one of another
// class. The pointer refers to the handle's own property and must not be kept beyond it.
const IPathWalker* PathWalkerOf(const CHandle& handle)
{
    const CProperty* property = handle.GetProperty(PROPERTY_WALKING);
    // This test has to come before typeid, which throws std::bad_typeid for a dereferenced null
    // pointer.
    if (!property)
        return nullptr;
    // Asked for every walker each step: the usual exact type is settled without the cast's search.
    return typeid(*property) == typeid(CPropPtToPtWalking) ? static_cast<const CPropPtToPtWalking*>(property)
                                                           : dynamic_cast<const CPropPtToPtWalking*>(property);
}

// Finds the matching plane for one cell. A diving plane is returned as it is; otherwise bits 0x2
// and 0x4 of the definition are cleared, bit 0x1 is set and the other flags stay. Without the
// diving bit, a definition of 0x0C becomes 0x09.
int32_t CPropPtToPtWalking::GetPlane1x1() const
{
    const int32_t definition = PlaneDefinition(m_PPHandleNxN);
    if (definition & PATH_DEF_DIVING)
        return m_PPHandleNxN;
    return PlaneForMoveFlags((definition & ~6) | 1);
}

// Wraps a message in an order that carries the present success and fault replies, so whoever waits
// for the current order still gets its answer from the new one.
COrder CPropPtToPtWalking::MakeOrderWithReplies(const CMessageBlock& msg) const
{
    return COrder(msg, GetSuccessMessage(), GetSuccessMessageTarget(), GetFaultMessage(), GetFaultMessageTarget());
}

// ReadTypeValues has to run before the planner is asked, since it sets the plane in m_PPHandleNxN
// that the queries use.
bool CPropPtToPtWalking::Init(const CValueArray* values, int32_t, bool)
{
    m_Handle->AddShowStatus(kShowWalking);
    ReadTypeValues(values);
    CHandleManager* manager = GetManager();
    PathPlanner* planner = manager ? manager->World().GetPathPlanner() : nullptr;
    if (planner) {
        int32_t column = FixedToInt(m_Handle->GetPosX()), row = FixedToInt(m_Handle->GetPosZ());
        // On a cell with cost 0 the unit stays where it is. Otherwise column and row become those
        // of the nearest reachable cell and the unit goes to its centre, so column 7 gives x =
        // 7.5. If no cell is found, it keeps its position.
        if (planner->GetCellCost(column, row, m_PPHandleNxN) != 0 &&
            planner->GetNearestReachablePosition(m_PPHandleNxN, column, row))
            m_Handle->SetPosition(CPoint3D(CPoint2D(IntToFixed(column) + FIXED_HALF, IntToFixed(row) + FIXED_HALF), 0),
                                  false, false);
    }
    SetWalkStatus(WALK_STANDING);
    // Only whether the model has such a point counts; the point itself is dropped.
    CPoint3D dummy;
    m_Speed.m_HasWheelDummies = m_Handle->GetDummyPoint("rad01", dummy);
    m_Speed.m_HasFootDummies = m_Handle->GetDummyPoint("foot01", dummy);
    m_Handle->GetValues().SetUsed(kValueWalkUsed, true);
    return true;
}

// Takes over the keys the type has and leaves the members of missing keys as they are. The speed
// part at the end runs even when values is null, because it draws on the handle's values.
void CPropPtToPtWalking::ReadTypeValues(const CValueArray* values)
{
    if (values) {
        // Keys are read in this order: the plane of the match word decides the radii's plane.
        if (values->Lookup(KEY_MATCH)) {
            m_MatchInt = values->GetInt(KEY_MATCH);
            m_Handle->UpdateWorldMatrix();
            // The move flags sit above the low byte: a match word of 0x1200 gives flags 0x12.
            SetPlaneNxN(PlaneForMoveFlags(m_MatchInt >> 8));
            if (m_MatchInt & kMatchClearingUp)
                m_Handle->SetClearingUp(true);
        }
        // Lookup comes first so that a missing key leaves the target's earlier value in place.
        const auto read = [values](uint32_t key, int32_t& target) {
            if (values->Lookup(key))
                target = values->GetInt(key);
        };
        read(KEY_WALK_ANIM, m_WalkAnim);
        read(KEY_RUN_ANIM, m_RunAnim);
        read(KEY_LEFT_TURN_ANIM, m_Speed.m_LeftTurnAnim);
        read(KEY_RIGHT_TURN_ANIM, m_Speed.m_RightTurnAnim);
        if (values->Lookup(KEY_COL_RADIUS))
            m_Handle->SetColRadius(values->GetInt(KEY_COL_RADIUS));
        if (values->Lookup(KEY_COL_WARN_RADIUS))
            m_Handle->SetColWarnRadius(values->GetInt(KEY_COL_WARN_RADIUS));
        read(KEY_FORMATION, m_FormationNum);
        read(KEY_FORMATION_MOUNTED, m_FormationNumMounted);
        if (values->Lookup(KEY_TURN_RATE))
            m_SpeedInfo.SetTurnSpeed(FixedDiv(IntToFixed(values->GetInt(KEY_TURN_RATE)), kTurnRateUnits));
        // A type that can stand may slow down to 0, the others have SPEED_FLOOR as their minimum.
        // Without the key the minimum stays as it was.
        if (values->Lookup(KEY_CAN_STAND))
            m_SpeedInfo.m_MinSpeed = values->GetInt(KEY_CAN_STAND) != 0 ? 0 : CSpeedInfo::SPEED_FLOOR;
    }
    // This is the plain speed; ApplyUpgrades adds the effect of morale. Running doubles the
    // current speed below, while the cruising speed stays that of walking.
    m_SpeedInfo.SetCruisingSpeed(FixedDiv(m_Handle->GetValues().GetCurrent(kValueSpeed), WALK_SPEED_UNITS));
    m_SpeedInfo.SetCurSpeed(m_SpeedInfo.m_IsRunning ? WrapMul(2, m_SpeedInfo.m_CruisingSpeed) : m_SpeedInfo.m_CruisingSpeed);
    m_SpeedInfo.m_InstantTurn = true;
    // Multiplied before it is divided, so small radii still count: 300 gives 1200 / 512 = 2, and
    // 1024 gives 8.
    m_HowManyAttackersBeforeSurrounded = WrapMul(m_Handle->GetColRadius(), 4) / 512;
    // The world effects dress the unit's dummies once they see its model.
}

// Works out the cruising speed from the handle's speed value and morale; the list of upgrades is
// not used. m_CurMorale holds hundredths of a point, and 50 points are neutral. With a speed of
// 400 and m_CurMorale 7500, 75 - 50 = 25 percent adds 100 and gives 500. At 0 points half the
// speed is left.
void CPropPtToPtWalking::ApplyUpgrades(const std::vector<GUID>&)
{
    const Fixed speed = FixedDiv(m_Handle->GetValues().GetCurrent(kValueSpeed), WALK_SPEED_UNITS);
    m_SpeedInfo.SetCruisingSpeed(WrapAdd(speed, WrapMul(speed, m_CurMorale / 100 - 50) / 100));
}

// The unit is stopped before the fault message goes out, so the message reports a walk that has
// already ended.
bool CPropPtToPtWalking::Abort()
{
    WalkLog("PtToPtWalking Abort\n");
    m_Plan.m_TrappedCount = 0;
    StopWalking(false);
    SendFaultMessage();
    return true;
}

// The unit leaves its group, and a building it is quartered in is told to put the new HID in place
// of the old one. Without that message the building would go on naming a HID the unit no longer
// has.
void CPropPtToPtWalking::OnOwnerChange(HID oldHID, HID newHID)
{
    LeaveGroup();
    if (m_Handle->HasStatus(STATUS_QUARTERED))
        if (CHandleManager* manager = GetManager())
            if (CHandle* building = manager->GetHandle(m_Handle->GetQuarterParentHID(), false))
                building->SendMessage(CMessageBlock(PMSG_QUARTER_REPLACE_HID, {oldHID, newHID}));
}

std::string CPropPtToPtWalking::toString()
{
    char text[256];
    std::snprintf(text, sizeof text,
                  "CPropPtToPtWalking, PPHandleNxN=%d Status=%d TetherLength=%d\nGroupID=%d GroupType=%d QuarryHID=%x "
                  "Home=(%d,%d)",
                  m_PPHandleNxN, m_Status, m_BehaviourSettings.m_TetherLength, m_GroupID, GetGroupKind(),
                  static_cast<unsigned>(m_QuarryBeliefs.m_QuarryHID), m_BehaviourSettings.m_HomePosition.m_x,
                  m_BehaviourSettings.m_HomePosition.m_z);
    return text;
}

// The steps run in a fixed order. Collisions come after the walk, so they meet the unit where this
// tick has put it, and the animation is chosen last, when movement, pursuit and events have had
// their say on the status.
void CPropPtToPtWalking::DoGameTick(int32_t ms)
{
    const CMeasuredGameTimeScope measured(MEASURED_PTTOPT);
    EnduranceTick();
    // The status is read once, so a handler that changes it decides what the next tick does, not
    // this one.
    switch (m_Status) {
    case WALK_STANDING:
        GoHomeTick();
        break;
    case WALK_WALKING:
        // Played before DoWalk, so the sound comes from where the unit stood at the start of the
        // tick.
        if (m_SpeedInfo.m_IsRunning || HasMatchBits(MATCH_WALK_RUN_SOUND))
            if (IWalkPresentation* out = GetWalkPresentation())
                out->PlayActionSound(kActionRun, kChannelRun, m_Handle->GetPosition(), m_Handle->GetTypeGUID());
        DoWalk();
        break;
    case WALK_WAIT_UNIT:
        WaitForUnitTick();
        break;
    case WALK_WAIT_PATH:
        WaitForPathTick();
        break;
    case WALK_CHECKPOS:
        // Waiting in this status repeats the position check each tick, as if the message had come
        // again, with the replies of the running order.
        OnMsgCheckPos(MakeOrderWithReplies(CMessageBlock(PMSG_PTTOPT_CHECKPOS, {})));
        break;
    case WALK_WAIT_PATIENTLY:
        WaitPatientlyTick();
        break;
    case WALK_WAIT_FINDTO:
        WaitFindToTick();
        break;
    case WALK_WAIT_OPPORTUNITY:
        WaitOpportunityTick();
        break;
    default:
        break;
    }
    UpdateWalkEffects();
    PursueQuarry(false, false);
    ProcessCollisions();
    // The step sound bit wins over the silent bit: a unit with both is heard, one with only the
    // silent bit is not, and one with neither is heard. In each case it has to be moving.
    if ((HasMatchBits(MATCH_WALK_STEP_SOUND) || !HasMatchBits(MATCH_WALK_SILENT)) && m_Handle->HasStatus(STATUS_MOVE))
        if (IWalkPresentation* out = GetWalkPresentation())
            out->PlayActionSound(kActionMove, kChannelMove, m_Handle->GetPosition(), m_Handle->GetTypeGUID());
    // m_CurMorale counts hundredths and m_Morale whole points. The speed is worked out again only
    // when a new whole point is reached: from 5099 to 5100 it is, from 5010 to 5020 it is not.
    // Morale above the target is left alone here.
    if (m_CurMorale < m_Morale * 100) {
        const int32_t before = m_CurMorale / 100;
        m_CurMorale += kMoraleStep;
        if (m_CurMorale / 100 != before)
            ApplyUpgrades({});
    }
    ProcessEvents(ms);
    ChooseWalkAnimation();
}

// ---- saving ----

namespace {
// A trajectory step as the archive writes it.
class CStepRecord : public CSerializable {
public:
    // Holds only a reference, so loading writes straight into the step, which has to outlive the
    // record.
    explicit CStepRecord(BStarStep& step) : m_Step(step) {}
    bool Serialize(CTextArchive& archive) override
    {
        archive.MemberInt("m_dir", m_Step.m_dir, 0);
        // The key is part of the savegame format, so its spelling has to stay as it is.
        archive.MemberBool("m_insideObstancle", m_Step.m_insideObstancle, 0);
        archive.MemberInt("m_speed", m_Step.m_speed, 0);
        archive.MemberInt("m_status", m_Step.m_status, 0);
        // The direction is written a second time under this key. On loading, the value goes into
        // the local and is dropped; the direction comes from "m_dir".
        Fixed again = m_Step.m_dir;
        archive.MemberInt("m_diroriented", again, 0);
        archive.MemberInt("m_x", m_Step.m_pos.m_x, 0);
        archive.MemberInt("m_z", m_Step.m_pos.m_z, 0);
        return true;
    }

private:
    BStarStep& m_Step;
};

// The step list as "listsize" and "i%04d" entries.
class CTrajectoryRecord : public CSerializable {
public:
    explicit CTrajectoryRecord(CStepRing& steps) : m_Steps(steps) {}
    bool Serialize(CTextArchive& archive) override
    {
        // Saving writes this number, loading replaces it with the stored one.
        int32_t count = static_cast<int32_t>(m_Steps.size());
        archive.MemberInt("listsize", count, 0);
        if (archive.IsLoading()) {
            // Cleared before the count is tested, so a refused list leaves no steps from before
            // the load.
            m_Steps.clear();
            // A planned window never holds more than 101 steps; more is damaged input, and a unit
            // without its steps would walk another way than the saved game.
            if (count < 0 || count > kStepsMax) {
                Logger().Warning("CPropPtToPtWalking: Trajektorie mit %d Schritten (h\xF6" "chstens %d).\n", count,
                                 kStepsMax);
                archive.SetLoadFailed();
                return false;
            }
            // The list gets its full size first, because each record below refers to an element
            // that must already exist.
            m_Steps.resize(static_cast<size_t>(count));
        }
        char name[16];
        for (size_t i = 0; i < m_Steps.size(); ++i) {
            StepName(name, i);
            CStepRecord record(m_Steps[i]);
            // A missing step counts only on loading. The list is then cut to the steps read so
            // far: if step 5 is missing, steps 0 to 4 remain.
            if (!archive.MemberObject(name, record, 0) && archive.IsLoading()) {
                Logger().Warning("CPropPtToPtWalking: Trajektorie ohne Schritt %d von %d.\n", static_cast<int>(i),
                                 count);
                archive.SetLoadFailed();
                m_Steps.resize(i);
                return false;
            }
        }
        return true;
    }

private:
    // Far above the longest window, yet low enough that a damaged count is refused before resize
    // asks for memory.
    static constexpr int32_t kStepsMax = 1000;
    // "i%04d" without the formatter: a large game writes and reads millions of them.
    static void StepName(char (&name)[16], size_t index)
    {
        if (index > 9999) {
            std::snprintf(name, sizeof name, "i%04d", static_cast<int>(index));
            return;
        }
        // The digits are filled in from the right: index 42 puts 2 and 4 in the last two places
        // and zeros before them, giving "i0042". Larger indices than 9999 need a fifth digit and
        // take the branch above.
        name[0] = 'i';
        for (int digit = 4; digit >= 1; --digit, index /= 10)
            name[digit] = static_cast<char>('0' + index % 10);
        name[5] = '\0';
    }
    CStepRing& m_Steps;
};
} // namespace

bool CPropPtToPtWalking::SerializeTrajectory(CTextArchive& archive)
{
    CTrajectoryRecord record(m_Trajectory);
    return archive.MemberObject("m_Trajectory", record, 0);
}

bool CPropPtToPtWalking::SerializeHighPath(CTextArchive& archive)
{
    if (archive.IsLoading()) {
        // Clearing the list makes an iterator to one of its elements invalid, so it is set to the
        // end until SerializeNextTargetIndex restores it.
        m_HighPath.clear();
        m_NextTargetHighPathPos = m_HighPath.end();
    }
    return archive.MemberList("m_HighPath", m_HighPath, 0);
}

// An iterator can't be saved, so its place in the list is: the third waypoint is written as 2, and
// the end as -1. On loading, m_HighPath has to be filled already. An index outside the list leaves
// the iterator as it is, at the end after SerializeHighPath.
void CPropPtToPtWalking::SerializeNextTargetIndex(CTextArchive& archive)
{
    int32_t index = -1;
    if (!archive.IsLoading()) {
        int32_t i = 0;
        for (auto it = m_HighPath.begin(); it != m_HighPath.end(); ++it, ++i)
            if (it == m_NextTargetHighPathPos)
                index = i;
    }
    archive.MemberInt("m_NextTargetHighPathPos__Index", index, 0);
    if (archive.IsLoading() && index >= 0 && index < static_cast<int32_t>(m_HighPath.size()))
        m_NextTargetHighPathPos = std::next(m_HighPath.begin(), index);
}

// The archive keys are flat, although many members live in parts such as m_Plan, m_Speed or
// m_Quarry. A member can move to another part without changing the format as long as its key
// stays. Some calls depend on order: the high path comes before its index, and the behaviour
// settings before their home check counters.
bool CPropPtToPtWalking::SerializeMembers(CTextArchive& archive)
{
    archive.MemberInt("m_EndeErreicht", m_EndeErreicht, 0);
    archive.MemberObject("m_SpeedInfo", m_SpeedInfo, 0);
    // The two turn settings are not in the speed record (nor in the checksum); only the type
    // values and a message set them, and a load reads no type values. Older savegames without
    // them get what the type values give.
    if (archive.IsLoading()) {
        m_SpeedInfo.m_MaxWalkTurnAngle = FIXED_DEGREES_90;
        m_SpeedInfo.m_InstantTurn = true;
    }
    // Read after the fallback values are set, so those remain when the archive lacks the two
    // members.
    archive.MemberInt("m_MaxWalkTurnAngle", m_SpeedInfo.m_MaxWalkTurnAngle, -1);
    archive.MemberBool("m_InstantTurn", m_SpeedInfo.m_InstantTurn, -1);
    SerializeHighPath(archive);
    archive.MemberBool("m_IsBarging", m_Collisions.m_IsBarging, 0);
    archive.MemberObject("m_faceThisPoint", m_faceThisPoint, 0);
    archive.MemberInt("m_targetDir", m_targetDir, 0);
    archive.MemberInt("m_targetDirTolerance", m_targetDirTolerance, 0);
    archive.MemberInt("m_WaitCounter", m_WaitCounter, 0);
    archive.MemberInt("m_WaitForHID", m_WaitForHID, 0);
    archive.MemberInt("m_WalkAnim", m_WalkAnim, 0);
    archive.MemberInt("m_RunAnim", m_RunAnim, 0);
    archive.MemberInt("m_LeftTurnAnim", m_Speed.m_LeftTurnAnim, 0);
    archive.MemberInt("m_RightTurnAnim", m_Speed.m_RightTurnAnim, 0);
    archive.MemberInt("m_DestHID", m_DestHID, 0);
    archive.MemberBool("m_InObstacle", m_Plan.m_InObstacle, 0);
    archive.MemberInt("m_BowWavesTickCounter", m_Speed.m_BowWavesTickCounter, 0);
    archive.MemberInt("m_RestoreStatus", m_Collisions.m_RestoreStatus, 0);
    archive.MemberInt("m_Status", m_Status, 0);
    archive.MemberBool("m_HasWheelDummies", m_Speed.m_HasWheelDummies, 0);
    archive.MemberBool("m_HasFootDummies", m_Speed.m_HasFootDummies, 0);
    archive.MemberBool("m_IsMoving", m_IsMoving, 0);
    archive.MemberInt("m_MaxGoalRadius", m_Quarry.m_MaxGoalRadius, 0);
    archive.MemberObject("m_QuarryBeliefs", m_QuarryBeliefs, 0);
    archive.MemberObject("m_BehaviourSettings", m_BehaviourSettings, 0);
    archive.MemberObject("m_RestoreBehaviourSettings", m_Settings.m_RestoreBehaviourSettings, 0);
    archive.MemberObject("m_BackupRestoreBehaviourSettings", m_BackupRestoreBehaviourSettings, 0);
    archive.MemberInt("m_PPHandle1x1", m_PPHandle1x1, 0);
    archive.MemberInt("m_PPHandleNxN", m_PPHandleNxN, 0);
    archive.MemberInt("m_FormationNum", m_FormationNum, 0);
    archive.MemberInt("m_FormationNumMounted", m_FormationNumMounted, 0);
    archive.MemberObject("m_BackupMsg", m_BackupMsg, 0);
    SerializeMessage(archive, "m_FindToMsg", m_FindToMsg, 0);
    archive.MemberBool("m_CanMove", m_CanMove, 0);
    archive.MemberInt("m_LeftRight", m_Speed.m_LeftRight, 0);
    archive.MemberInt("m_FootprintType", m_FootprintType, 0);
    archive.MemberInt("m_HIDToEscape", m_HIDToEscape, 0);
    SerializeTrajectory(archive);
    archive.MemberBool("m_IsFollowingBStar", m_IsFollowingBStar, 0);
    archive.MemberInt("m_HowManyAttackersBeforeSurrounded", m_HowManyAttackersBeforeSurrounded, 0);
    archive.MemberBool("m_SwimmingDisallowedForCombat", m_Quarry.m_SwimmingDisallowedForCombat, 0);
    archive.MemberInt("m_TicksSinceLastFormationChase", m_Quarry.m_TicksSinceLastFormationChase, 0);
    archive.MemberObject("m_lastWallPos", m_Quarry.m_lastWallPos, 0);
    archive.MemberList("m_EffectID", m_Speed.m_EffectID, 0);
    archive.MemberObject("m_Destination", m_Destination, 0);
    archive.MemberInt("m_Morale", m_Morale, 0);
    archive.MemberInt("m_CurMorale", m_CurMorale, 0);
    SerializeNextTargetIndex(archive);
    SerializeFiledPairs(archive, "m_HardPairs", m_HardPairs);
    SerializeFiledPairs(archive, "m_SoftPairs", m_SoftPairs);
    SerializeSearchState(archive);
    // The idle checks' counter runs on through a load, else the loaded game checks homes on
    // other ticks than the uninterrupted one. Older savegames restart it from the HID.
    archive.MemberInt("m_HomeCheckCounter", m_BehaviourSettings.m_HomeCheckCounter, -1);
    archive.MemberInt("m_BackupHomeCheckCounter", m_BackupRestoreBehaviourSettings.m_HomeCheckCounter, -1);
    return true;
}

// Saves a search that is still under way, so that it can go on after loading with the same phase
// and request.
void CPropPtToPtWalking::SerializeSearchState(CTextArchive& archive)
{
    // A plan over several ticks: its phase, the last search result and the request the local
    // search (saved with the handle manager) is working on. Older savegames start it afresh.
    archive.MemberInt("m_PlanPhase", m_Plan.m_PlanPhase, -1);
    archive.MemberInt("m_SearchResult", m_Plan.m_SearchResult, -1);
    archive.MemberInt("m_TrappedCount", m_Plan.m_TrappedCount, -1);
    archive.MemberBool("m_OrderRetried", m_Plan.m_OrderRetried, -1);
    // Saving always goes on to write the section. A load without it stops here and keeps m_Spec as
    // it is.
    if (!archive.HasMember("m_Spec") && archive.IsLoading())
        return;
    if (archive.BeginSection("m_Spec", 0)) {
        archive.MemberObject("m_start", m_Spec.m_start, 0);
        archive.MemberObject("m_target", m_Spec.m_target, 0);
        archive.MemberInt("m_mode", m_Spec.m_mode, 0);
        archive.MemberInt("m_goalRadius", m_Spec.m_goalRadius, 0);
        archive.MemberInt("m_costLimit", m_Spec.m_costLimit, 0);
        archive.MemberBool("m_barging", m_Spec.m_barging, 0);
        archive.MemberInt("m_plane", m_Spec.m_plane, 0);
        archive.MemberInt("m_unit", m_Spec.m_unit, 0);
        archive.MemberInt("m_factor", m_Spec.m_factor, 0);
        archive.EndSection("m_Spec");
    }
}

// Writes each pair as two words in a row, so (3, 7) and (3, 9) become 3, 7, 3, 9. The loading loop
// relies on an even number of words: its index then falls by 2 to exactly 0 and can't wrap around.
void CPropPtToPtWalking::SerializeFiledPairs(CTextArchive& archive, const char* name, PairSet& set)
{
    // Pairs filed at the start of a cycle wait for the unit's tick, which may come in the
    // cycle's second half: a game saved between the halves must hand them over the same.
    std::vector<int32_t> words;
    if (!archive.IsLoading())
        for (const auto& [pair, filed] : set) {
            words.push_back(static_cast<int32_t>(pair.first));
            words.push_back(static_cast<int32_t>(pair.second));
        }
    // Saving ends here, and so does a load without the array, which leaves the set as it was.
    if (!archive.MemberArray(name, words, -1) || !archive.IsLoading())
        return;
    set.clear();
    // An odd count means half a pair. Such an array, or one that is too long, fails the load and
    // leaves the set empty, as it has just been cleared.
    if (words.size() % 2 != 0 || words.size() > kFiledPairWordsMax) {
        Logger().Warning("CPropPtToPtWalking: %s mit %zu Eintr\xE4gen verworfen.\n", name, words.size());
        archive.SetLoadFailed();
        return;
    }
    // The last in a bucket comes first: filed again from the end, the order is the saved one.
    for (size_t i = words.size(); i >= 2; i -= 2)
        AddPair(set, {static_cast<HID>(words[i - 2]), static_cast<HID>(words[i - 1])});
}

// Covers fewer members than the savegame: animation numbers, wheel and foot dummies, footprint
// type and effect IDs are among those left out. A member added here has to be the same wherever
// the same game step is reached, so nothing that depends on drawn frames belongs in it.
bool CPropPtToPtWalking::SerializeChecksumMembers(CTextArchive& archive)
{
    archive.MemberInt("m_EndeErreicht", m_EndeErreicht, 0);
    archive.MemberObject("m_SpeedInfo", m_SpeedInfo, 0);
    archive.MemberBool("m_IsBarging", m_Collisions.m_IsBarging, 0);
    archive.MemberObject("m_faceThisPoint", m_faceThisPoint, 0);
    archive.MemberInt("m_targetDir", m_targetDir, 0);
    archive.MemberInt("m_targetDirTolerance", m_targetDirTolerance, 0);
    archive.MemberInt("m_WaitCounter", m_WaitCounter, 0);
    archive.MemberInt("m_WaitForHID", m_WaitForHID, 0);
    archive.MemberInt("m_DestHID", m_DestHID, 0);
    archive.MemberBool("m_InObstacle", m_Plan.m_InObstacle, 0);
    archive.MemberInt("m_RestoreStatus", m_Collisions.m_RestoreStatus, 0);
    archive.MemberInt("m_Status", m_Status, 0);
    archive.MemberInt("m_MaxGoalRadius", m_Quarry.m_MaxGoalRadius, 0);
    archive.MemberObject("m_QuarryBeliefs", m_QuarryBeliefs, 0);
    archive.MemberObject("m_BehaviourSettings", m_BehaviourSettings, 0);
    archive.MemberObject("m_RestoreBehaviourSettings", m_Settings.m_RestoreBehaviourSettings, 0);
    archive.MemberInt("m_PPHandle1x1", m_PPHandle1x1, 0);
    archive.MemberInt("m_PPHandleNxN", m_PPHandleNxN, 0);
    archive.MemberInt("m_FormationNum", m_FormationNum, 0);
    archive.MemberInt("m_FormationNumMounted", m_FormationNumMounted, 0);
    archive.MemberObject("m_BackupMsg", m_BackupMsg, 0);
    SerializeMessage(archive, "m_FindToMsg", m_FindToMsg, 0);
    archive.MemberBool("m_CanMove", m_CanMove, 0);
    archive.MemberInt("m_HIDToEscape", m_HIDToEscape, 0);
    archive.MemberBool("m_IsFollowingBStar", m_IsFollowingBStar, 0);
    archive.MemberInt("m_HowManyAttackersBeforeSurrounded", m_HowManyAttackersBeforeSurrounded, 0);
    archive.MemberBool("m_SwimmingDisallowedForCombat", m_Quarry.m_SwimmingDisallowedForCombat, 0);
    archive.MemberInt("m_TicksSinceLastFormationChase", m_Quarry.m_TicksSinceLastFormationChase, 0);
    archive.MemberObject("m_Destination", m_Destination, 0);
    archive.MemberInt("m_Morale", m_Morale, 0);
    archive.MemberInt("m_CurMorale", m_CurMorale, 0);
    // The helpers are those of the savegame, so a change to how steps or waypoints are written
    // changes the checksum too.
    SerializeTrajectory(archive);
    SerializeHighPath(archive);
    return true;
}

// The pair is only filed here, with its hardness; the unit deals with it in its own tick, when
// DoGameTick calls ProcessCollisions.
void CPropPtToPtWalking::ResolveCollisionPair(CCollisionPair& pair)
{
    FileCollision(pair.m_LowHID, pair.m_HighHID, pair.m_IsHard);
}
